// The pass over the inputs that finds bad fields, a block of records at a time, and the
// same check on inputs that are read only once.
#include "filesort/field_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "filesort/file_error.h"
#include "filesort/key_text.h"
#include "sortlib/key_types.h"

namespace fixrec::filesort {
namespace {

// Bytes read at a time: large enough that the reads cost little, small beside any
// memory limit.
constexpr size_t CheckBlockBytes = size_t{4} << 20;

// Variable-length records have their fields checked in their entries, as they are made.
bool SomeKeyCanHoldBadField(const SortSettings& settings) {
  return settings.recordFormat == RecordFormat::Fixed &&
         (std::any_of(settings.keys.begin(), settings.keys.end(),
                      [](const SortKey& key) { return sort::CanHoldBadField(key.type); }) ||
          std::any_of(
              settings.valueFields.begin(), settings.valueFields.end(),
              [](const ValueField& value) { return sort::CanHoldBadField(value.field.type); }));
}

bool IsStandardInput(const std::string& path) { return path.empty() || path == "-"; }

// A path that cannot be looked at counts as a regular file: opening it fails with the
// system's reason before any work.
bool IsRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as one.
  struct stat info {};
  return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// Opens the file for this check alone and reads it to its end; the checker throws at the first bad
// field, which ends the pass over all inputs.
void CheckOneInput(const std::string& path, const SortSettings& settings) {
  const size_t length = settings.recordLength;
  InputSet input({path}, length);
  // At least one record even when a record is longer than a block; length 100 gives 41943 records.
  const size_t blockRecords = std::max<size_t>(1, CheckBlockBytes / length);
  std::vector<uint8_t> block(blockRecords * length);
  FieldChecker checker(settings, DisplayName(path), true);
  for (size_t count; (count = input.Read(block.data(), blockRecords)) != 0;) {
    checker.Check(block.data(), count);
  }
}

}  // namespace

// The two numbers come in differently: record is already counted from 1 and printed as it is,
// keyIndex is counted from 0 and raised here.
std::string BadKeyFieldMessage(const std::string& name, uint64_t record, size_t keyIndex,
                               const SortKey& key) {
  return "'" + name + "': record " + std::to_string(record) + ", key " +
         std::to_string(keyIndex + 1) + " (" + FormatKeyText(key) + "): the field is no " +
         KeyTypeText(key.type) + " value";
}

// Skips exactly the inputs that CheckedAsRead accepts, so with keys to check each named input
// falls to one of the two checks. An empty input list means standard input and leaves nothing to
// do here.
void CheckInputFields(const SortSettings& settings) {
  if (!SomeKeyCanHoldBadField(settings)) return;
  for (const std::string& path : settings.inputs) {
    if (IsStandardInput(path) || !IsRegularFile(path)) continue;
    CheckOneInput(path, settings);
  }
}

bool CheckedAsRead(const SortSettings& settings, const std::string& path) {
  return SomeKeyCanHoldBadField(settings) && (IsStandardInput(path) || !IsRegularFile(path));
}

void SortFilesCheckedAsRead(const SortSettings& given) {
  const std::vector<std::string>& paths = given.inputs;
  // An empty list stands for standard input, which any_of over no paths would miss.
  if (!(paths.empty() ? CheckedAsRead(given, "-")
                      : std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
                          return CheckedAsRead(given, path);
                        }))) {
    SortFiles(given);
    return;
  }
  // The source replaces all inputs, so regular files pass through it too, with inactive checkers.
  // The checkers keep a reference to this copy of the settings, which is therefore declared before
  // them and outlives them.
  SortSettings settings = given;
  CheckedInputs inputs(settings);
  settings.source = &inputs;
  SortFiles(settings);
}

FieldChecker::FieldChecker(const SortSettings& settings, std::string name, bool active,
                           std::vector<SortKey> shownKeys)
    : settings_(settings),
      name_(std::move(name)),
      active_(active),
      shownKeys_(std::move(shownKeys)) {
  // Kept in the order of settings.valueFields, so that an index the library returns also finds the
  // field's name there.
  for (const ValueField& value : settings.valueFields) values_.push_back(value.field);
}

