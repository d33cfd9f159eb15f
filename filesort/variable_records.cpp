// Sort, merge, check and copy of variable-length records: the records' entries go through
// the fixed-length sort, and the sorted entries' records are gathered into the output.
#include "filesort/variable_records.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "filesort/file_error.h"
#include "filesort/file_io.h"
#include "filesort/output_file.h"
#include "filesort/record_order.h"
#include "filesort/run_on_threads.h"
#include "filesort/run_store.h"
#include "filesort/variable_inputs.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

// Entries made at a time, for the order checks.
constexpr size_t CheckBlockEntries = 4096;
// Bytes gathered before they are handed to the output, on each thread.
constexpr size_t GatherBufferBytes = size_t{1} << 20;

// The entries of every input in turn, as the records of the fixed-length sort; each
// block's entries are made on every thread, a stretch of records between two kept places
// on each, and their fields are checked in input order.
class EntrySource : public RecordSource {
 public:
  EntrySource(const VariableInputs& inputs, const SortSettings& settings, const EntryLayout& layout,
              const SortSettings& entrySettings)
      : inputs_(inputs),
        format_(settings.recordFormat),
        threads_(settings.threads),
        layout_(layout) {
    const bool checked = SomeKeyIsChecked(entrySettings.keys);
    for (const MappedInput& input : inputs.inputs()) {
      fields_.emplace_back(entrySettings, input.name, checked, layout.recordKeys());
    }
  }

  size_t Read(uint8_t* dest, size_t records) override {
    struct Stretch {
      size_t input;
      uint64_t first;
      size_t count;
      uint8_t* dest;
    };
    std::vector<Stretch> stretches;
    const InputSummary& summary = inputs_.summary();
    size_t made = 0;
    while (made < records && input_ < summary.inputRecords.size()) {
      const uint64_t left = summary.inputRecords[input_] - next_;
      if (left == 0) {
        ++input_;
        next_ = 0;
        continue;
      }
      const auto count =
          static_cast<size_t>(std::min<uint64_t>({left, ToCheckpoint(), records - made}));
      stretches.push_back({input_, next_, count, dest + made * layout_.length()});
      next_ += count;
      made += count;
    }
    RunOnThreads(stretches.size(), threads_, [&](size_t i) {
      const Stretch& s = stretches[i];
      BuildEntries(inputs_.inputs()[s.input], s.input, summary, format_, layout_, s.first, s.count,
                   s.dest);
    });
    for (const Stretch& s : stretches) fields_[s.input].Check(s.dest, s.count);
    given_ += made;
    return made;
  }
  bool AtEnd() override { return given_ == inputs_.summary().records; }
  // Records from the next one to the next kept place of its input (or its end).
  uint64_t ToCheckpoint() const {
    const std::vector<Checkpoint>& kept = inputs_.summary().checkpoints[input_];
    const auto after =
        std::upper_bound(kept.begin(), kept.end(), next_,
                         [](uint64_t n, const Checkpoint& c) { return n < c.number; });
    return after == kept.end() ? UINT64_MAX : after->number - next_;
  }
  std::optional<uint64_t> MostRecords() const override { return inputs_.summary().records; }

 private:
  const VariableInputs& inputs_;
  RecordFormat format_;
  unsigned threads_;
  const EntryLayout& layout_;
  std::vector<FieldChecker> fields_;
  size_t input_ = 0;   // the input the next entry comes from
  uint64_t next_ = 0;  // its record (from 0)
  uint64_t given_ = 0;
};

// The sorted entries, in memory when they take little of the memory limit, else in a
// temporary file; read back a chunk at a time.
class SortedEntries : public ByteSink {
 public:
  SortedEntries(uint64_t bytes, const SortSettings& settings) {
    if (bytes <= settings.memoryLimit / 4) {
      memory_ = AllocateBuffer(static_cast<size_t>(bytes), "the sorted entries");
    } else {
      file_.emplace(settings.tempFolder, 1);
    }
  }
  void Append(const uint8_t* data, size_t bytes) override { WriteAt(data, bytes, Reserve(bytes)); }
  int64_t Reserve(uint64_t bytes) override {
    const auto offset = static_cast<int64_t>(size_);
    size_ += bytes;
    if (file_) file_->Reserve(bytes);
    return offset;
  }
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override {
    if (file_) {
      file_->WriteAt(data, bytes, offset);
    } else {
      std::memcpy(memory_.get() + offset, data, bytes);
    }
  }
  uint64_t size() const { return size_; }
  // Bytes [offset, offset + bytes): in memory, or read into `buffer`.
  const uint8_t* Read(uint64_t offset, size_t bytes, std::vector<uint8_t>& buffer) const {
    if (!file_) return memory_.get() + offset;
    buffer.resize(bytes);
    ReadAllAt(file_->fd(), buffer.data(), bytes, offset, file_->name());
    return buffer.data();
  }

