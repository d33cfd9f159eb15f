// IFTRAIL of an OUTFIL, compiled (TrailerLayout) and counted over a run (TrailerCounter):
// the trailer record's fields that TRLUPD names, each a statistic of the records the
// OUTFIL wrote, edited as a report line edits it and written at its column.
#ifndef FIXREC_BATCH_REPORT_TRAILER_UPDATE_H
#define FIXREC_BATCH_REPORT_TRAILER_UPDATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/job_statements.h"
#include "batch/record_condition.h"
#include "batch/report/report_layout.h"
#include "batch/report/report_statistics.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

class TrailerLayout {
 public:
  // For an OUTFIL that receives records of recordLength bytes and writes records of
  // writtenLength bytes (after its BUILD). Throws StatementError: a BUILD that changes the
  // length (the header and trailer are written as they are), a TRLID or statistic field
  // past the record, an updated field that ends past the record. `text` must outlive it.
  TrailerLayout(const TrailerUpdate& update, size_t recordLength, size_t writtenLength,
                const TextEncoding& text);

  bool header() const { return header_; }
  // True when the record is the trailer (TRLID). Throws BadFieldError.
  bool IsTrailer(const uint8_t* record) const { return trailer_.Matches(record); }

 private:
  friend class TrailerCounter;
  struct Field {
    size_t column = 0;  // where the edited value goes, from 0
    ReportLayout::Line line;
  };
  bool header_;
  RecordCondition trailer_;
  std::vector<FieldRef> fields_;
  std::vector<Field> updates_;
  size_t recordLength_;
  size_t workLength_;
  StatisticNeeds needs_;
};

class TrailerCounter {
 public:
  explicit TrailerCounter(const TrailerLayout& layout);  // must outlive it
  // Counts a record the OUTFIL wrote. Throws BadFieldError for a field with no number.
  void Count(const uint8_t* record);
  // Writes the updated fields into `trailer` (the record length). Throws BadFieldError for
  // a value that does not fit its field.
  void Update(uint8_t* trailer);

 private:
  const TrailerLayout& layout_;
  StatisticScope kept_;
  std::vector<Int128> values_;
  std::vector<uint8_t> work_;
  std::vector<uint8_t> edited_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REPORT_TRAILER_UPDATE_H
