// Sort, merge, check and copy of variable-length records: the records' entries go through
// the fixed-length sort, and the sorted entries' records are gathered into the output.
#include "filesort/variable_records.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "common/prefetch.h"
#include "filesort/file_error.h"
#include "filesort/file_io.h"
#include "filesort/memory_plan.h"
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
// Bytes gathered before they are handed to the output, on each thread, and the sorted
// entries whose records are gathered at a time.
constexpr size_t GatherBufferBytes = size_t{1} << 20;
constexpr size_t GatherChunkEntries = size_t{1} << 20;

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
        layout_(layout),
        filter_(settings.filter) {
    const bool checked = SomeKeyIsChecked(entrySettings.keys);
    for (const MappedInput& input : inputs.inputs()) {
      fields_.emplace_back(entrySettings, input.name, checked, layout.recordKeys());
    }
  }

  // Makes the entries of the next records on every thread until `records` are made or the
  // inputs end. A filter may leave records out: each stretch is made where it would lie if
  // all were kept, and the stretches are then moved together, in input order.
  size_t Read(uint8_t* dest, size_t records) override {
    struct Stretch {
      size_t input;
      uint64_t first;
      size_t count;
      uint8_t* dest;
      size_t made = 0;
      std::vector<uint64_t> numbers;  // of its kept records, when the filter leaves some out
    };
    const InputSummary& summary = inputs_.summary();
    const size_t length = layout_.length();
    size_t made = 0;
    while (made < records && !AtEnd()) {
      std::vector<Stretch> stretches;
      for (size_t planned = made; planned < records && !AtEnd();) {
        const uint64_t left = summary.inputRecords[input_] - next_;
        const auto count =
            static_cast<size_t>(std::min<uint64_t>({left, ToCheckpoint(), records - planned}));
        stretches.push_back({input_, next_, count, dest + planned * length, 0, {}});
        next_ += count;
        planned += count;
      }
      RunOnThreads(stretches.size(), threads_, [&](size_t i) {
        Stretch& s = stretches[i];
        if (filter_ != nullptr) s.numbers.resize(s.count);
        s.made =
            BuildEntries(inputs_.inputs()[s.input], s.input, summary, format_, layout_, s.first,
                         s.count, s.dest, filter_, filter_ != nullptr ? s.numbers.data() : nullptr);
      });
      for (const Stretch& s : stretches) {
        uint8_t* to = dest + made * length;
        if (to != s.dest) std::memmove(to, s.dest, s.made * length);
        fields_[s.input].Check(to, s.made, filter_ != nullptr ? s.numbers.data() : nullptr);
        made += s.made;
      }
    }
    return made;
  }
  // True when every record was read (the inputs' ends are passed over here).
  bool AtEnd() override {
    const std::vector<uint64_t>& counts = inputs_.summary().inputRecords;
    while (input_ < counts.size() && next_ == counts[input_]) {
      ++input_;
      next_ = 0;
    }
    return input_ == counts.size();
  }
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
  const RecordFilter* filter_;
  std::vector<FieldChecker> fields_;
  size_t input_ = 0;   // the input the next entry comes from
  uint64_t next_ = 0;  // its record (from 0)
};

