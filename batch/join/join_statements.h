// The statements of a join as parsed: JOINKEYS (one for each input), JOIN and REFORMAT.
// The joined records then go through the job's other statements as its input records.
#ifndef FIXREC_BATCH_JOIN_JOIN_STATEMENTS_H
#define FIXREC_BATCH_JOIN_JOIN_STATEMENTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/job_statements.h"

namespace fixrec::batch {

// JOINKEYS F1=name | F2=name | FILE(S)=F1 | FILE(S)=F2, FIELDS=(p,l[,f],A|D,...), SORTED,
// NOSEQCK, TYPE=F, INCLUDE=/OMIT=.
struct JoinKeysStatement {
  std::string name;                       // the input's name, in capitals (SORTJNF1 for FILE=F1)
  std::vector<SortField> keys;            // positions in this input's records; BI unless given
  bool sorted = false;                    // SORTED: already in key order
  bool checkOrder = true;                 // NOSEQCK turns the check of a SORTED input off
  std::optional<SelectStatement> select;  // INCLUDE= or OMIT=
  bool keepNone = false;                  // INCLUDE=NONE or OMIT=ALL (INCLUDE=ALL: no select)
  TextPlace place;
};

// One item of REFORMAT FIELDS=: F1:p,l or F2:p,l (the side stays until another is named),
// or ? (B, 1 or 2: where the key was found).
struct ReformatField {
  enum class Kind { Field, Indicator };
  Kind kind = Kind::Field;
  size_t side = 0;      // 0 for F1, 1 for F2
  size_t position = 0;  // from 0
  size_t length = 0;
  TextPlace place;
};

struct JoinStatements {
  std::array<std::optional<JoinKeysStatement>, 2> sides;  // F1, F2
  // JOIN UNPAIRED: which inputs' records without a partner are kept, and ONLY (no pairs).
  std::array<bool, 2> unpaired{};
  bool onlyUnpaired = false;
  std::optional<TextPlace> joinPlace;
  std::optional<std::vector<ReformatField>> reformat;
  std::optional<std::string> fill;  // FILL=C'x' or X'hh', as written; absent: a blank
  bool fillText = false;            // FILL=C'x': in the records' character set
  TextPlace reformatPlace;
  TextPlace firstPlace;  // of the first join statement, for messages about the whole join
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_JOIN_STATEMENTS_H
