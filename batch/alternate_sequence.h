// ALTSEQ: the alternate collating table, and the two ways a job uses it. Fields of the
// AQ format collate as their bytes mapped through the table (the record keeps its bytes);
// TRAN=ALTSEQ writes the mapped bytes into the new record. Without an ALTSEQ statement
// the table maps every byte to itself. The table maps the records' own bytes, so on
// EBCDIC records CODE= names EBCDIC bytes.
//
// An AQ key reaches the sort library as a character key: the mapped bytes of its field
// are written after the record, where the key reads them, so that every order of the
// library (in memory, in runs, in merges, every tie order) sorts AQ keys as it sorts
// characters, and the outputs take the record without them.
#ifndef FIXREC_BATCH_ALTERNATE_SEQUENCE_H
#define FIXREC_BATCH_ALTERNATE_SEQUENCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/control_text.h"
#include "sortlib/sortlib.h"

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

// The AQ keys of a sort: each key's field mapped into bytes after the record.
class CollatedKeys {
 public:
  // For records of recordLength bytes, through `table`.
  CollatedKeys(const ByteTable& table, size_t recordLength)
      : table_(table), recordLength_(recordLength) {}

  // The character key that stands for an AQ key on `field` (its position, length and
  // direction): it reads the field's mapped bytes after the record.
  SortKey Add(const SortKey& field);

  // The bytes of a record as sorted: the record, then the mapped bytes of every AQ key.
  size_t sortedLength() const { return recordLength_ + mappedBytes_; }

  // Writes the mapped bytes of the record's AQ fields after its recordLength bytes
  // (`record` holds sortedLength() bytes).
  void Fill(uint8_t* record) const;

  // The keys as they lie on the record's own fields (an AQ key as a character key on its
  // field), for the checks that compare keys with other fields.
  std::vector<SortKey> OnFields(const std::vector<SortKey>& keys) const;

 private:
  struct Mapped {
    size_t position;  // of the field in the record
    size_t length;
    size_t at;  // of its mapped bytes, counted from the record's first byte
  };
  ByteTable table_;
  size_t recordLength_;
  size_t mappedBytes_ = 0;
  std::vector<Mapped> mapped_;
};

// Points every AQ comparison (Condition::collation) and every TRAN=ALTSEQ item
// (BuildItem::table) of the job at the job's ALTSEQ table, or at the identity without
// one. The pointers are into `job`, which must outlive their use.
struct JobStatements;
void UseAlternateSequence(JobStatements& job);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_ALTERNATE_SEQUENCE_H
