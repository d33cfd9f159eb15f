// An OUTFIL's report as parsed: its header and trailer lines, the page length, the
// sections and the carriage control (see report_layout.h for how the lines are checked and
// report_writer.h for how they are written).
#ifndef FIXREC_BATCH_REPORT_REPORT_STATEMENTS_H
#define FIXREC_BATCH_REPORT_REPORT_STATEMENTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "batch/control_text.h"

namespace fixrec::batch {

struct BuildItem;
struct FieldRef;

// A value a report line shows that no record holds: the page number, or a statistic of the
// records of the line's scope (the report for TRAILER1, the page for TRAILER2, the section
// for TRAILER3; the report so far for the running SUB... forms).
struct ReportValue {
  enum class Kind { Page, Count, Total, Minimum, Maximum, Average };
  Kind kind = Kind::Page;
  bool running = false;  // SUBCOUNT, SUBTOT, SUBMIN, SUBMAX, SUBAVG
  size_t field = 0;      // Total..Average: index into ReportStatement::fields
  size_t digits = 6;     // the value's digits before it is edited
};

// One line of a header or trailer: its items as a BUILD makes them (constants, columns,
// fields of the record), the values among them standing as numeric items whose field the
// layout places; `values` pairs an item's index with what it shows.
struct ReportLine {
  std::vector<BuildItem> items;
  std::vector<std::pair<size_t, ReportValue>> values;
  TextPlace place;
};
using ReportLines = std::vector<ReportLine>;

// One field of SECTIONS=(p,l[,SKIP=P|nL][,HEADER3=(...)][,TRAILER3=(...)],...): a new
// section of the field starts where its bytes change, or where a more major field's do.
struct ReportSection {
  size_t position = 0;  // from 0
  size_t length = 0;
  enum class Skip { None, Page, Lines };
  Skip skip = Skip::None;
  uint64_t skipLines = 0;  // Skip::Lines
  std::optional<ReportLines> header;
  std::optional<ReportLines> trailer;
  TextPlace place;
};

struct ReportStatement {
  std::array<std::optional<ReportLines>, 2> headers;   // HEADER1, HEADER2
  std::array<std::optional<ReportLines>, 2> trailers;  // TRAILER1, TRAILER2
  // SECTIONS=, its fields major to minor.
  std::vector<ReportSection> sections;
  std::optional<uint64_t> lines;  // LINES=n; absent: 60
  bool unlimitedPage = false;     // LINES=ANSI: pages never break by their length
  bool noDetail = false;          // NODETAIL: the data lines are not written
  bool removeControl = false;     // REMOVECC: no carriage-control byte
  bool blankHeader1 = false;      // BLKCCH1
  bool blankHeader2 = false;      // BLKCCH2
  bool blankTrailer1 = false;     // BLKCCT1
  std::vector<FieldRef> fields;   // the fields the statistics read, each once
  TextPlace place;
};

// The page length without LINES=.
inline constexpr uint64_t DefaultPageLines = 60;

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REPORT_REPORT_STATEMENTS_H
