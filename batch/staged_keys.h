// Keys the sort library cannot read as they lie in the record, staged as sortable copies:
// each such key's field is rewritten into bytes that order as characters, written after
// the record, where a character key of the library reads them. So every order of the
// library (in memory, in runs, in merges, every tie order, the input-order check of a
// merge) sorts these keys as it sorts characters, and the outputs take the record
// without the copies.
//
// Two rewritings: an AQ field's bytes mapped through the ALTSEQ table, and a date field
// (Y2T, Y2U, ..., with CENTWIN's window) as its place in the order of dates and special
// indicators (DateKey): a rank byte, the full year and the other digits, big-endian.
#ifndef FIXREC_BATCH_STAGED_KEYS_H
#define FIXREC_BATCH_STAGED_KEYS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/alternate_sequence.h"
#include "batch/date_format.h"
#include "batch/text_encoding.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

class StagedKeys {
 public:
  // The bytes of a date key's sortable copy: rank, year (2 bytes), other digits (2 bytes).
  static constexpr size_t DateKeyBytes = 5;

  // For records of recordLength bytes; AQ keys map through (a copy of) `table`, date
  // fields read digits and blanks of `text` (kept by reference: it must outlive the keys).
  StagedKeys(size_t recordLength, const ByteTable& table, const TextEncoding& text)
      : table_(table), text_(&text), recordLength_(recordLength) {}

  // The character key that stands for an AQ key on `field` (its position, length and
  // direction): it reads the field's mapped bytes after the record.
  SortKey AddMapped(const SortKey& field);

  // The character key that stands for a date key on `field` of the date format, its
  // two-digit years in the window that starts at centuryStart (a four-digit year is
  // taken as it is). The length must suit the format (NonYearDigits).
  SortKey AddDate(const SortKey& field, DateFormat format, int centuryStart);

  // The bytes of a record as sorted: the record, then the copies of every staged key.
  size_t sortedLength() const { return recordLength_ + stagedBytes_; }

  // Writes the copies of the record's staged keys after its recordLength bytes (`record`
  // holds sortedLength() bytes). Throws BadFieldError, naming the field and its format,
  // for a date field that holds neither a date's digits nor a special indicator.
  void Fill(uint8_t* record) const;

  // The keys as they lie on the record's own fields (a staged key as a character key on
  // its field), for the checks that compare keys with other fields.
  std::vector<SortKey> OnFields(const std::vector<SortKey>& keys) const;

 private:
  struct Staged {
    size_t position;  // of the field in the record
    size_t length;    // of the field
    size_t at;        // of its copy, counted from the record's first byte
    DateFormat date;  // None: an AQ field, its copy as long as the field
    int centuryStart;
  };
  SortKey Add(const SortKey& field, size_t copyLength, DateFormat date, int centuryStart);

  ByteTable table_;
  const TextEncoding* text_;
  size_t recordLength_;
  size_t stagedBytes_ = 0;
  std::vector<Staged> staged_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_STAGED_KEYS_H
