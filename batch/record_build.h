// A reformat of INREC, OUTREC or an OUTFIL's BUILD: the new record made of the items one
// after another, its length the sum of theirs.
#ifndef FIXREC_BATCH_RECORD_BUILD_H
#define FIXREC_BATCH_RECORD_BUILD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/job_statements.h"

namespace fixrec::batch {

class RecordBuild {
 public:
  // Checks the items for records of inputLength bytes (every copied range inside, a new
  // length of at most the sort library's record length limit); throws StatementError at
  // the item at fault. `recordName` names the record the positions refer to.
  RecordBuild(const BuildList& items, size_t inputLength, const char* recordName,
              const TextPlace& statement);

  size_t outputLength() const { return length_; }

  // Writes the new record for `record` into dest (outputLength() bytes).
  void Apply(const uint8_t* record, uint8_t* dest) const;

 private:
  struct Piece {
    size_t position;  // in the record, or in constants_ when fromRecord is false
    size_t length;
    bool fromRecord;
    const std::array<uint8_t, 256>* table;  // a translation of copied bytes, or null
  };
  std::vector<Piece> pieces_;
  std::string constants_;
  size_t length_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RECORD_BUILD_H
