/*
 * Builds the alternate collating table entry by entry, then hands it to the statements that need
 * it. UseAlternateSequence picks one table for the job, and the Use overloads walk down through
 * builds, clauses and nested conditions to set pointers to it. Nothing is copied, so the ALTSEQ
 * entries may change the table afterwards, but the job must stay in place.
 */
#include "batch/alternate_sequence.h"

#include "batch/job_statements.h"

namespace fixrec::batch {
namespace {

ByteTable MakeIdentity() {
  ByteTable table;
  for (size_t b = 0; b < table.size(); ++b) table[b] = static_cast<uint8_t>(b);
  return table;
}

std::string HexByte(int byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return std::string("X'") + Digits[byte >> 4] + Digits[byte & 15] + "'";
}

void Use(const ByteTable& table, Condition& condition) {
  // Conditions nest, so the comparisons inside a compound one are reached by recursion.
  for (Condition& operand : condition.operands) Use(table, operand);
  const auto alternate = [](const FieldRef& field) {
    return field.format == FieldFormat::AlternateCharacters;
  };
  if (condition.kind == Condition::Kind::Compare &&
      (alternate(condition.left) ||
       (condition.right.kind == Operand::Kind::Field && alternate(condition.right.field)))) {
    condition.collation = &table;
  }
}

void Use(const ByteTable& table, Reformat& reformat) {
  for (BuildItem& item : reformat.items) {
    if (item.kind == BuildItem::Kind::Translate &&
        item.translation == BuildItem::Translation::Alternate) {
      item.table = &table;
    }
  }
}

void Use(const ByteTable& table, BuildStatement& build) {
  if (build.reformat) Use(table, *build.reformat);
  for (IfThenClause& clause : build.clauses) {
    if (clause.when == IfThenClause::When::Condition) Use(table, clause.condition);
    Use(table, clause.reformat);
  }
}

}  // namespace

void UseAlternateSequence(JobStatements& job) {
  // Both arms are lvalues, so this binds to the job's own table or to the static identity, never
  // to a temporary that would leave the stored pointers dangling.
  const ByteTable& table = job.altseq ? job.altseq->table : IdentityTable();
  if (job.select) Use(table, job.select->condition);
  if (job.inrec) Use(table, *job.inrec);
  if (job.outrec) Use(table, *job.outrec);
  for (OutfilStatement& outfil : job.outfils) {
    if (outfil.select) Use(table, outfil.select->condition);
    if (outfil.build) Use(table, *outfil.build);
  }
}

const ByteTable& IdentityTable() {
  static const ByteTable identity = MakeIdentity();
  return identity;
}

void AlternateSequence::Add(const std::string& entry, const TextPlace& entryPlace) {
  // Missing digits stay -1, so a short entry fails the same test as a bad digit; the size check
  // catches a long one.
  int digits[4] = {-1, -1, -1, -1};
  for (size_t i = 0; i < entry.size() && i < 4; ++i) digits[i] = HexDigit(entry[i]);
  const bool hex = digits[0] >= 0 && digits[1] >= 0 && digits[2] >= 0 && digits[3] >= 0;
  if (entry.size() != 4 || !hex) {
    ThrowAt(entryPlace,
            "expected four hex digits ffpp (byte ff collates as byte pp), found '" + entry + "'");
  }
  const int from = digits[0] << 4 | digits[1];
  const int to = digits[2] << 4 | digits[3];
  // given_ is kept apart from the table because an entry such as 4141 leaves the table unchanged
  // yet still counts as given.
  if (given_[static_cast<size_t>(from)]) {
    ThrowAt(entryPlace, "the place of " + HexByte(from) + " is given twice");
  }
  given_[static_cast<size_t>(from)] = true;
  // For C1C2, from is 193 and to is 194, so table[193] becomes 194.
  table[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
}

}  // namespace fixrec::batch
