// Bad fields in the inputs: records whose packed, zoned or decimal key holds bytes that
// are no value of its type. A regular file is checked whole before any work, so that
// nothing is written; standard input and pipes, which can be read only once, are checked
// as their records are read, before the records are sorted or compared.
#ifndef FIXREC_FILESORT_FIELD_CHECK_H
#define FIXREC_FILESORT_FIELD_CHECK_H

#include <memory>
#include <string>
#include <vector>

#include "filesort/file_sort.h"
#include "filesort/input_files.h"

namespace fixrec::filesort {

// "'NAME': record N, key K (TEXT): the field is no TYPE value": a bad field of key
// `keyIndex` (from 0) in record `record` (counted from 1) of the input shown as `name`.
std::string BadKeyFieldMessage(const std::string& name, uint64_t record, size_t keyIndex,
                               const SortKey& key);

// Reads every input that is a regular file named by its path and throws FileError at the
// first bad field: "'PATH': record N, key K (TEXT): the field is no TYPE value", N and K
// counted from 1; for a value field, "'PATH': record N: NAME holds no valid value of its
// format". Reads nothing when no key can hold a bad field. The other inputs are
// left to be checked as they are read (CheckedAsRead).
void CheckInputFields(const SortSettings& settings);

// Whether the input is one whose fields are checked as it is read: standard input, or a
// path that is no regular file (a pipe, a terminal), when some key can hold a bad field.
bool CheckedAsRead(const SortSettings& settings, const std::string& path);

// Sorts as SortFiles does, with the inputs that CheckedAsRead names read through
// CheckedInputs (the regular files are left to CheckInputFields, called before).
void SortFilesCheckedAsRead(const SortSettings& settings);

// The fields of one input's records, checked block by block as they are read.
class FieldChecker {
 public:
  // `name`: the input as messages show it. Checks nothing unless `active`. `shownKeys`,
  // when not empty, are the keys as messages name them (one for each key checked; the
  // entries of variable-length records hold their fields elsewhere than the records).
  FieldChecker(const SortSettings& settings, std::string name, bool active,
               std::vector<SortKey> shownKeys = {});

  // The next `count` records of the input. Throws FileError, worded as
  // CheckInputFields words it, at the first bad field. `numbers`, when given, holds each
  // record's number in the input (from 0), for records that do not follow each other.
  void Check(const uint8_t* records, size_t count, const uint64_t* numbers = nullptr);

 private:
  const SortSettings& settings_;
  std::string name_;
  bool active_;
  std::vector<SortKey> shownKeys_;
  std::vector<SortKey> values_;  // the value fields that can hold bad bytes
  uint64_t checked_ = 0;         // records of the input before these
};

// The inputs of a sort read one after another, as InputSet reads them, each checked as
// it is read when CheckedAsRead says so. Every input is opened when the set is made.
class CheckedInputs : public RecordSource {
 public:
  explicit CheckedInputs(const SortSettings& settings);

  size_t Read(uint8_t* dest, size_t records) override;
  bool AtEnd() override;

 private:
  size_t recordLength_;
  std::vector<std::unique_ptr<InputSet>> inputs_;
  std::vector<FieldChecker> checkers_;
  size_t current_ = 0;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_FIELD_CHECK_H
