// Writes one OUTFIL's report: the data lines it is given, with the report header before
// them, each page's header and trailer around the page's lines, each section's header and
// trailer around its records, and the report trailer after them.
//
// Carriage control (without REMOVECC): byte 1 of every line is '1' where a page starts,
// blank otherwise; the line's columns follow. The report header (HEADER1) stands on a page
// of its own, which is not numbered; every page after it starts with its header (HEADER2);
// a page holds the page length (LINES=, 60 by default) less the lines of the page header
// and trailer, and the page trailer (TRAILER2) follows the page's last line; the report
// trailer (TRAILER1) starts a page of its own. BLKCCH1, BLKCCH2 and BLKCCT1 blank the '1'
// of the report header, of the first page header and of the report trailer.
#ifndef FIXREC_BATCH_REPORT_REPORT_WRITER_H
#define FIXREC_BATCH_REPORT_REPORT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/field_value.h"
#include "batch/report/report_layout.h"
#include "batch/report/report_statistics.h"
#include "filesort/byte_sink.h"

namespace fixrec::batch {

class ReportWriter {
 public:
  // Writes every line (lineBytes()) to each of `outputs`, in order. `layout` and the
  // outputs must outlive the writer.
  ReportWriter(const ReportLayout& layout, std::vector<filesort::RecordWriter*> outputs);

  // The bytes of each line written: the data lines' length, and the carriage control.
  size_t lineBytes() const;

  // Takes one record the OUTFIL writes: `record` as it received it (the layout's record
  // length: fields, sections and statistics read it) and `line`, the data line (the
  // layout's line length). Throws BadFieldError for a statistic's field that holds no
  // valid number, or a value that does not fit where it is shown.
  void Data(const uint8_t* record, const uint8_t* line);

  // Writes what follows the last record (the last section's and page's trailers, the
  // report trailer); a report without records still gets its headers and trailers.
  void Finish();

 private:
  using Scope = StatisticScope;
  using Which = ReportLayout::Which;

  void Start();
  void OpenPage();
  void ClosePage();
  void Body(const uint8_t* content);
  void BodyPart(Which which, size_t level, const uint8_t* record, const Scope& scope);
  // Ends the open sections of the fields from `level` to the most minor: their trailers,
  // innermost first, each followed by its field's SKIP= unless it is the report's last.
  void EndSections(size_t level, bool last);
  // Builds the line for the record into columns() (the layout's line length).
  void Render(const ReportLayout::Line& line, const uint8_t* record, const Scope& scope);
  Int128 ValueOf(const ReportValue& value, const Scope& scope) const;
  // Writes a line of the given carriage control ('1' or blank) and columns (columns() or
  // any other lineLength() bytes).
  void Emit(char control, const uint8_t* content);
  // The columns of the line being built.
  uint8_t* columns() { return columns_.data(); }

  const ReportLayout& layout_;
  std::vector<filesort::RecordWriter*> outputs_;
  std::vector<uint8_t> work_;     // the record, then every value's digits
  std::vector<uint8_t> columns_;  // the columns of a line being built
  uint8_t newPage_ = 0;           // '1' in the records' character set
  uint8_t blankControl_ = 0;      // a blank in it
  std::vector<uint8_t> last_;     // what the lines read of the last record (blanks before it)
  std::vector<uint8_t> blank_;    // a record or line of blanks
  std::vector<Int128> values_;    // the statistics' fields of the record taken
  Scope report_, pageScope_;
  std::vector<Scope> sections_;       // one per section field, major to minor
  const uint8_t* current_ = nullptr;  // the record the next page header shows
  bool started_ = false;
  bool pageOpen_ = false;
  bool firstOnPage_ = false;
  bool anyPage_ = false;
  bool anyRecord_ = false;
  StatisticNeeds reportNeeds_, pageNeeds_;
  std::vector<StatisticNeeds> sectionNeeds_;
  uint64_t page_ = 0;
  uint64_t pageLines_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REPORT_REPORT_WRITER_H
