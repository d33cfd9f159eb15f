// Sort, merge, check and copy of variable-length records: the records' entries go through
// the fixed-length sort, and the sorted entries' records are gathered into the output.
#include "filesort/variable_records.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "filesort/file_error.h"
#include "filesort/output_file.h"
#include "filesort/record_order.h"
#include "filesort/variable_inputs.h"

namespace fixrec::filesort {
namespace {

// Entries made at a time, for the order checks.
constexpr size_t CheckBlockEntries = 4096;
// Bytes gathered before they are handed to the output.
constexpr size_t GatherBufferBytes = size_t{1} << 20;

// The entries of every input in turn, as the records of the fixed-length sort.
class EntrySource : public RecordSource {
 public:
  EntrySource(const VariableInputs& inputs, const SortSettings& settings, const EntryLayout& layout,
              const SortSettings& entrySettings)
      : entryLength_(layout.length()) {
    for (size_t i = 0; i < inputs.inputs().size(); ++i) {
      readers_.emplace_back(inputs.inputs()[i], i, settings.recordFormat, settings.recordLength,
                            layout, entrySettings);
    }
    records_ = inputs.summary().records;
  }

  size_t Read(uint8_t* dest, size_t records) override {
    size_t made = 0;
    while (made < records && current_ < readers_.size()) {
      const size_t got = readers_[current_].Read(dest + made * entryLength_, records - made);
      if (got == 0) ++current_;
      made += got;
    }
    given_ += made;
    return made;
  }
  bool AtEnd() override { return given_ == records_; }
  std::optional<uint64_t> MostRecords() const override { return records_; }

 private:
  std::vector<EntryReader> readers_;
  size_t current_ = 0;
  uint64_t records_ = 0;
  uint64_t given_ = 0;
  size_t entryLength_;
};

// Takes sorted entries and writes their records, in that order, from the inputs.
class GatherSink : public ByteSink {
 public:
  GatherSink(const VariableInputs& inputs, RecordFormat format, size_t entryLength,
             ByteSink& output)
      : inputs_(inputs.inputs()),
        format_(format),
        entryLength_(entryLength),
        writer_(output, GatherBufferBytes) {}

  void Append(const uint8_t* data, size_t bytes) override {
    // Entries arrive whole, but a write may in principle end inside one: it is kept.
    if (!partial_.empty()) {
      const size_t take = std::min(bytes, entryLength_ - partial_.size());
      partial_.insert(partial_.end(), data, data + take);
      data += take;
      bytes -= take;
      if (partial_.size() < entryLength_) return;
      Gather(partial_.data());
      partial_.clear();
    }
    for (; bytes >= entryLength_; data += entryLength_, bytes -= entryLength_) Gather(data);
    partial_.assign(data, data + bytes);
  }
  int64_t Reserve(uint64_t) override { return -1; }  // records differ in length
  void WriteAt(const uint8_t*, size_t, int64_t) override {
    throw FileError("gathered records can only be appended");
  }
  void Flush() { writer_.Flush(); }

 private:
  void Gather(const uint8_t* entry) {
    const uint64_t place = EntryLayout::Place(entry, entryLength_);
    const MappedInput& input = inputs_[EntryLayout::PlaceInput(place)];
    const uint64_t offset = EntryLayout::PlaceOffset(place);
    writer_.Put(input.data + offset, RecordLengthAt(input.data, input.size, offset, format_));
  }

  const std::vector<MappedInput>& inputs_;
  RecordFormat format_;
  size_t entryLength_;
  RecordWriter writer_;
  std::vector<uint8_t> partial_;
};

// The index (from 0) of the first record of an input that belongs before its predecessor.
std::optional<uint64_t> FirstOutOfOrder(EntryReader& reader, const RecordOrder& order,
                                        size_t entryLength) {
  std::vector<uint8_t> block((CheckBlockEntries + 1) * entryLength);
  uint8_t* entries = block.data() + entryLength;  // the entry before them just in front
  uint64_t index = 0;
  for (size_t count; (count = reader.Read(entries, CheckBlockEntries)) != 0;) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* entry = entries + i * entryLength;
      if ((index > 0 || i > 0) && order.Compare(entry - entryLength, entry) > 0) return index + i;
    }
    std::memcpy(block.data(), entries + (count - 1) * entryLength, entryLength);
    index += count;
  }
  return std::nullopt;
}

// Sorts the inputs' entries and gathers their records into the output (or the caller's
// sink). withInput: the input's number decides ties, later inputs first.
void SortEntries(const SortSettings& settings, bool withInput,
                 const std::function<void(const VariableInputs&, const EntryLayout&,
                                          const SortSettings&)>& before) {
  std::optional<OutputFile> file;
  if (settings.sink == nullptr) file.emplace(settings.output, settings.sync);
  ByteSink& output = settings.sink != nullptr ? *settings.sink : *file;
  const VariableInputs inputs(settings, file ? &*file : nullptr);
  const EntryLayout layout(settings, inputs.summary(), withInput);
  SortSettings entries = layout.EntrySettings(settings);
  if (before) before(inputs, layout, entries);
  EntrySource source(inputs, settings, layout, entries);
  GatherSink gather(inputs, settings.recordFormat, layout.length(), output);
  entries.source = &source;
  entries.sink = &gather;
  SortFiles(entries);
  gather.Flush();
  if (file) file->Commit();
}

}  // namespace

void SortVariableFiles(const SortSettings& settings) { SortEntries(settings, false, {}); }

void MergeVariableFiles(const SortSettings& settings) {
  // Records of one input keep their order, so the merge is the stable sort of the inputs
  // in turn; with ties to the later input, the input's number comes before the input order.
  const bool laterFirst = settings.tieOrder == SORT_TIE_REVERSE_ORDER;
  SortSettings merge = settings;
  merge.tieOrder = SORT_TIE_INPUT_ORDER;
  SortEntries(
      merge, laterFirst,
      [&](const VariableInputs& inputs, const EntryLayout& layout, const SortSettings& entries) {
        // Within one input the input's number is equal: it decides nothing here.
        const RecordOrder order(entries.keys);
        for (size_t i = 0; i < inputs.inputs().size(); ++i) {
          EntryReader reader(inputs.inputs()[i], i, settings.recordFormat, settings.recordLength,
                             layout, entries);
          if (const auto bad = FirstOutOfOrder(reader, order, layout.length())) {
            throw FileError("'" + reader.name() + "': record " + std::to_string(*bad) +
                            " is out of order");
          }
        }
      });
}

std::optional<uint64_t> FindFirstVariableOutOfOrder(const SortSettings& settings) {
  if (settings.inputs.size() > 1) throw FileError("check takes one input");
  const VariableInputs inputs(settings, nullptr);
  const EntryLayout layout(settings, inputs.summary(), false);
  const SortSettings entries = layout.EntrySettings(settings);
  EntryReader reader(inputs.inputs()[0], 0, settings.recordFormat, settings.recordLength, layout,
                     entries);
  return FirstOutOfOrder(reader, RecordOrder(entries.keys), layout.length());
}

void CopyVariableFiles(const SortSettings& settings) {
  OutputFile file(settings.output, settings.sync);
  const VariableInputs inputs(settings, &file);
  for (const MappedInput& input : inputs.inputs()) {
    for (uint64_t done = 0; done < input.size;) {
      const size_t bytes = static_cast<size_t>(std::min<uint64_t>(input.size - done, 1 << 24));
      file.Append(input.data + done, bytes);
      done += bytes;
    }
  }
  file.Commit();
}

}  // namespace fixrec::filesort
