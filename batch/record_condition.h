// A condition of INCLUDE, OMIT or an OUTFIL, checked against its record length and ready
// to test records.
#ifndef FIXREC_BATCH_RECORD_CONDITION_H
#define FIXREC_BATCH_RECORD_CONDITION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/date_format.h"
#include "batch/job_statements.h"
#include "batch/pattern_test.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

// A field whose bytes hold no value of its format; the message names the field
// ("the PD field at 5,3"). The caller adds which record.
class BadFieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "the PD field at 5,3" (position from 1, as the statements count).
std::string DescribeField(const FieldRef& field);

// Throws StatementError at the field unless it lies inside a record of recordLength bytes.
void CheckFieldInside(const FieldRef& field, size_t recordLength, const char* recordName);

class RecordCondition {
 public:
  // Checks the condition for records of recordLength bytes: every field inside the
  // record, numeric fields of a length their format can hold, constants that fit their
  // field, characters compared only with characters and numbers only with numbers.
  // Throws StatementError at the place at fault. `recordName` says which record the
  // positions refer to ("the input record"). `text` is the records' character set, whose
  // blank pads text constants and shorter character fields (the constants themselves
  // are already in it, see InCharset); it must outlive the condition.
  RecordCondition(const Condition& condition, size_t recordLength, const char* recordName,
                  const TextEncoding& text = TextEncoding::Ascii());

  // True when the record meets the condition. Throws BadFieldError.
  bool Matches(const uint8_t* record) const;
  // The same for a record of `length` bytes (records of varying length): a comparison
  // with a field that the record does not wholly hold is false.
  bool Matches(const uint8_t* record, size_t length) const;

 private:
  struct Test {
    Condition::Kind kind;
    CompareOperator op;
    FieldRef left;
    Operand::Kind right;
    FieldRef rightField;
    std::string bytes;                   // constant padded to the field's length
    FieldNumber number;                  // decimal constant
    std::vector<size_t> children;        // And, Or: indices into tests_
    std::optional<PatternTest> pattern;  // SS, NUM and bit tests
    bool collated = false;               // AQ: bytes compared as collation_ maps them
    DateKey date;                        // a date field's Y'...' constant
  };

  size_t Compile(const Condition& condition, size_t recordLength, const char* recordName);
  void CompileDate(const Condition& condition, size_t recordLength, const char* recordName,
                   Test& test) const;
  DateKey ReadDate(const FieldRef& field, const uint8_t* record) const;
  bool Evaluate(size_t index, const uint8_t* record, size_t length) const;
  int Compare(const Test& test, const uint8_t* record) const;

  std::vector<Test> tests_;
  size_t root_ = 0;
  const TextEncoding* text_;
  ByteTable collation_ = IdentityTable();  // the ALTSEQ table of the AQ comparisons
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RECORD_CONDITION_H
