// ALTSEQ: the alternate collating table, and the two ways a job uses it. Fields of the
// AQ format collate as their bytes mapped through the table (the record keeps its bytes);
// TRAN=ALTSEQ writes the mapped bytes into the new record. Without an ALTSEQ statement
// the table maps every byte to itself. The table maps the records' own bytes, so on
// EBCDIC records CODE= names EBCDIC bytes.
//
// An AQ key reaches the sort library as a character key on a staged copy of its mapped
// bytes (staged_keys.h).
#ifndef FIXREC_BATCH_ALTERNATE_SEQUENCE_H
#define FIXREC_BATCH_ALTERNATE_SEQUENCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/control_text.h"

namespace fixrec::batch {

using ByteTable = std::array<uint8_t, 256>;

// The table that maps every byte to itself.
const ByteTable& IdentityTable();

// ALTSEQ CODE=(ffpp,...): byte ff collates (and translates) as byte pp.
struct AlternateSequence {
  ByteTable table = IdentityTable();
  TextPlace place;

  // Reads one CODE= entry, four hexadecimal digits, into the table. Throws StatementError
  // at `place` for anything else, and for a byte whose place an earlier entry gave.
  void Add(const std::string& entry, const TextPlace& entryPlace);

 private:
  std::array<bool, 256> given_{};
};

// Points every AQ comparison (Condition::collation) and every TRAN=ALTSEQ item
// (BuildItem::table) of the job at the job's ALTSEQ table, or at the identity without
// one. The pointers are into `job`, which must outlive their use.
struct JobStatements;
void UseAlternateSequence(JobStatements& job);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_ALTERNATE_SEQUENCE_H
