// Mapping the inputs of a variable-length sort, finding and checking their records, and
// the entries that stand for them.
#include "filesort/variable_inputs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_loads.h"
#include "filesort/file_error.h"
#include "filesort/input_files.h"
#include "filesort/output_file.h"
#include "filesort/run_on_threads.h"
#include "sortlib/key_types.h"

namespace fixrec::filesort {
namespace {

// These two limits let a record's place fit 64 bits: an input's index below 2^16 takes at most 16
// bits, an offset below 2^48 at most 48 (see EntryLayout).
constexpr size_t MaxInputs = size_t{1} << 16;
constexpr uint64_t MaxInputBytes = uint64_t{1} << 48;

// Bytes that hold `bits` bits (at least one).
size_t BytesOfBits(size_t bits) { return std::max<size_t>(1, (bits + 7) / 8); }

// Copies what is left of an input that cannot be mapped into a temporary file.
void CopyToTemporary(const InputFile& file, const std::string& folder, MappedInput& input) {
  constexpr size_t ChunkBytes = size_t{1} << 20;
  // One stripe, so that the file's offsets are the store's and a single window can map it. The
  // record length of 1 plays no part, as no run is ended here.
  input.copy = std::make_unique<RunStore>(folder, 1);
  std::vector<uint8_t> chunk(ChunkBytes);
  uint64_t total = 0;
  for (size_t got; (got = ReadUpTo(file.fd, chunk.data(), ChunkBytes, file.name)) != 0;) {
    input.copy->Append(chunk.data(), got);
    total += got;
  }
  input.size = total;
  if (total > 0) {
    input.window =
        std::make_unique<MappedWindow>(input.copy->fd(), 0, static_cast<size_t>(total), file.name);
  }
}

MappedInput MapInput(const std::string& path, const std::string& folder, const OutputFile* output) {
  const InputFile file = OpenInput(path, 1);
  MappedInput input;
  input.name = file.name;
  // An input that the output is written into is copied as well: entries point into the mapped
  // bytes, which the output's writes would change under them.
  const bool mappable = file.size && !(output != nullptr && output->WritesInto(file.fd));
  if (!mappable) {
    CopyToTemporary(file, folder, input);
  } else {
    input.size = *file.size;
    if (input.size > 0) {
      input.window = std::make_unique<MappedWindow>(file.fd, file.start,
                                                    static_cast<size_t>(input.size), file.name);
    }
  }
  if (input.window) input.data = input.window->data();
  if (input.size >= MaxInputBytes) {
    throw FileError("'" + input.name + "': an input of variable-length records must be " +
                    "smaller than 256 TiB");
  }
  return input;
}

// The whole record as the key when none is given: a VB record's data after its word, a
// line without its newline, as long as the longest.
SortKey WholeRecordKey(const SortSettings& settings, const InputSummary& summary) {
  const bool lines = settings.recordFormat == RecordFormat::Lines;
  const size_t start = lines ? 0 : DescriptorBytes;
  // A record length given in the settings wins over the longest record found. The key has at least
  // 1 byte, so inputs of nothing but empty lines still give one, all fill.
  const size_t longest =
      settings.recordLength != 0 ? settings.recordLength - start : summary.longestData;
  return {static_cast<int32_t>(start), static_cast<int32_t>(std::max<size_t>(longest, 1)),
          SORT_KEY_CHARACTERS, SORT_ASCENDING};
}

// Inputs from this size on have their lines found on several threads.
constexpr uint64_t ParallelScanBytes = uint64_t{4} << 20;

struct InputScan {
  uint64_t records = 0;
  size_t longestData = 0;
  std::vector<Checkpoint> checkpoints;
};

[[noreturn]] void ThrowTooShort(const std::string& name, uint64_t number, size_t length,
                                size_t reach) {
  throw FileError("'" + name + "': record " + std::to_string(number) + " is " +
                  std::to_string(length) + " bytes long, too short for the keys, which need " +
                  std::to_string(reach) +
                  " (--pad-short or OPTION VLSHRT pads their fields with zeros)");
}

// The bytes a record needs to hold its keys whole: keys at 4 for 8 bytes and at 20 for 2 give 22.
// No keys give 0, so no record counts as too short.
size_t KeyReach(const std::vector<SortKey>& keys) {
  size_t reach = 0;
  for (const SortKey& key : keys) {
    reach = std::max(reach, static_cast<size_t>(key.position) + static_cast<size_t>(key.length));
  }
  return reach;
}

// Checks every record of an input, one after the other.
InputScan ScanInput(const MappedInput& input, const SortSettings& settings) {
  const size_t reach = KeyReach(settings.keys);
  const bool refuseShort =
      settings.recordFormat == RecordFormat::Variable && !settings.padShortRecords;
  RecordScanner scanner(input, settings.recordFormat, settings.recordLength);
  InputScan scan;
  for (size_t length; (length = scanner.Next()) != 0; ++scan.records) {
    if (scan.records % CheckpointStride == 0) {
      scan.checkpoints.push_back({scan.records, scanner.offset()});
    }
    const size_t data = scanner.DataLength(length);
    // A record that the filter leaves out need not hold the keys.
    if (refuseShort && data < reach &&
        Kept(settings.filter, input, scanner, settings.recordFormat, length)) {
      ThrowTooShort(input.name, scanner.number(), length, reach);
    }
    if (data > MaxLineLength) ThrowLongLine(input.name, scanner.number(), data, 0);
    scan.longestData = std::max(scan.longestData, data);
  }
  return scan;
}

// Checks the lines of an input on several threads: each takes the lines that begin in a
// range of its bytes, and their numbers follow from the counts of the ranges before.
InputScan ScanLines(const MappedInput& input, const SortSettings& settings) {
  // More ranges than threads, so that a thread done early with one range takes another.
  const size_t ranges = size_t{settings.threads} * 4;
  struct Range {
    InputScan scan;
    uint64_t firstLong = UINT64_MAX;  // the first line too long, from the range's first
    size_t longLength = 0;
  };
  std::vector<Range> found(ranges);
  const size_t limit = settings.recordLength != 0 ? settings.recordLength : MaxLineLength;
  RunOnThreads(ranges, settings.threads, [&](size_t r) {
    const uint64_t from = input.size * r / ranges;
    const uint64_t to = input.size * (r + 1) / ranges;
    uint64_t at = from;
    if (r > 0) {  // the first line that begins in the range
      // The search starts one byte early because a line that begins exactly at `from` has the
      // newline before it at from - 1, and belongs to this range. Finding none means that a line
      // from an earlier range runs through this whole one, which then counts no lines.
      const void* newline =
          std::memchr(input.data + from - 1, '\n', static_cast<size_t>(to - from + 1));
      if (newline == nullptr) return;
      at = static_cast<uint64_t>(static_cast<const uint8_t*>(newline) - input.data) + 1;
    }
    Range& range = found[r];
    // The scanner gets no length limit: a line's number in the input is not known yet, so a line
    // too long is only noted here and reported once the ranges are added up.
    RecordScanner scanner(input, RecordFormat::Lines, 0, at);
    // A line that begins before `to` is taken whole, even when it ends past it; the next range
    // skips that rest.
    for (; at < to; ++range.scan.records) {
      const size_t length = scanner.Next();
      if (range.scan.records % CheckpointStride == 0) {
        range.scan.checkpoints.push_back({range.scan.records, at});
      }
      const size_t data = scanner.DataLength(length);
      if (data > limit && range.firstLong == UINT64_MAX) {
        range.firstLong = range.scan.records;
        range.longLength = data;
      }
      range.scan.longestData = std::max(range.scan.longestData, data);
      at += length;
    }
  });
  InputScan scan;
  for (const Range& range : found) {
    if (range.firstLong != UINT64_MAX) {
      ThrowLongLine(input.name, scan.records + range.firstLong + 1, range.longLength,
                    settings.recordLength);
    }
    // Each range counts its strides from its own first line, so the shifted numbers ascend at most
    // a stride apart, but need not be multiples of it.
    for (const Checkpoint& c : range.scan.checkpoints) {
      scan.checkpoints.push_back({scan.records + c.number, c.offset});
    }
    scan.records += range.scan.records;
    scan.longestData = std::max(scan.longestData, range.scan.longestData);
  }
  return scan;
}

}  // namespace

// Maps every input before scanning the first. An input's index in inputs_ is also its index in the
// summary's vectors and the number stored in its entries, so the three must keep one order.
VariableInputs::VariableInputs(const SortSettings& settings, const OutputFile* output) {
  const std::vector<std::string> standardInput{"-"};
  const std::vector<std::string>& paths = settings.inputs.empty() ? standardInput : settings.inputs;
  if (paths.size() > MaxInputs) {
    throw FileError("at most " + std::to_string(MaxInputs) +
                    " inputs of variable-length records are taken");
  }
  for (const std::string& path : paths) {
    inputs_.push_back(MapInput(path, settings.tempFolder, output));
  }
  for (const MappedInput& input : inputs_) {
    // Only lines can be found from the middle of an input; a VB record is reached through the
    // lengths of those before it.
    const bool parallel = settings.recordFormat == RecordFormat::Lines && settings.threads > 1 &&
                          input.size >= ParallelScanBytes;
    InputScan scan = parallel ? ScanLines(input, settings) : ScanInput(input, settings);
    summary_.longestData = std::max(summary_.longestData, scan.longestData);
    summary_.largestInput = std::max(summary_.largestInput, input.size);
    summary_.unendedLine |= settings.recordFormat == RecordFormat::Lines && input.size > 0 &&
                            input.data[input.size - 1] != '\n';
    summary_.inputRecords.push_back(scan.records);
    summary_.records += scan.records;
    summary_.checkpoints.push_back(std::move(scan.checkpoints));
  }
}

// Lays an entry out as the key fields packed together, then the record's length, then its place
// (input index above offset), each in as few bytes as the inputs need. Keys of 8 and 2 bytes move
// to positions 0 and 8; a longest data of 80 takes 1 length byte; 3 inputs, the largest of
// 1,000,000 bytes, take 2 + 20 bits, so 3 place bytes: 14 in all.
EntryLayout::EntryLayout(const SortSettings& settings, const InputSummary& summary)
    : fill_(settings.recordFormat == RecordFormat::Lines ? ' ' : 0) {
  recordKeys_ = settings.keys;
  if (recordKeys_.empty()) recordKeys_.push_back(WholeRecordKey(settings, summary));
  size_t at = 0;
  for (const SortKey& key : recordKeys_) {
    SortKey moved = key;
    moved.position = static_cast<int32_t>(at);
    entryKeys_.push_back(moved);
    at += static_cast<size_t>(key.length);
  }
  // A line's length is at most one more than its data (the newline), a VB record's is its
  // data's.
  lengthBytes_ = BytesOfBits(static_cast<size_t>(std::bit_width(summary.longestData + 1)));
  offsetBits_ = static_cast<unsigned>(std::bit_width(summary.largestInput));
  const size_t inputs = std::max<size_t>(summary.inputRecords.size(), 1);
  placeBytes_ = BytesOfBits(static_cast<size_t>(std::bit_width(inputs - 1)) + offsetBits_);
  length_ = at + lengthBytes_ + placeBytes_;
  if (length_ > SORT_MAX_RECORD_LENGTH || entryKeys_.size() > SORT_MAX_KEY_COUNT) {
    throw FileError("the keys of variable-length records are too long for the sort (" +
                    std::to_string(length_) + " bytes with the record's place; at most " +
                    std::to_string(SORT_MAX_RECORD_LENGTH) + ")");
  }
}

// Settings to sort the entries as fixed-length records: the files, sorted sources and combiner,
// which concern the real records, are emptied; others, such as threads and tie order, carry over.
SortSettings EntryLayout::EntrySettings(const SortSettings& settings) const {
  SortSettings entries = settings;
  entries.recordFormat = RecordFormat::Fixed;
  entries.recordLength = length_;
  entries.keys = entryKeys_;
  entries.inputs.clear();
  entries.output.clear();
  entries.sortedSources.clear();
  entries.combiner = nullptr;
  return entries;
}

void EntryLayout::Build(const uint8_t* data, size_t recordLength, size_t dataLength, size_t input,
                        uint64_t offset, uint8_t* entry) const {
  uint8_t* to = entry;
  for (const SortKey& key : recordKeys_) {
    const auto position = static_cast<size_t>(key.position);
    const auto length = static_cast<size_t>(key.length);
    // The position is tested first because the unsigned subtraction would wrap. A key at 10 for 8
    // bytes, in 13 bytes of data, copies 3 and fills 5.
    const size_t held = position < dataLength ? std::min(length, dataLength - position) : 0;
    std::memcpy(to, data + position, held);
    std::memset(to + held, fill_, length - held);
    to += length;
  }
  StoreSmall(to, recordLength, lengthBytes_);
  // With 20 offset bits, input 2 and offset 5 are stored as 2 * 2^20 + 5 = 2097157, which Locate
  // splits again.
  StoreSmall(to + lengthBytes_, (static_cast<uint64_t>(input) << offsetBits_) | offset,
             placeBytes_);
}

// Reads back what Build put after the keys, so it needs the same layout and the inputs in the same
// order. The pointer leads into the input's mapping and lasts no longer than it; `length` is the
// whole record's, not its data's.
const uint8_t* EntryLayout::Locate(const uint8_t* entry, const std::vector<MappedInput>& inputs,
                                   size_t& length) const {
  const uint8_t* tail = entry + length_ - placeBytes_ - lengthBytes_;
  length = static_cast<size_t>(LoadSmall(tail, lengthBytes_));
  const uint64_t place = LoadSmall(tail + lengthBytes_, placeBytes_);
  const MappedInput& input = inputs[static_cast<size_t>(place >> offsetBits_)];
  return input.data + (place & ((uint64_t{1} << offsetBits_) - 1));
}

// The scanner must still stand on the record that its last Next returned, since its offset and
// number are used here. A line is judged without its newline, a VB record at its full length. A
// filter's runtime_error becomes a FileError that names the input and record.
bool Kept(const RecordFilter* filter, const RecordBytes& input, const RecordScanner& scanner,
          RecordFormat format, size_t length) {
  if (filter == nullptr) return true;
  const size_t judged = format == RecordFormat::Lines ? scanner.DataLength(length) : length;
  try {
    return filter->Keep(input.data + scanner.offset(), judged);
  } catch (const std::runtime_error& error) {
    throw FileError("'" + input.name + "': record " + std::to_string(scanner.number()) + ": " +
                    error.what());
  }
}

// Here `count` is the number of records looked at, not of entries made: those the filter drops
// leave no gap in dest, and the result may be smaller. The caller must keep first + count within
// the input's records, as the end is not tested for.
size_t BuildEntries(const MappedInput& input, size_t number, const InputSummary& summary,
                    RecordFormat format, const EntryLayout& layout, uint64_t first, size_t count,
                    uint8_t* dest, const RecordFilter* filter, uint64_t* numbers) {
  const std::vector<Checkpoint>& checkpoints = summary.checkpoints[number];
  // The last checkpoint at or before `first`: with checkpoints at 0, 500 and 1000, record 700
  // starts from 500 and skips 200. One exists whenever the input has records, because both scans
  // put a checkpoint at record 0.
  const Checkpoint& from =
      *(std::upper_bound(checkpoints.begin(), checkpoints.end(), first,
                         [](uint64_t n, const Checkpoint& c) { return n < c.number; }) -
        1);
  // The records were checked: no length limit is needed to find them again.
  RecordScanner scanner(input, format, format == RecordFormat::Lines ? 0 : MaxVariableLength,
                        from.offset, from.number);
  for (uint64_t skip = first - from.number; skip > 0; --skip) scanner.Next();
  size_t made = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = scanner.Next();
    if (!Kept(filter, input, scanner, format, length)) continue;
    layout.Build(input.data + scanner.offset(), length, scanner.DataLength(length), number,
                 scanner.offset(), dest + made * layout.length());
    if (numbers != nullptr) numbers[made] = scanner.number() - 1;
    ++made;
  }
  return made;
}

