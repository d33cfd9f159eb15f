// The inputs of a variable-length sort, mapped whole, and the fixed-length entries that
// stand for their records in the sort (see variable_records.h).
#ifndef FIXREC_FILESORT_VARIABLE_INPUTS_H
#define FIXREC_FILESORT_VARIABLE_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filesort/field_check.h"
#include "filesort/file_io.h"
#include "filesort/file_sort.h"
#include "filesort/record_format.h"
#include "filesort/record_scanner.h"
#include "filesort/run_store.h"

namespace fixrec::filesort {

// One input's bytes, mapped; an input that cannot be mapped is copied to a temporary file
// first. The bytes stay valid while the input lives.
struct MappedInput : RecordBytes {
  std::unique_ptr<RunStore> copy;  // the temporary copy, when there is one
  std::unique_ptr<MappedWindow> window;
};

// The longest line an entry can give the length of.
inline constexpr uint64_t MaxLineLength = UINT32_MAX;

// Records at most between the places kept of each input, so that its entries can be made
// on several threads at once.
inline constexpr uint64_t CheckpointStride = 4096;

// A record's number in its input (from 0) and its place.
struct Checkpoint {
  uint64_t number;
  uint64_t offset;
};

// What the check of all inputs found.
struct InputSummary {
  uint64_t records = 0;
  size_t longestData = 0;              // the longest DataLength
  uint64_t largestInput = 0;           // bytes of the largest input
  bool unendedLine = false;            // some input's last line lacks its newline
  std::vector<uint64_t> inputRecords;  // of each input
  // Of each input, by number: its first record and others at most CheckpointStride apart.
  std::vector<std::vector<Checkpoint>> checkpoints;
};

// The inputs mapped and every record checked. `output`, when not null, is the file the
// result goes to: an input it is written into is copied first. Throws FileError.
class VariableInputs {
 public:
  VariableInputs(const SortSettings& settings, const class OutputFile* output);

  const std::vector<MappedInput>& inputs() const { return inputs_; }
  const InputSummary& summary() const { return summary_; }

 private:
  std::vector<MappedInput> inputs_;
  InputSummary summary_;
};

// The entry of a record: each key's bytes in turn (padded past the record's data), then the
// record's length (so that the gathering of records reads each record only once, to copy
// it), then the record's place: the input's number above its offset. The length and the
// place take only the bytes that the longest record and the largest input need, so that
// the entries, which are written once and read at random, stay small.
class EntryLayout {
 public:
  // Throws FileError when the entry would be longer than the sort takes.
  EntryLayout(const SortSettings& settings, const InputSummary& summary);

  size_t length() const { return length_; }
  // Settings that sort the entries as fixed-length records.
  SortSettings EntrySettings(const SortSettings& settings) const;

  // Writes the entry of a record whose key-covered bytes are data[0, dataLength); key
  // bytes past dataLength are padded (VariableInputs has refused records too short for
  // the keys unless they are padded).
  void Build(const uint8_t* data, size_t length, size_t dataLength, size_t input, uint64_t offset,
             uint8_t* entry) const;
  // The record of an entry and its length, read from the entry alone.
  const uint8_t* Locate(const uint8_t* entry, const std::vector<MappedInput>& inputs,
                        size_t& length) const;
  // The keys as they lie in the records (the whole record's key when none was given).
  const std::vector<SortKey>& recordKeys() const { return recordKeys_; }

 private:
  std::vector<SortKey> recordKeys_;
  std::vector<SortKey> entryKeys_;
  size_t length_ = 0;
  uint8_t fill_;
  size_t lengthBytes_ = 0;  // of the record's length, then of its place
  size_t placeBytes_ = 0;
  unsigned offsetBits_ = 0;  // of the place, the offset's
};

// Makes the entries of the records of [first, first + count) of an input (numbers from 0)
// that the filter (when not null) keeps into dest, their numbers into `numbers` (when not
// null); returns how many. The records were checked by VariableInputs. Throws FileError
// naming the record when the filter cannot judge it.
size_t BuildEntries(const MappedInput& input, size_t number, const InputSummary& summary,
                    RecordFormat format, const EntryLayout& layout, uint64_t first, size_t count,
                    uint8_t* dest, const RecordFilter* filter, uint64_t* numbers);

// Whether the filter (when not null) keeps the record the scanner just gave, of `length`.
// Throws FileError naming the record when the filter cannot judge it.
bool Kept(const RecordFilter* filter, const RecordBytes& input, const RecordScanner& scanner,
          RecordFormat format, size_t length);

// Whether a key can hold a field that is no value of its type, which is then checked.
bool SomeKeyIsChecked(const std::vector<SortKey>& keys);

// Entries of one input's records in input order, their fields checked as they are made.
class EntryReader {
 public:
  EntryReader(const MappedInput& input, size_t number, RecordFormat format, size_t maxLength,
              const EntryLayout& layout, const SortSettings& entrySettings,
              const RecordFilter* filter);
  // Writes up to `count` entries of kept records into dest; returns how many (0 at the end).
  size_t Read(uint8_t* dest, size_t count);
  const std::string& name() const { return input_.name; }

 private:
  const MappedInput& input_;
  size_t number_;
  RecordScanner scanner_;
  const EntryLayout& layout_;
  FieldChecker fields_;
  RecordFormat format_;
  const RecordFilter* filter_;
  std::vector<uint64_t> numbers_;  // of the records read, when some are left out
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_VARIABLE_INPUTS_H