// Searches the keys first, then the value fields, and reports the bad field in the earliest
// record. A good block only advances the count of records seen, so blocks must be passed in input
// order when no numbers are given.
void FieldChecker::Check(const uint8_t* records, size_t count, const uint64_t* numbers) {
  if (!active_ || count == 0) return;
  int64_t record = -1;
  int32_t key = -1;
  const int32_t status = SortFindBadField(
      records, static_cast<int32_t>(settings_.recordLength), static_cast<int32_t>(count),
      settings_.keys.data(), static_cast<int32_t>(settings_.keys.size()), &record, &key);
  if (status != SORT_OK && status != SORT_BAD_FIELD) {
    throw FileError("the sort library refused the keys (status " + std::to_string(status) + ")");
  }
  if (!values_.empty()) {
    // The first bad value field, before the first bad key when it comes earlier.
    int64_t valueRecord = -1;
    int32_t value = -1;
    // After a bad key only the records up to and including its own are searched. With a bad key at
    // index 7, 8 records are looked at: a bad value at index 3 is reported instead, while one at
    // index 7 gives way to the key.
    const int32_t searched = SortFindBadField(
        records, static_cast<int32_t>(settings_.recordLength),
        static_cast<int32_t>(status == SORT_BAD_FIELD ? record + 1 : int64_t(count)),
        values_.data(), static_cast<int32_t>(values_.size()), &valueRecord, &value);
    if (searched == SORT_BAD_FIELD && (status != SORT_BAD_FIELD || valueRecord < record)) {
      throw FileError("'" + name_ + "': record " +
                      std::to_string(checked_ + static_cast<uint64_t>(valueRecord) + 1) + ": " +
                      settings_.valueFields[static_cast<size_t>(value)].name +
                      " holds no valid value of its format");
    }
  }
  if (status == SORT_OK) {
    // Carries the numbering into the next block: after 41943 good records, index 2 of the next
    // block is record 41946.
    checked_ += count;
    return;
  }
  const SortKey& bad = (shownKeys_.empty() ? settings_.keys : shownKeys_)[static_cast<size_t>(key)];
  const auto index = static_cast<uint64_t>(record);
  throw FileError(BadKeyFieldMessage(name_,
                                     (numbers != nullptr ? numbers[index] : checked_ + index) + 1,
                                     static_cast<size_t>(key), bad));
}

// Makes one InputSet for each path instead of one for all, so that a block never mixes inputs and
// messages name the right input and count from its own first record.
CheckedInputs::CheckedInputs(const SortSettings& settings) : recordLength_(settings.recordLength) {
  const std::vector<std::string> paths =
      settings.inputs.empty() ? std::vector<std::string>{"-"} : settings.inputs;
  const bool closeUntilRead = paths.size() > OpenFileRoom();
  for (const std::string& path : paths) {
    inputs_.push_back(
        std::make_unique<InputSet>(std::vector<std::string>{path}, recordLength_, closeUntilRead));
    // Grows in step with inputs_, so current_ indexes both.
    checkers_.emplace_back(settings, DisplayName(path), CheckedAsRead(settings, path));
  }
}

// Fills dest across input borders: when 10 records are asked for and the current input has 4 left,
// the next one is asked for 6, placed after those 4. Fewer than asked for are returned only when
// the last input has ended.
size_t CheckedInputs::Read(uint8_t* dest, size_t records) {
  size_t done = 0;
  while (done < records && current_ < inputs_.size()) {
    uint8_t* into = dest + done * recordLength_;
    const size_t got = inputs_[current_]->Read(into, records - done);
    checkers_[current_].Check(into, got);
    done += got;
    if (done < records) ++current_;  // this input has ended
  }
  return done;
}

// Read stays on an input that ended exactly at the count asked for, so ended and empty inputs are
// stepped over here before the answer is given.
bool CheckedInputs::AtEnd() {
  while (current_ < inputs_.size() && inputs_[current_]->AtEnd()) ++current_;
  return current_ == inputs_.size();
}

}  // namespace fixrec::filesort
