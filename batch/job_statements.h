// The control statements of one job as parsed: what each says, where it stands in its
// control text (for messages), not yet checked against record lengths (see job_plan.h).
#ifndef FIXREC_BATCH_JOB_STATEMENTS_H
#define FIXREC_BATCH_JOB_STATEMENTS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/control_text.h"
#include "batch/field_format.h"
#include "batch/field_value.h"

namespace fixrec::batch {

// A field of a record: position (from 0; the statements count from 1), length, format.
struct FieldRef {
  size_t position = 0;
  size_t length = 0;
  FieldFormat format = FieldFormat::Characters;
  TextPlace place;
};

enum class CompareOperator { Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual };

// The right side of a comparison: another field, or a constant.
struct Operand {
  enum class Kind { Field, Characters, Hex, Decimal };
  Kind kind = Kind::Field;
  FieldRef field;     // Kind::Field
  std::string bytes;  // Characters, Hex
  Int128 value = 0;   // Decimal
  TextPlace place;
};

// A condition: one comparison, or AND / OR over two or more conditions.
struct Condition {
  enum class Kind { Compare, And, Or };
  Kind kind = Kind::Compare;
  FieldRef left;
  CompareOperator op = CompareOperator::Equal;
  Operand right;
  std::vector<Condition> operands;  // And, Or
};

// One item of INREC, OUTREC or an OUTFIL's BUILD: bytes copied from the record, or
// constant bytes (text, hex, blanks, binary zeros, repeated as given).
struct BuildItem {
  bool copy = false;
  size_t position = 0;  // copy: from 0
  size_t length = 0;    // copy
  std::string bytes;    // constant
  TextPlace place;
};
using BuildList = std::vector<BuildItem>;

struct SortField {
  FieldRef field;
  bool descending = false;
};

enum class Ordering { Sort, Merge, Copy };

struct OrderStatement {
  Ordering ordering = Ordering::Sort;
  std::vector<SortField> fields;  // empty for Copy
  TextPlace place;                // of the statement's name
};

struct SelectStatement {
  bool omit = false;
  Condition condition;
  TextPlace place;
};

struct SumStatement {
  std::vector<FieldRef> fields;  // empty: FIELDS=NONE
  TextPlace place;
};

struct BuildStatement {
  BuildList items;
  TextPlace place;
};

struct OutfilStatement {
  std::vector<std::string> names;  // FNAMES, in capitals
  std::optional<SelectStatement> select;
  std::optional<BuildStatement> build;
  bool save = false;
  TextPlace place;
};

struct CountOption {
  uint64_t value = 0;
  TextPlace place;
};

struct JobStatements {
  std::optional<OrderStatement> order;
  std::optional<CountOption> skipRecords;  // SKIPREC
  std::optional<CountOption> stopAfter;    // STOPAFT
  // VLSHRT: a variable-length record too short for a sort field has the field padded
  // with binary zeros, instead of being an error (NOVLSHRT, the default).
  bool padShortRecords = false;
  std::optional<SelectStatement> select;  // INCLUDE or OMIT
  std::optional<BuildStatement> inrec;
  std::optional<BuildStatement> outrec;
  std::optional<SumStatement> sum;
  std::vector<OutfilStatement> outfils;
};

// Parses the control texts in order into one job's statements. The sources must outlive
// the result (its places point into them). Throws StatementError naming the place and
// what was expected: a token out of place, an unknown statement, operand, format or
// operator, a statement given twice (only OPTION and OUTFIL may repeat), both INCLUDE and
// OMIT, a number out of range, a field without a format.
JobStatements ParseStatements(const std::vector<ControlSource>& sources);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOB_STATEMENTS_H
