// Reformats that write or read records of varying length (VB records, each starting with
// its 4-byte descriptor word, whose first two bytes hold the record's length big-endian):
//
//   VB to VB   BUILD starts with 1,4 (the descriptor word; or 1,m, m > 4); its last item
//              may be a position p alone: the record from p to its end, however long.
//              OVERLAY leaves bytes 1-4 alone and lengthens a record that its items
//              reach past (blanks fill the gap). The written record's descriptor word
//              holds its new length.
//   IFTHEN     VB to VB: WHEN=INIT clauses, then the first WHEN=(cond) clause the record
//              meets (and the ones after it while HIT=NEXT says so), else WHEN=NONE; each
//              clause a BUILD or OVERLAY as above, each record keeping its own length (a
//              condition on a field the record does not wholly hold is false).
//   VTOF       VB to fixed length: BUILD (or OUTREC) gives the fixed-length record.
//   FTOV       fixed length to VB: the record (or what BUILD makes of it) after a new
//              descriptor word.
// VLTRIM=byte removes that byte from the end of every VB record written (one data byte
// stays).
//
// Positions count the descriptor word: a VB record's first data byte is position 5. A
// field that a VB record does not wholly hold is filled with the VLFILL= byte (VTOF: a
// blank unless VLFILL= says otherwise); without one, the record is at fault.
#ifndef FIXREC_BATCH_VARIABLE_REFORMAT_H
#define FIXREC_BATCH_VARIABLE_REFORMAT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "batch/job_statements.h"
#include "batch/record_build.h"
#include "batch/record_condition.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

// Writes a VB record's descriptor word for a record of `length` bytes (at most
// 65535, the word included).
void SetDescriptorWord(uint8_t* record, size_t length);

// The end (from 0) of the input fields the items read: a record shorter than this does
// not wholly hold them. A position alone (the rest of the record) needs no byte: a
// record that ends before it gives none.
size_t InputReach(const BuildList& items);

// Throws StatementError `why` at a position alone (p without a length) in the statement.
void RefuseToEnd(const BuildStatement& statement, const char* why);

class VariableReformat {
 public:
  using Conversion = OutfilStatement::Conversion;

  // `statement` null: the record as it is (not for VTOF). inputLength: the longest
  // input record (VB: --record-length; fixed: the record length). `fill`: the VLFILL
  // byte; `trim`: the VLTRIM byte. Throws StatementError at the place at fault: a BUILD
  // on VB records that does not start with 1,4, an OVERLAY on bytes 1-4, FINDREP, IFTHEN
  // with VTOF or FTOV or with IFOUTLEN, a record longer than a descriptor word can state.
  VariableReformat(const BuildStatement* statement, size_t inputLength, Conversion conversion,
                   const char* recordName, const TextEncoding& text, std::optional<uint8_t> fill,
                   std::optional<uint8_t> trim, const TextPlace& place);
  VariableReformat(VariableReformat&&) noexcept = default;
  VariableReformat& operator=(VariableReformat&&) noexcept = default;

  // The longest record Apply writes.
  size_t outputLength() const { return outputLength_; }
  // True when the records written are VB records (not for VTOF).
  bool writesVariable() const { return conversion_ != Conversion::ToFixed; }

  // Writes the new record for `record` (of `length` bytes) into dest (outputLength()
  // bytes) and returns its length. Records are given in order. Throws BadFieldError for a
  // field the record does not wholly hold (without a fill byte) and as RecordBuild does.
  size_t Apply(const uint8_t* record, size_t length, uint8_t* dest) const;

 private:
  struct Clause {
    IfThenClause::When when;
    std::optional<RecordCondition> condition;
    std::unique_ptr<VariableReformat> reformat;
    bool hitNext;
  };
  void CompileClauses(const BuildStatement& statement, const char* recordName,
                      const TextEncoding& text);
  size_t ApplyClauses(const uint8_t* record, size_t length, uint8_t* dest) const;

  // Sets the descriptor word of a VB record of `length` after VLTRIM; its new length.
  size_t Trimmed(uint8_t* record, size_t length) const;

  Conversion conversion_;
  bool overlay_ = false;
  std::optional<RecordBuild> build_;
  size_t inputLength_;
  size_t reach_ = 0;             // of the input fields the build reads
  std::optional<size_t> toEnd_;  // BUILD's last item p alone: its position (from 0)
  size_t itemsEnd_ = 0;          // OVERLAY: where its last item ends
  std::optional<uint8_t> fill_;
  std::optional<uint8_t> trim_;
  uint8_t blank_;
  size_t outputLength_ = 0;
  mutable std::vector<uint8_t> padded_;  // a short record filled out to what is read
  std::vector<Clause> clauses_;          // IFTHEN
  mutable std::vector<uint8_t> work_[2];
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_VARIABLE_REFORMAT_H
