// A join's statements checked against its inputs before any record is read: each input's
// path and record length, its keys (the same number, lengths, formats and orders on both
// sides), its INCLUDE/OMIT, and how REFORMAT builds the joined record.
#ifndef FIXREC_BATCH_JOIN_JOIN_PLAN_H
#define FIXREC_BATCH_JOIN_JOIN_PLAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/job_plan.h"
#include "batch/job_statements.h"
#include "batch/text_encoding.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

// What the command line says about a join's inputs.
struct JoinInputOptions {
  std::vector<std::pair<std::string, std::string>> paths;  // --input NAME=PATH
  std::vector<std::pair<std::string, size_t>> lengths;     // --record-length NAME=N
  size_t recordLength = 0;                                 // --record-length N (0: none)
};

struct JoinSidePlan {
  std::string name;  // as the statement gives it (SORTJNF1, or F1=name)
  std::string path;
  size_t recordLength = 0;
  std::vector<SortKey> keys;  // in this input's records
  std::optional<Selection> selection;
  bool keepNone = false;  // INCLUDE=NONE, OMIT=ALL
  bool sorted = false;
  bool checkOrder = true;
};

struct JoinPlan {
  std::array<JoinSidePlan, 2> sides;  // F1, F2
  // The keys of a record's key image (its key fields copied one after another): both
  // inputs' records are compared through their images, in the sort library's order.
  std::vector<SortKey> imageKeys;
  size_t imageLength = 0;
  std::array<bool, 2> unpaired{};  // keep the records of this input that have no partner
  bool pairs = true;               // keep the pairs (not JOIN ... ONLY)
  struct Piece {
    bool indicator = false;  // '?': B, 1 or 2
    size_t side = 0;
    size_t position = 0;
    size_t length = 0;
  };
  // The joined record: these pieces one after another. Empty: JOIN ... ONLY without
  // REFORMAT, the unpaired record itself, padded with blanks to the longer input's length.
  std::vector<Piece> pieces;
  uint8_t fill = ' ';  // for the fields of an input that has no record in the pair
  std::array<uint8_t, 3> indicators{'B', '1', '2'};
  size_t joinedLength = 0;
};

// Checks the join and makes its plan. Throws StatementError at the statement at fault
// (a JOINKEYS missing for F1 or F2, keys that differ between the inputs, a field past the
// end of its record, REFORMAT missing without ONLY) and JobConflict for inputs that do not
// fit (an input without --input, an --input or --record-length of no JOINKEYS, no record
// length). `statements.join` must be set.
JoinPlan PlanJoin(const JobStatements& statements, const JoinInputOptions& inputs,
                  const TextEncoding& text);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_JOIN_PLAN_H