 private:
  WorkBuffer memory_;
  std::optional<RunStore> file_;
  uint64_t size_ = 0;
};

// Writes the records of sorted entries, in their order, from where they lie in the inputs.
// Each chunk of entries is cut into stretches: every thread sums the lengths of the records
// of its stretches, then writes them at their place in the output (one after the other
// when the output can only be appended to).
void GatherRecords(const SortedEntries& entries, const VariableInputs& inputs,
                   const EntryLayout& layout, unsigned threads, ByteSink& output) {
  constexpr size_t ChunkEntries = size_t{1} << 20;
  constexpr size_t StretchEntries = size_t{1} << 14;
  const std::vector<MappedInput>& mapped = inputs.inputs();
  const auto recordAt = [&](const uint8_t* entry, size_t& length) {
    return layout.Locate(entry, mapped, length);
  };
  const size_t entryLength = layout.length();
  const uint64_t total = entries.size() / entryLength;
  std::vector<uint8_t> buffer;
  for (uint64_t first = 0; first < total; first += ChunkEntries) {
    const auto count = static_cast<size_t>(std::min<uint64_t>(ChunkEntries, total - first));
    const uint8_t* chunk = entries.Read(first * entryLength, count * entryLength, buffer);
    const size_t stretches = (count + StretchEntries - 1) / StretchEntries;
    std::vector<uint64_t> bytes(stretches + 1, 0);
    RunOnThreads(stretches, threads, [&](size_t s) {
      const size_t end = std::min(count, (s + 1) * StretchEntries);
      for (size_t i = s * StretchEntries; i < end; ++i) {
        size_t length = 0;
        recordAt(chunk + i * entryLength, length);
        bytes[s + 1] += length;
      }
    });
    for (size_t s = 0; s < stretches; ++s) bytes[s + 1] += bytes[s];
    const int64_t offset = output.Reserve(bytes[stretches]);
    const auto write = [&](size_t s, int64_t at) {
      // The records lie scattered: each is asked for a few records ahead of its copy.
      constexpr size_t Ahead = 16;
      RecordWriter writer(output, GatherBufferBytes, at);
      const size_t end = std::min(count, (s + 1) * StretchEntries);
      for (size_t i = s * StretchEntries; i < end; ++i) {
        size_t length = 0;
        if (i + Ahead < end) {
          const uint8_t* ahead = recordAt(chunk + (i + Ahead) * entryLength, length);
          for (size_t line = 0; line < length; line += 64) __builtin_prefetch(ahead + line);
        }
        const uint8_t* record = recordAt(chunk + i * entryLength, length);
        writer.Put(record, length);
      }
      writer.Flush();
    };
    if (offset < 0) {
      for (size_t s = 0; s < stretches; ++s) write(s, -1);
    } else {
      RunOnThreads(stretches, threads,
                   [&](size_t s) { write(s, offset + static_cast<int64_t>(bytes[s])); });
    }
  }
}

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
  SortedEntries sorted(inputs.summary().records * layout.length(), settings);
  entries.source = &source;
  entries.sink = &sorted;
  SortFiles(entries);
  GatherRecords(sorted, inputs, layout, settings.threads, output);
  if (file) file->Commit();
}

}  // namespace

void SortVariableFiles(const SortSettings& settings) { SortEntries(settings, false, {}); }

void MergeVariableFiles(const SortSettings& settings) {
  // Records of one input keep their order, so the merge is the stable sort of the inputs
  // read as one stream: ties to the earlier input, or with reverse ties the exact reverse of
  // that stream, as a fixed-length merge gives.
  SortEntries(
      settings, false,
      [&](const VariableInputs& inputs, const EntryLayout& layout, const SortSettings& entries) {
        SortSettings inOrder = entries;
        inOrder.tieOrder = SORT_TIE_INPUT_ORDER;
        const RecordOrder order(inOrder.keys);
        for (size_t i = 0; i < inputs.inputs().size(); ++i) {
          EntryReader reader(inputs.inputs()[i], i, settings.recordFormat, settings.recordLength,
                             layout, inOrder);
          if (const auto bad = FirstOutOfOrder(reader, order, layout.length())) {
            // Records are counted from 1, as everywhere in the program's messages.
            throw FileError("'" + reader.name() + "': record " + std::to_string(*bad + 1) +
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