// The sorted entries, in memory when they take little of the memory limit, else in a
// temporary file; read back a chunk at a time.
class SortedEntries : public ByteSink {
 public:
  SortedEntries(uint64_t bytes, const SortSettings& settings) {
    if (bytes <= settings.memoryLimit / 4) {
      memoryBytes_ = static_cast<size_t>(bytes);
      memory_ = AllocateBuffer(memoryBytes_, "the sorted entries");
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
  // The memory they hold (none when they go to a file).
  size_t memoryBytes() const { return memory_ ? memoryBytes_ : 0; }
  // Bytes [offset, offset + bytes): in memory, or read into `buffer`.
  const uint8_t* Read(uint64_t offset, size_t bytes, std::vector<uint8_t>& buffer) const {
    if (!file_) return memory_.get() + offset;
    buffer.resize(bytes);
    ReadAllAt(file_->fd(), buffer.data(), bytes, offset, file_->name());
    return buffer.data();
  }

 private:
  WorkBuffer memory_;
  size_t memoryBytes_ = 0;
  std::optional<RunStore> file_;
  uint64_t size_ = 0;
};

// (record, length) pairs listed in an array, in their order.
class ListedRecords {
 public:
  explicit ListedRecords(const std::pair<const uint8_t*, size_t>* records) : records_(records) {}
  std::pair<const uint8_t*, size_t> operator[](size_t i) const { return records_[i]; }
  void Prefetch(size_t) const {}  // the list is read in order

 private:
  const std::pair<const uint8_t*, size_t>* records_;
};

// The records of entries in the order a sort gave: entry order[i] is the i-th. The entries
// lie scattered, so each is asked for ahead of its use.
class OrderedEntries {
 public:
  OrderedEntries(const uint8_t* entries, const int32_t* order, const EntryLayout& layout,
                 const std::vector<MappedInput>& inputs)
      : entries_(entries), order_(order), layout_(layout), inputs_(inputs) {}
  std::pair<const uint8_t*, size_t> operator[](size_t i) const {
    size_t length = 0;
    const uint8_t* record = layout_.Locate(Entry(i), inputs_, length);
    return {record, length};
  }
  void Prefetch(size_t i) const { PrefetchForRead(Entry(i), layout_.length()); }

 private:
  const uint8_t* Entry(size_t i) const {
    return entries_ + static_cast<size_t>(order_[i]) * layout_.length();
  }
  const uint8_t* entries_;
  const int32_t* order_;
  const EntryLayout& layout_;
  const std::vector<MappedInput>& inputs_;
};

// Writes records, given in their order by `records` (ListedRecords or OrderedEntries), to
// the output. They are cut into stretches: every thread sums the lengths of its stretches'
// records, then writes them at their place in the output (one after the other when the
// output can only be appended to).
// unended: the records are text lines, and an input's last line may lack its newline;
// endOfOutput: the last of the records is the output's last. A line without its newline
// stays so only where it comes out as the output's last record; anywhere else it is given
// one, so that it does not run into the line after it.
template <typename Records>
void GatherRecords(size_t count, const Records& records, unsigned threads, ByteSink& output,
                   bool unended, bool endOfOutput) {
  const auto newlineAfter = [&](size_t i, const std::pair<const uint8_t*, size_t>& r) -> size_t {
    const auto [record, length] = r;
    return unended && length > 0 && record[length - 1] != '\n' && !(endOfOutput && i + 1 == count)
               ? 1
               : 0;
  };
  // What the records are found through, and then the records, are asked for this many
  // places ahead of their use.
  constexpr size_t Ahead = 16;
  constexpr size_t StretchEntries = size_t{1} << 14;
  const size_t stretches = (count + StretchEntries - 1) / StretchEntries;
  std::vector<uint64_t> bytes(stretches + 1, 0);
  RunOnThreads(stretches, threads, [&](size_t s) {
    const size_t end = std::min(count, (s + 1) * StretchEntries);
    for (size_t i = s * StretchEntries; i < end; ++i) {
      if (i + Ahead < end) records.Prefetch(i + Ahead);
      const auto record = records[i];
      bytes[s + 1] += record.second + newlineAfter(i, record);
    }
  });
  for (size_t s = 0; s < stretches; ++s) bytes[s + 1] += bytes[s];
  const int64_t offset = output.Reserve(bytes[stretches]);
  const auto write = [&](RecordWriter& writer, size_t s) {
    const size_t end = std::min(count, (s + 1) * StretchEntries);
    for (size_t i = s * StretchEntries; i < end; ++i) {
      if (i + 2 * Ahead < end) records.Prefetch(i + 2 * Ahead);
      if (i + Ahead < end) {
        const auto [ahead, length] = records[i + Ahead];
        PrefetchForRead(ahead, length);
      }
      const auto record = records[i];
      writer.Put(record.first, record.second);
      if (newlineAfter(i, record) != 0) writer.Put(reinterpret_cast<const uint8_t*>("\n"), 1);
    }
  };
  if (offset < 0) {
    RecordWriter writer(output, GatherBufferBytes);
    for (size_t s = 0; s < stretches; ++s) write(writer, s);
    writer.Flush();
    return;
  }
  // Each thread keeps one writer, and its buffer, for the stretches it takes in turn.
  std::atomic<size_t> next{0};
  RunOnThreads(std::min<size_t>(stretches, std::max(threads, 1U)), threads, [&](size_t) {
    RecordWriter writer(output, GatherBufferBytes);
    for (size_t s; (s = next.fetch_add(1)) < stretches;) {
      writer.MoveTo(offset + static_cast<int64_t>(bytes[s]));
      write(writer, s);
    }
    writer.Flush();
  });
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

// Memory per entry of a sort in memory besides the entry: its place in the order and the
// library's work memory.
constexpr size_t WorkPerEntry = sizeof(int32_t) + SortWorkPerRecord;

// Sorts entries that fit the memory limit with one call of the library on every thread:
// the entries are made once, in parallel, and never moved; the records are gathered
// through the entries in the order the library gives.
void SortInMemory(EntrySource& source, uint64_t records, const EntryLayout& layout,
                  const SortSettings& entries, const VariableInputs& inputs, ByteSink& output) {
  const size_t length = layout.length();
  WorkBuffer block = AllocateBuffer(static_cast<size_t>(records) * length, "the record entries");
  const size_t count = source.Read(block.get(), static_cast<size_t>(records));
  if (count == 0) return;  // the library takes at least one record
  WorkBuffer order = AllocateBuffer(count * sizeof(int32_t), "the sorted order");
  auto* places = reinterpret_cast<int32_t*>(order.get());
  const int32_t status =
      SortOrderKeysThreads(block.get(), static_cast<int32_t>(length), static_cast<int32_t>(count),
                           static_cast<int32_t>(entries.keys.size()), entries.keys.data(),
                           entries.tieOrder, places, static_cast<int32_t>(entries.threads));
  if (status == SORT_OUT_OF_MEMORY) {
    throw FileError("not enough memory to sort " + std::to_string(count) +
                    " records; give a smaller --memory");
  }
  if (status != SORT_OK) {
    throw FileError("the sort library refused the records (status " + std::to_string(status) + ")");
  }
  GatherRecords(count, OrderedEntries(block.get(), places, layout, inputs.inputs()),
                entries.threads, output, inputs.summary().unendedLine, true);
}

// Sorts entries through the file sort (in runs when they exceed the memory limit) into
// SortedEntries, and gathers their records from there, a chunk at a time. `records`: at
// most how many entries the source gives (a filter may leave some out).
void SortThroughFiles(EntrySource& source, uint64_t records, const EntryLayout& layout,
                      SortSettings entries, const VariableInputs& inputs, ByteSink& output) {
  const size_t length = layout.length();
  SortedEntries sorted(records * length, entries);
  entries.memoryLimit -= sorted.memoryBytes();  // the sort has the rest of the limit
  entries.source = &source;
  entries.sink = &sorted;
  SortFiles(entries);
  // The sorted entries' records a chunk at a time, as (record, length) pairs.
  const std::vector<MappedInput>& mapped = inputs.inputs();
  const uint64_t total = sorted.size() / length;
  std::vector<uint8_t> buffer;
  std::vector<std::pair<const uint8_t*, size_t>> chunk;
  for (uint64_t first = 0; first < total; first += GatherChunkEntries) {
    const auto count = static_cast<size_t>(std::min<uint64_t>(GatherChunkEntries, total - first));
    const uint8_t* read = sorted.Read(first * length, count * length, buffer);
    chunk.resize(count);
    for (size_t i = 0; i < count; ++i) {
      chunk[i].first = layout.Locate(read + i * length, mapped, chunk[i].second);
    }
    GatherRecords(count, ListedRecords(chunk.data()), entries.threads, output,
                  inputs.summary().unendedLine, first + count == total);
  }
}

// Sorts the inputs' entries and gathers their records into the output (or the caller's
// sink).
void SortEntries(const SortSettings& settings,
                 const std::function<void(const VariableInputs&, const EntryLayout&,
                                          const SortSettings&)>& before) {
  std::optional<OutputFile> file;
  if (settings.sink == nullptr) file.emplace(settings.output, settings.sync);
  ByteSink& output = settings.sink != nullptr ? *settings.sink : *file;
  const VariableInputs inputs(settings, file ? &*file : nullptr);
  const EntryLayout layout(settings, inputs.summary());
  SortSettings entries = layout.EntrySettings(settings);
  if (before) before(inputs, layout, entries);
  EntrySource source(inputs, settings, layout, entries);
  const uint64_t records = inputs.summary().records;
  const MemoryPlan plan =
      PlanMemory(DataBudget(settings.memoryLimit), layout.length(), WorkPerEntry, settings.threads);
  if (records <= plan.blockRecords && records <= MaxRecordsPerLibraryCall) {
    SortInMemory(source, records, layout, entries, inputs, output);
  } else {
    SortThroughFiles(source, records, layout, entries, inputs, output);
  }
  if (file) file->Commit();
}

}  // namespace

void SortVariableFiles(const SortSettings& settings) { SortEntries(settings, {}); }

void MergeVariableFiles(const SortSettings& settings) {
  // Records of one input keep their order, so the merge is the stable sort of the inputs
  // read as one stream: ties to the earlier input, or with reverse ties the exact reverse of
  // that stream, as a fixed-length merge gives.
  SortEntries(settings, [&](const VariableInputs& inputs, const EntryLayout& layout,
                            const SortSettings& entries) {
    SortSettings inOrder = entries;
    inOrder.tieOrder = SORT_TIE_INPUT_ORDER;
    const RecordOrder order(inOrder.keys);
    for (size_t i = 0; i < inputs.inputs().size(); ++i) {
      EntryReader reader(inputs.inputs()[i], i, settings.recordFormat, settings.recordLength,
                         layout, inOrder, settings.filter);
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
  const EntryLayout layout(settings, inputs.summary());
  const SortSettings entries = layout.EntrySettings(settings);
  EntryReader reader(inputs.inputs()[0], 0, settings.recordFormat, settings.recordLength, layout,
                     entries, settings.filter);
  return FirstOutOfOrder(reader, RecordOrder(entries.keys), layout.length());
}

void CopyVariableFiles(const SortSettings& settings) {
  OutputFile file(settings.output, settings.sync);
  const VariableInputs inputs(settings, &file);
  // A line without its newline (the last of an input that has none) is given one when more
  // records follow it, so that it does not run into the next; the output's last line stays
  // as it was.
  const bool lines = settings.recordFormat == RecordFormat::Lines;
  bool owesNewline = false;
  const auto settle = [&](const uint8_t* last) {
    if (owesNewline) file.Append(reinterpret_cast<const uint8_t*>("\n"), 1);
    owesNewline = lines && *last != '\n';
  };
  for (const MappedInput& input : inputs.inputs()) {
    if (settings.filter == nullptr) {  // every record: the input's bytes as they are
      if (input.size > 0) settle(input.data + input.size - 1);
      for (uint64_t done = 0; done < input.size;) {
        const auto bytes =
            static_cast<size_t>(std::min<uint64_t>(input.size - done, GatherBufferBytes));
        file.Append(input.data + done, bytes);
        done += bytes;
      }
      continue;
    }
    RecordWriter writer(file, GatherBufferBytes);
    RecordScanner scanner(input, settings.recordFormat, settings.recordLength);
    for (size_t length; (length = scanner.Next()) != 0;) {
      if (Kept(settings.filter, input, scanner, settings.recordFormat, length)) {
        if (owesNewline) {
          writer.Put(reinterpret_cast<const uint8_t*>("\n"), 1);
          owesNewline = false;
        }
        writer.Put(input.data + scanner.offset(), length);
        owesNewline = lines && input.data[scanner.offset() + length - 1] != '\n';
      }
    }
    writer.Flush();
  }
  file.Commit();
}

}  // namespace fixrec::filesort
