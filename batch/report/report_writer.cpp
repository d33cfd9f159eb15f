/*
 * Turns a stream of records into report lines, page by page and section by section. Data takes
 * each record in turn, and one call of Finish after the last writes the closing trailers. Lines
 * inside pages go through Body, which opens a page when a line needs one and closes it when it is
 * full; the report header and trailer bypass it and are emitted directly. Headers are rendered
 * from current_ and trailers from last_, so the order in which Data sets these two decides which
 * record a page header or trailer shows.
 */
#include "batch/report/report_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "batch/reformat/item_list.h"

namespace fixrec::batch {
// blank_ takes the larger of the two lengths because it stands in both for a record, when a header
// has none to show, and for a whole blank line.
ReportWriter::ReportWriter(const ReportLayout& layout, std::vector<filesort::RecordWriter*> outputs)
    : layout_(layout),
      outputs_(std::move(outputs)),
      work_(layout.workLength()),
      columns_(layout.lineLength()),
      last_(layout.recordLength(), layout.text().blank()),
      blank_(std::max(layout.recordLength(), layout.lineLength()), layout.text().blank()),
      values_(layout.statement().fields.size()),
      sections_(layout.statement().sections.size()),
      sectionNeeds_(layout.statement().sections.size()) {
  const size_t fields = values_.size();
  report_.Reset(fields);
  pageScope_.Reset(fields);
  for (Scope& section : sections_) section.Reset(fields);
  current_ = blank_.data();
  // '1' and blank in the records' character set.
  newPage_ = '1';
  blankControl_ = ' ';
  layout_.text().FromAscii(&newPage_, 1);
  layout_.text().FromAscii(&blankControl_, 1);
  // Only what some line shows is kept up to date; the running values are the report's.
  const auto uses = [&](Which which, StatisticNeeds& scope, size_t level = 0) {
    // A running value shown in a section's or page's trailer raises the needs of the report's
    // scope, since ValueOf reads it from there.
    for (const ReportLayout::Line& line : layout_.part(which, level)) {
      for (const auto& [offset, value] : line.values) {
        if (value.kind != ReportValue::Kind::Page)
          (value.running ? reportNeeds_ : scope).Note(value);
      }
    }
  };
  uses(Which::Trailer1, reportNeeds_);
  uses(Which::Trailer2, pageNeeds_);
  for (size_t level = 0; level < sections_.size(); ++level) {
    uses(Which::Trailer3, sectionNeeds_[level], level);
  }
}

// Data lines of 80 bytes give 81, or 80 with REMOVECC.
size_t ReportWriter::lineBytes() const {
  return layout_.lineLength() + (layout_.statement().removeControl ? 0 : 1);
}

void ReportWriter::Emit(char control, const uint8_t* content) {
  // Straight into each output's buffer: its carriage control, then its columns.
  const bool withControl = !layout_.statement().removeControl;
  const uint8_t byte = control == '1' ? newPage_ : blankControl_;
  for (filesort::RecordWriter* output : outputs_) {
    if (withControl) output->Put(&byte, 1);
    output->Put(content, layout_.lineLength());
  }
}

// If two sections hold 3 and 2 records, the second one's trailer shows 2 for COUNT and 5 for
// SUBCOUNT.
Int128 ReportWriter::ValueOf(const ReportValue& value, const Scope& scope) const {
  if (value.kind == ReportValue::Kind::Page) return static_cast<Int128>(page_);
  return (value.running ? report_ : scope).Value(value);
}

void ReportWriter::Render(const ReportLayout::Line& line, const uint8_t* record,
                          const Scope& scope) {
  const size_t length = layout_.lineLength();
  uint8_t* columns = columns_.data();
  if (!line.build) {
    std::memcpy(columns, blank_.data(), length);
    return;
  }
  // The whole record length is copied, so record must point at that many bytes even when the line
  // reads few of them. The values' digits follow the record in work_ and are filled in before the
  // build reads them.
  std::memcpy(work_.data(), record, layout_.recordLength());
  for (const auto& [offset, value] : line.values) {
    WriteValueDigits(value, ValueOf(value, scope), work_.data() + offset);
  }
  line.build->Apply(work_.data(), columns);
  const size_t built = line.build->outputLength();
  // The layout refuses lines longer than lineLength, which keeps this unsigned difference from
  // wrapping. A 30-byte line among 80-byte data lines gets 50 blanks.
  std::memcpy(columns + built, blank_.data(), length - built);
}

// Runs its body once, from the first Data or, without records, from Finish. The header shows the
// record in current_, so Data sets that first. page_ stays 0, which leaves number 1 to the first
// page opened after it.
void ReportWriter::Start() {
  if (started_) return;
  started_ = true;
  const ReportLayout::Part& header = layout_.part(Which::Header1);
  const bool blank = layout_.statement().blankHeader1;
  for (size_t i = 0; i < header.size(); ++i) {
    Render(header[i], current_, report_);
    Emit(i == 0 && !blank ? '1' : ' ', columns());
  }
}

// Does nothing while a page is open, so callers may ask freely. The number goes up before the
// header is rendered, so PAGE shows the new page. The page's scope is reset here and not at
// closing, because TRAILER2 still has to read it. Without a HEADER2, firstOnPage_ stays set and
// the first line written to the page carries the '1'.
void ReportWriter::OpenPage() {
  if (pageOpen_) return;
  pageOpen_ = true;
  anyPage_ = true;
  ++page_;
  pageLines_ = 0;
  pageScope_.Reset(values_.size());
  firstOnPage_ = true;
  const ReportLayout::Part& header = layout_.part(Which::Header2);
  for (const ReportLayout::Line& line : header) {
    Render(line, current_, pageScope_);
    const bool blank = page_ == 1 && layout_.statement().blankHeader2;
    Emit(firstOnPage_ && !blank ? '1' : ' ', columns());
    firstOnPage_ = false;
  }
}

// firstOnPage_ is still set here when the page got neither header nor body lines, as in a report
// without records that has only TRAILER2; the trailer then starts the page.
void ReportWriter::ClosePage() {
  if (!pageOpen_) return;
  pageOpen_ = false;
  for (const ReportLayout::Line& line : layout_.part(Which::Trailer2)) {
    Render(line, last_.data(), pageScope_);
    Emit(firstOnPage_ ? '1' : ' ', columns());
    firstOnPage_ = false;
  }
}

void ReportWriter::Body(const uint8_t* content) {
  OpenPage();
  Emit(firstOnPage_ ? '1' : ' ', content);
  firstOnPage_ = false;
  ++pageLines_;
  const uint64_t limit = layout_.pageBodyLines();
  // The page closes as soon as it is full, but the next one opens only with its first line, so a
  // report that ends on a full page gets no empty page after it. With LINES=60, three HEADER2
  // lines and two TRAILER2 lines, the 55th body line closes it.
  if (limit != 0 && pageLines_ == limit) ClosePage();
}

void ReportWriter::BodyPart(Which which, size_t level, const uint8_t* record, const Scope& scope) {
  for (const ReportLayout::Line& line : layout_.part(which, level)) {
    // Opening must come before Render: the page header is built in the same columns_ buffer and
    // would overwrite this line, and a PAGE value in the line would show the previous page's
    // number.
    OpenPage();  // the page header shows the record of the page's first line
    Render(line, record, scope);
    Body(columns());
  }
}

void ReportWriter::EndSections(size_t level, bool last) {
  current_ = last_.data();
  // Counts down without going below zero: with three fields and level 1 it visits 2, then 1. A
  // minor field's skip takes effect before the next more major trailer is written.
  for (size_t inner = sections_.size(); inner-- > level;) {
    BodyPart(Which::Trailer3, inner, last_.data(), sections_[inner]);
    sections_[inner].Reset(values_.size());
    if (last) continue;
    const ReportSection& section = layout_.statement().sections[inner];
    if (section.skip == ReportSection::Skip::Page) {
      // Closing is enough, as the next body line opens the new page; if the page is already
      // closed, nothing happens.
      ClosePage();
    } else if (section.skip == ReportSection::Skip::Lines) {
      // Blank lines after the section's trailer; none at the top of a page.
      for (uint64_t i = 0; i < section.skipLines && pageOpen_; ++i) Body(blank_.data());
    }
  }
}

void ReportWriter::Data(const uint8_t* record, const uint8_t* line) {
  const ReportStatement& report = layout_.statement();
  current_ = record;
  Start();
  // The values are read before any section is ended, so a bad field throws before trailers are
  // written. They are added only further down, which keeps this record out of the totals of the
  // sections it breaks.
  ReadStatisticFields(report.fields, record, values_);
  // The most major field that changed breaks its section and every more minor one.
  size_t broken = 0;
  if (anyRecord_) {
    const std::vector<ReportSection>& sections = report.sections;
    // With fields region and branch, a new branch in the same region stops at 1 and breaks only
    // the branch; a new region stops at 0 and breaks both. If nothing changed, broken equals the
    // number of fields and no header follows. The first record leaves it at 0, so every section
    // gets its header.
    while (broken < sections.size() &&
           std::memcmp(record + sections[broken].position, last_.data() + sections[broken].position,
                       sections[broken].length) == 0) {
      ++broken;
    }
    if (broken < sections.size()) EndSections(broken, false);
  }
  current_ = record;
  for (size_t level = broken; level < sections_.size(); ++level) {
    BodyPart(Which::Header3, level, record, sections_[level]);
  }
  if (!report.noDetail) OpenPage();  // the record counts on the page its line stands on
  // OpenPage resets the page's scope, so adding the record before it would lose the record from
  // the page's statistics.
  report_.Add(values_, reportNeeds_);
  // A page counts the records whose lines it shows.
  if (!report.noDetail) pageScope_.Add(values_, pageNeeds_);
  for (size_t level = 0; level < sections_.size(); ++level) {
    sections_[level].Add(values_, sectionNeeds_[level]);
  }
  // Must follow the section headers, whose lines may close a page that ends with the previous
  // record, and precede Body, which may close the page on this record's own line.
  std::memcpy(last_.data(), record, layout_.readLength());  // the rest is never read
  anyRecord_ = true;
  if (!report.noDetail) Body(line);
  current_ = blank_.data();  // `record` is the caller's only while it is taken
}

void ReportWriter::Finish() {
  Start();
  current_ = blank_.data();  // a page opened now shows no record
  if (anyRecord_ && !sections_.empty()) EndSections(0, true);
  const bool pageParts =
      !layout_.part(Which::Header2).empty() || !layout_.part(Which::Trailer2).empty();
  // anyPage_ and not pageOpen_ is tested, so a last page that has just filled up does not bring on
  // another.
  if (!anyPage_ && pageParts) OpenPage();
  ClosePage();
  const ReportLayout::Part& trailer = layout_.part(Which::Trailer1);
  const bool blank = layout_.statement().blankTrailer1;
  for (size_t i = 0; i < trailer.size(); ++i) {
    Render(trailer[i], last_.data(), report_);
    Emit(i == 0 && !blank ? '1' : ' ', columns());
  }
}

}  // namespace fixrec::batch
