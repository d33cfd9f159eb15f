// The tests of a condition that look at a field's bytes rather than compare its value:
// substring search (SS), NUM, bit tests with X'...' masks (BO, BZ, BM and negations) and
// B'...' bit patterns.
#ifndef FIXREC_BATCH_PATTERN_TEST_H
#define FIXREC_BATCH_PATTERN_TEST_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "batch/job_statements.h"

namespace fixrec::batch {

class PatternTest {
 public:
  // The test for a comparison, or nullopt when it is an ordinary comparison by value.
  // Checks it for records of recordLength bytes (the field inside the record, a mask no
  // longer than the field, a bit pattern of the field's bits, NUM on a format with
  // digits, SS with a character or hex constant); throws StatementError at the place.
  static std::optional<PatternTest> From(const Condition& comparison, size_t recordLength,
                                         const char* recordName);

  // True when the record passes the test. Never throws: a field that holds no number
  // simply fails NUM.
  bool Holds(const uint8_t* record) const;

 private:
  enum class Kind { Substring, Numeric, Mask, Pattern };
  Kind kind_ = Kind::Substring;
  FieldRef field_;
  CompareOperator op_ = CompareOperator::Equal;
  std::string bytes_;  // Substring: the constant; Mask: the mask; Pattern: the bits that count
  std::string care_;   // Pattern: 1 where a bit counts
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_PATTERN_TEST_H
