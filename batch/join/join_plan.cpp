/*
 * Turns a join's parsed statements and command-line inputs into the plan the join runs from,
 * throwing at the first problem found. PlanJoin passes the statements through InCharset, makes
 * sure both sides are there and their keys pair up, then has PlanSide work out each input's path,
 * length, keys and selection. The image keys are built from F1's keys alone, which holds for F2
 * only because CheckKeysPair has run before. The layout of the joined record comes last, since it
 * needs both record lengths.
 */
#include "batch/join/join_plan.h"

#include <algorithm>

#include "batch/charset_statements.h"
#include "batch/field_format.h"
#include "batch/join/join_statements.h"
#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

constexpr const char* SideNames[2] = {"F1", "F2"};
constexpr const char* SideRecords[2] = {"the F1 record", "the F2 record"};

// Returns a pointer into `values`, good only while that vector is unchanged. The first entry wins
// when a name is repeated, and null tells a name that was not given from one given the value 0.
template <typename Value>
const Value* Named(const std::vector<std::pair<std::string, Value>>& values,
                   const std::string& name) {
  for (const auto& [given, value] : values) {
    if (given == name) return &value;
  }
  return nullptr;
}

JoinSidePlan PlanSide(const JoinKeysStatement& statement, size_t side,
                      const JoinInputOptions& inputs, const TextEncoding& text) {
  JoinSidePlan plan;
  plan.name = statement.name;
  const std::string* path = Named(inputs.paths, statement.name);
  if (path == nullptr) {
    ThrowAt(statement.place,
            "the join input " + statement.name + " needs --input " + statement.name + "=PATH");
  }
  plan.path = *path;
  const size_t* length = Named(inputs.lengths, statement.name);
  // A length given for this name wins over the shared one even when it is 0: a named 0 with a
  // shared 80 leaves 0 and is refused below.
  plan.recordLength = length != nullptr ? *length : inputs.recordLength;
  if (plan.recordLength == 0) {
    throw JobConflict("the join input " + statement.name + " needs --record-length " +
                      statement.name + "=N or --record-length N");
  }
  for (const SortField& key : statement.keys) {
    // JoinKeyImages::Image later copies key bytes without a bounds check, so each key must fit
    // this input's own record length, which may differ from the other input's.
    CheckFieldInside(key.field, plan.recordLength, SideRecords[side]);
    const std::string problem = CheckValueLength(key.field.format, key.field.length);
    if (!problem.empty()) ThrowAt(key.field.place, problem);
    plan.keys.push_back({static_cast<int32_t>(key.field.position),
                         static_cast<int32_t>(key.field.length), SortKeyType(key.field.format),
                         key.descending ? SORT_DESCENDING : SORT_ASCENDING});
  }
  if (plan.keys.size() > SORT_MAX_KEY_COUNT) {
    ThrowAt(statement.place, "at most " + std::to_string(SORT_MAX_KEY_COUNT) + " keys are allowed");
  }
  if (statement.select) {
    // The condition's positions are those of this input's records, before REFORMAT moves any
    // field.
    plan.selection.emplace(Selection{
        RecordCondition(statement.select->condition, plan.recordLength, SideRecords[side], text),
        statement.select->omit});
  }
  plan.keepNone = statement.keepNone;
  plan.sorted = statement.sorted;
  plan.checkOrder = statement.checkOrder;
  return plan;
}

// Both inputs' keys pair up: the same count, and each pair of the same length, format
// and order.
void CheckKeysPair(const JoinKeysStatement& first, const JoinKeysStatement& second) {
  if (first.keys.size() != second.keys.size()) {
    ThrowAt(second.place, "the JOINKEYS of F2 gives " + std::to_string(second.keys.size()) +
                              " key(s), that of F1 " + std::to_string(first.keys.size()) +
                              "; each input gives the same keys");
  }
  // The counts are equal from here on, so one index walks both lists.
  for (size_t i = 0; i < first.keys.size(); ++i) {
    const SortField& a = first.keys[i];
    const SortField& b = second.keys[i];
    if (a.field.length != b.field.length) {
      ThrowAt(b.field.place, "this key is " + std::to_string(b.field.length) +
                                 " bytes long and F1's key " + std::to_string(i + 1) + " is " +
                                 std::to_string(a.field.length) +
                                 "; keys that pair up have the same length");
    }
    // One set of image keys orders both inputs, so an ascending F1 key against a descending F2 key
    // would leave the merge without a common order.
    if (a.field.format != b.field.format || a.descending != b.descending) {
      ThrowAt(b.field.place, "this key's format or order differs from F1's key " +
                                 std::to_string(i + 1) +
                                 "; keys that pair up have the same format and order");
    }
  }
}

}  // namespace

