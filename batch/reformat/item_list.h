// One reformat of a record, compiled: the items of a BUILD or an OVERLAY placed at fixed
// offsets of the new record, or a FINDREP. Holds the sequence numbers' state, so one
// ItemList serves one stream of records, given in order.
#ifndef FIXREC_BATCH_REFORMAT_ITEM_LIST_H
#define FIXREC_BATCH_REFORMAT_ITEM_LIST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/job_statements.h"
#include "batch/reformat/date_conversion.h"
#include "batch/reformat/numeric_edit.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

class ItemList {
 public:
  // Compiles the reformat for records of inputLength bytes; throws StatementError at the
  // item at fault (a field past the end of `recordName`, a column before the end of the
  // item before it in a BUILD, a numeric field of a length its format cannot hold, a new
  // record longer than the sort library's limit or empty, a CHANGE constant that no longer
  // fits its field in the records' character set). Blanks, edited numbers and numbers
  // written as text are in `text`, which must outlive the list.
  ItemList(const Reformat& reformat, size_t inputLength, const char* recordName,
           const TextEncoding& text);

  size_t inputLength() const { return inputLength_; }
  size_t outputLength() const { return outputLength_; }

  // Writes the new record (outputLength() bytes) for `record` (inputLength() bytes) into
  // dest, which must not overlap it, or be it when InPlace(). Throws BadFieldError.
  void Apply(const uint8_t* record, uint8_t* dest) const;

  // True for an OVERLAY whose items read no byte that an item before them writes, so that
  // it may be applied to the record where it stands (which must hold outputLength() bytes).
  bool InPlace() const { return inPlace_; }

  // True when the list numbers records (SEQNUM), and when every such number follows from
  // the record's place in its stream alone (no RESTART=).
  bool HasSequence() const;
  bool SequenceByIndex() const;
  // Makes the next record the one at `index` (from 0) of the stream: its sequence numbers
  // become START + index x INCR. Only for SequenceByIndex().
  void SetRecordIndex(uint64_t index) const;

  // Adds the ranges of the record the item reads, as (position, length).
  static void Reads(const BuildItem& item, std::vector<std::pair<size_t, size_t>>& ranges);

 private:
  struct Op {
    BuildItem::Kind kind;
    size_t offset;  // in the new record
    size_t length;  // bytes written there
    size_t source;  // Copy, Translate: position in the record; Constant: in constants_
    size_t index;   // Numeric, Seqnum, Change: into items_ and masks_; Translate: tables_;
                    // Date: dates_
  };
  struct Sequence {
    Int128 next = 0;
    bool started = false;
    std::string restartKey;
  };

  void Compile(const BuildItem& item, const char* recordName, size_t& offset);
  void CompileNumeric(const BuildItem& item, const char* recordName, Op& op);
  void WriteNumeric(const Op& op, const uint8_t* record, uint8_t* dest) const;
  void WriteSeqnum(const Op& op, const uint8_t* record, uint8_t* dest) const;
  void WriteChange(const Op& op, const uint8_t* record, uint8_t* dest) const;
  void FindAndReplace(const uint8_t* record, uint8_t* dest) const;
  Int128 Evaluate(const Arithmetic& value, const uint8_t* record) const;
  Reformat::Kind kind_;
  const TextEncoding* text_;
  size_t inputLength_;
  size_t outputLength_ = 0;
  std::vector<Op> ops_;
  std::string constants_;
  std::vector<BuildItem> items_;                  // Numeric, Seqnum, Change: the item as written
  std::vector<EditMask> masks_;                   // Numeric: one per item (unused for TO=)
  std::vector<std::array<uint8_t, 256>> tables_;  // Translate: byte to byte
  std::vector<DateConverter> dates_;              // Date: one per item
  mutable std::vector<Sequence> sequences_;       // Seqnum: one per item
  FindReplace findReplace_;
  bool inPlace_ = false;
  mutable std::string scratch_;      // FINDREP's new record before it is cut to length
  mutable std::string editScratch_;  // an edited value before LENGTH= places it
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REFORMAT_ITEM_LIST_H
