#include "batch/join/side_records.h"

#include <algorithm>
#include <cstring>

#include "batch/record_condition.h"
#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/file_io.h"
#include "sortlib/key_types.h"

namespace fixrec::batch {
namespace {

// Sorted records are read back this many bytes at a time.
constexpr size_t ReadBackBytes = size_t{1} << 20;

// The sorted records in memory of the size of the whole input, taken beforehand and left
// untouched (no page of it is backed) until the sort writes into it, on its threads.
class MemorySink : public filesort::ByteSink {
 public:
  MemorySink(uint8_t* bytes, size_t capacity, size_t& used, const std::string& name)
      : bytes_(bytes), capacity_(capacity), used_(used), name_(name) {}
  void Append(const uint8_t* data, size_t bytes) override { WriteAt(data, bytes, Reserve(bytes)); }
  int64_t Reserve(uint64_t bytes) override {
    // More records than the input's size held when it was opened: it grew meanwhile.
    if (bytes > capacity_ - used_) {
      throw filesort::FileError("'" + name_ + "': input changed while it was read");
    }
    const auto offset = static_cast<int64_t>(used_);
    used_ += static_cast<size_t>(bytes);
    return offset;
  }
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override {
    std::memcpy(bytes_ + offset, data, bytes);
  }

 private:
  uint8_t* bytes_;
  size_t capacity_;
  size_t& used_;
  const std::string& name_;
};

}  // namespace

KeptSideRecords::KeptSideRecords(const JoinSidePlan& side, bool checkOrder)
    : side_(side),
      name_(filesort::DisplayName(side.path)),
      input_({side.path}, side.recordLength),
      lookahead_(side.recordLength) {
  for (const SortKey& key : side.keys) {
    checkKeys_ = checkKeys_ || sort::CanHoldBadField(key.type);
  }
  if (checkOrder) {
    order_.emplace(side.keys);
    previous_.resize(side.recordLength);
  }
  if (const auto bytes = input_.KnownTotalBytes()) mostRecords_ = *bytes / side.recordLength;
}

bool KeptSideRecords::Keep(const uint8_t* record, uint64_t number) {
  if (side_.keepNone) return false;
  if (side_.selection) {
    try {
      if (!side_.selection->Keeps(record)) return false;
    } catch (const BadFieldError& error) {
      throw filesort::FileError("'" + name_ + "': record " + std::to_string(number) + ": " +
                                error.what());
    }
  }
  if (checkKeys_) {
    int64_t bad = -1;
    int32_t key = -1;
    if (SortFindBadField(record, static_cast<int32_t>(side_.recordLength), 1, side_.keys.data(),
                         static_cast<int32_t>(side_.keys.size()), &bad, &key) == SORT_BAD_FIELD) {
      throw filesort::FileError(filesort::BadKeyFieldMessage(
          name_, number, static_cast<size_t>(key), side_.keys[static_cast<size_t>(key)]));
    }
  }
  if (order_) {
    if (havePrevious_ && order_->Compare(previous_.data(), record) > 0) {
      throw filesort::FileError("'" + name_ + "': record " + std::to_string(number) +
                                " is out of order (the JOINKEYS says SORTED)");
    }
    std::memcpy(previous_.data(), record, side_.recordLength);
    havePrevious_ = true;
  }
  return true;
}

void KeptSideRecords::RefuseOutput(const filesort::ByteSink& output) const {
  // An input read to its end is closed: nothing of it is left to overwrite.
  const filesort::InputFile* file = input_.OnlyRegularFile();
  if (file != nullptr && file->file.get() >= 0) {
    filesort::RefuseWritingInto(output, file->fd, name_, "join");
  }
}

size_t KeptSideRecords::Read(uint8_t* dest, size_t records) {
  const size_t length = side_.recordLength;
  size_t done = 0;
  if (records > 0 && haveLookahead_) {
    std::memcpy(dest, lookahead_.data(), length);
    haveLookahead_ = false;
    done = 1;
  }
  while (done < records && !atEnd_) {
    const size_t got = input_.Read(dest + done * length, records - done);
    if (got == 0) {
      atEnd_ = true;
      break;
    }
    // The kept records move forward over the dropped ones, in place.
    const size_t first = done;
    for (size_t i = 0; i < got; ++i) {
      uint8_t* record = dest + (first + i) * length;
      if (!Keep(record, ++read_)) continue;
      if (dest + done * length != record) std::memmove(dest + done * length, record, length);
      ++done;
    }
  }
  return done;
}

bool KeptSideRecords::AtEnd() {
  if (haveLookahead_) return false;
  haveLookahead_ = Read(lookahead_.data(), 1) == 1;
  return !haveLookahead_;
}

SideRecords::SideRecords(const JoinSidePlan& side, const filesort::SortSettings& files, size_t held,
                         size_t inMemory, bool mayMap)
    : length_(side.recordLength),
      chunk_(std::max<size_t>(ReadBackBytes / side.recordLength, 1) * side.recordLength) {
  if (side.sorted) {
    kept_.emplace(side, side.checkOrder);
    return;
  }
  KeptSideRecords kept(side, false);
  const std::optional<uint64_t> most = kept.MostRecords();
  std::optional<MemorySink> memory;
  inMemory_ = most && *most <= inMemory / length_;
  const std::string name = filesort::DisplayName(side.path);
  if (inMemory_) {
    memoryBytes_ = static_cast<size_t>(*most) * length_;
    memory_.reset(new uint8_t[std::max<size_t>(memoryBytes_, 1)]);
    memory.emplace(memory_.get(), memoryBytes_, memoryUsed_, name);
  } else {
    sorted_.emplace(files.tempFolder, length_);
  }
  filesort::SortSettings settings;
  settings.recordLength = length_;
  settings.keys = side.keys;
  settings.tieOrder = SORT_TIE_INPUT_ORDER;  // equal keys keep their input order
  // What this input's sorted records and what others hold take is not the sort's.
  settings.memoryLimit = files.memoryLimit - std::min(held + memoryBytes_, files.memoryLimit);
  settings.tempFolder = files.tempFolder;
  settings.laterTempFolders = files.laterTempFolders;
  settings.threads = files.threads;
  settings.showProgress = files.showProgress;
  // An input whose every record takes part, with keys that cannot hold a bad field, is
  // read (or mapped) by the file sort itself.
  bool plain = mayMap && side.selection == std::nullopt && !side.keepNone;
  for (const SortKey& key : side.keys) plain = plain && !sort::CanHoldBadField(key.type);
  if (plain) {
    settings.inputs = {side.path};
  } else {
    settings.source = &kept;
  }
  settings.sink = inMemory_ ? static_cast<filesort::ByteSink*>(&*memory) : &*sorted_;
  filesort::SortFiles(settings);
  if (inMemory_) return;
  sorted_->EndRun();
  for (const filesort::RunStore::Run& run : sorted_->runs()) sortedRecords_ += run.records;
}

void SideRecords::Refill() {
  next_ = 0;
  if (kept_) {
    count_ = kept_->Read(chunk_.data(), chunk_.size() / length_);
  } else {
    count_ = static_cast<size_t>(
        std::min<uint64_t>(chunk_.size() / length_, sortedRecords_ - sortedNext_));
    if (count_ > 0) {
      filesort::ReadAllAt(sorted_->fd(), chunk_.data(), count_ * length_, sortedNext_ * length_,
                          sorted_->name());
      sortedNext_ += count_;
    }
  }
  ended_ = count_ == 0;
}

const uint8_t* SideRecords::Next() {
  if (inMemory_) {
    if (memoryNext_ == memoryUsed_) return nullptr;
    memoryNext_ += length_;
    return memory_.get() + memoryNext_ - length_;
  }
  if (next_ == count_ && !ended_) Refill();
  if (ended_) return nullptr;
  return chunk_.data() + length_ * next_++;
}

}  // namespace fixrec::batch
