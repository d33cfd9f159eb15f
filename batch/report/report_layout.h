// An OUTFIL's report compiled for its records: every header and trailer line made a
// BUILD over the record the OUTFIL receives followed by the values no record holds (the
// page number, the statistics), each written there as zoned digits before the line is
// built; so the lines' constants, columns, fields, edit masks and conversions are those
// of any BUILD.
#ifndef FIXREC_BATCH_REPORT_REPORT_LAYOUT_H
#define FIXREC_BATCH_REPORT_REPORT_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "batch/job_statements.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

class ItemList;

class ReportLayout {
 public:
  struct Line {
    std::shared_ptr<const ItemList> build;  // null: a blank line
    // Where each value of the line stands after the record: (offset, value).
    std::vector<std::pair<size_t, ReportValue>> values;
  };
  using Part = std::vector<Line>;

  // Compiles the report for an OUTFIL that receives records of recordLength bytes and
  // writes data lines of lineLength bytes (after its BUILD). Throws StatementError at the
  // place at fault: a line longer than the data lines, a field past the end of the record,
  // a section field past it, an edit mask or conversion its value does not fit. `text`
  // must outlive the layout.
  ReportLayout(const ReportStatement& report, size_t recordLength, size_t lineLength,
               const TextEncoding& text);
  ~ReportLayout();

  const ReportStatement& statement() const { return report_; }
  const TextEncoding& text() const { return *text_; }
  size_t recordLength() const { return recordLength_; }
  size_t lineLength() const { return lineLength_; }
  // The record followed by every value's digits: what a line's build reads.
  size_t workLength() const { return workLength_; }
  // How many bytes from the record's start its lines and its section read: what the
  // writer keeps of the last record for the trailers that follow it.
  size_t readLength() const { return readLength_; }
  // Data lines a page holds: LINES less HEADER2's and TRAILER2's lines; 0 for LINES=ANSI
  // (no limit).
  uint64_t pageBodyLines() const { return pageBodyLines_; }

  // HEADER1, HEADER2, TRAILER1, TRAILER2, and HEADER3, TRAILER3 of the section field at
  // `level` (0 the most major; below statement().sections.size()); empty when not given.
  enum class Which { Header1, Header2, Trailer1, Trailer2, Header3, Trailer3 };
  const Part& part(Which which, size_t level = 0) const { return parts_[PartIndex(which, level)]; }

 private:
  Part Compile(const ReportLines& lines, const char* what);
  // parts_ holds the four report and page parts, then each section field's two.
  static size_t PartIndex(Which which, size_t level) {
    const auto index = static_cast<size_t>(which);
    return index < 4 ? index : index + 2 * level;
  }

  ReportStatement report_;
  const TextEncoding* text_;
  size_t recordLength_;
  size_t lineLength_;
  size_t workLength_;
  size_t readLength_ = 0;
  uint64_t pageBodyLines_ = 0;
  std::vector<Part> parts_;
};

// Compiles report lines for records of recordLength bytes into lines of at most lineLength
// bytes; their values' digits are placed from workLength on, which grows past them. Throws
// StatementError as ReportLayout does; `what` names the lines in messages.
ReportLayout::Part CompileReportLines(const ReportLines& lines, size_t recordLength,
                                      size_t lineLength, const TextEncoding& text, const char* what,
                                      size_t& workLength);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REPORT_REPORT_LAYOUT_H