JoinPlan PlanJoin(const JobStatements& parsed, const JoinInputOptions& inputs,
                  const TextEncoding& text) {
  // `join`, `first` and `second` below refer into this copy, so it has to live until the plan is
  // complete.
  const JobStatements statements = InCharset(parsed, text);
  const JoinStatements& join = *statements.join;
  for (size_t side = 0; side < 2; ++side) {
    if (!join.sides[side]) {
      ThrowAt(join.firstPlace, std::string("a join needs a JOINKEYS for F1 and one for F2; ") +
                                   SideNames[side] + " has none");
    }
  }
  const JoinKeysStatement& first = *join.sides[0];
  const JoinKeysStatement& second = *join.sides[1];
  // Paths and lengths are looked up by name, so a shared name would give both sides the same file.
  if (first.name == second.name) {
    ThrowAt(second.place, "F1 and F2 both name the input " + first.name);
  }
  CheckKeysPair(first, second);
  // An option for an unknown name is an error rather than ignored, so that a mistyped name is
  // noticed.
  for (const auto& [name, path] : inputs.paths) {
    if (name != first.name && name != second.name) {
      throw JobConflict("--input " + name + "=" + path + " names no JOINKEYS input (" + first.name +
                        " or " + second.name + ")");
    }
  }
  for (const auto& [name, length] : inputs.lengths) {
    if (name != first.name && name != second.name) {
      throw JobConflict("--record-length " + name + "=" + std::to_string(length) +
                        " names no JOINKEYS input (" + first.name + " or " + second.name + ")");
    }
  }
  JoinPlan plan;
  plan.sides = {PlanSide(first, 0, inputs, text), PlanSide(second, 1, inputs, text)};
  for (const SortKey& key : plan.sides[0].keys) {
    // The running length is the next key's position in the image: F1 keys of 4 bytes at 10 and 2
    // bytes at 0 become image keys at 0 and 4, and imageLength ends at 6.
    plan.imageKeys.push_back(
        {static_cast<int32_t>(plan.imageLength), key.length, key.type, key.direction});
    plan.imageLength += static_cast<size_t>(key.length);
  }
  plan.unpaired = join.unpaired;
  plan.pairs = !join.onlyUnpaired;
  if (join.fill) {
    plan.fill = static_cast<uint8_t>((*join.fill)[0]);
  } else {
    plan.fill = text.blank();
  }
  // The order matters, as JoinedRecords::Build picks by index: 0 for a pair, 1 for F1 alone, 2 for
  // F2 alone.
  if (text.ebcdic()) plan.indicators = {0xC2, 0xF1, 0xF2};  // B, 1, 2 in EBCDIC
  if (!join.reformat) {
    if (!join.onlyUnpaired) {
      ThrowAt(join.joinPlace ? *join.joinPlace : join.firstPlace,
              "a join that keeps pairs needs REFORMAT FIELDS=(...) to say what a joined "
              "record holds (only JOIN UNPAIRED,...,ONLY keeps the records as they are)");
    }
    // The pieces stay empty, which tells Build to copy the whole record. Only kept inputs count:
    // with lengths 80 and 100 and only F1 kept, the joined length is 80.
    plan.joinedLength = 0;
    for (size_t side = 0; side < 2; ++side) {
      if (plan.unpaired[side]) {
        plan.joinedLength = std::max(plan.joinedLength, plan.sides[side].recordLength);
      }
    }
  } else {
    for (const ReformatField& field : *join.reformat) {
      JoinPlan::Piece piece;
      if (field.kind == ReformatField::Kind::Indicator) {
        piece.indicator = true;
        piece.length = 1;
      } else {
        FieldRef ref;
        ref.position = field.position;
        ref.length = field.length;
        ref.place = field.place;
        // Build copies the piece unchecked, so it must lie inside the record of the side it names.
        CheckFieldInside(ref, plan.sides[field.side].recordLength, SideRecords[field.side]);
        piece.side = field.side;
        piece.position = field.position;
        piece.length = field.length;
      }
      // Ten bytes of F1, an indicator and twenty bytes of F2 add up to 31.
      plan.joinedLength += piece.length;
      plan.pieces.push_back(piece);
    }
  }
  if (plan.joinedLength > SORT_MAX_RECORD_LENGTH) {
    ThrowAt(join.reformatPlace, "the joined record would be " + std::to_string(plan.joinedLength) +
                                    " bytes, more than " + std::to_string(SORT_MAX_RECORD_LENGTH));
  }
  return plan;
}

}  // namespace fixrec::batch
