// A reformat of INREC, OUTREC or an OUTFIL: BUILD (the new record made of the items one
// after another, c: starting an item at column c), OVERLAY (the record as it is but where
// items land; it grows when they land past its end), FINDREP, or IFTHEN clauses. Every
// record of a stage has one length: the built length, or for IFTHEN the IFOUTLEN= or the
// longest record any clause can make, shorter records padded with blanks.
#ifndef FIXREC_BATCH_RECORD_BUILD_H
#define FIXREC_BATCH_RECORD_BUILD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/job_statements.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

class ItemList;
class ClauseList;

class RecordBuild {
 public:
  // Checks the statement for records of inputLength bytes (every field inside the record it
  // reads, numeric fields of a length their format can hold, a new length of at most the
  // sort library's record length limit); throws StatementError at the place at fault.
  // `recordName` names the record the positions refer to. `text` is the records' character
  // set: blanks, edited numbers, sequence numbers and conversions to text are written in
  // it (the statement's constants are already in it, see InCharset); it must outlive the
  // build.
  RecordBuild(const BuildStatement& statement, size_t inputLength, const char* recordName,
              const TextEncoding& text = TextEncoding::Ascii());
  ~RecordBuild();
  RecordBuild(RecordBuild&&) noexcept;
  RecordBuild& operator=(RecordBuild&&) noexcept;

  size_t outputLength() const { return length_; }

  // True when records may be rebuilt in any order, on several threads, each thread with
  // its own Clone(): every sequence number follows from the record's place in the stream
  // (SEQNUM without RESTART=, in a plain reformat or a WHEN=INIT clause).
  bool ByIndex() const;
  // A copy with sequence state of its own.
  RecordBuild Clone() const;
  // Makes the next record given to Apply the one at `index` (from 0) of the stream.
  // Only for ByIndex().
  void SetRecordIndex(uint64_t index) const;

  // Writes the new record for `record` into dest (outputLength() bytes). Records are given
  // in order: sequence numbers count them. Throws BadFieldError for a numeric field that
  // holds no valid value, a value that does not fit where it goes, or a CHANGE without a
  // match and without NOMATCH=.
  void Apply(const uint8_t* record, uint8_t* dest) const;

 private:
  RecordBuild() = default;

  std::unique_ptr<ClauseList> clauses_;
  size_t length_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RECORD_BUILD_H