bool SomeKeyIsChecked(const std::vector<SortKey>& keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [](const SortKey& key) { return sort::CanHoldBadField(key.type); });
}

EntryReader::EntryReader(const MappedInput& input, size_t number, RecordFormat format,
                         size_t maxLength, const EntryLayout& layout,
                         const SortSettings& entrySettings, const RecordFilter* filter)
    : input_(input),
      number_(number),
      scanner_(input, format, maxLength),
      layout_(layout),
      fields_(entrySettings, input.name, SomeKeyIsChecked(entrySettings.keys), layout.recordKeys()),
      format_(format),
      filter_(filter) {}

// Unlike BuildEntries, goes on past dropped records until `count` entries are made, so fewer come
// back only at the input's end. The scanner keeps its position between calls, while numbers_ is
// refilled by each so that it matches dest entry by entry.
size_t EntryReader::Read(uint8_t* dest, size_t count) {
  numbers_.clear();
  size_t made = 0;
  while (made < count) {
    const size_t length = scanner_.Next();
    if (length == 0) break;
    if (!Kept(filter_, input_, scanner_, format_, length)) continue;
    layout_.Build(input_.data + scanner_.offset(), length, scanner_.DataLength(length), number_,
                  scanner_.offset(), dest + made * layout_.length());
    if (filter_ != nullptr) numbers_.push_back(scanner_.number() - 1);
    ++made;
  }
  // The record numbers are passed only with a filter, since without one the entries are
  // consecutive records.
  fields_.Check(dest, made, filter_ != nullptr ? numbers_.data() : nullptr);
  return made;
}

}  // namespace fixrec::filesort
