/*
 * Compiles the header and trailer lines of a report into ItemLists. These lists do not read the
 * bare record but a work record: the record's bytes, then a stretch of digits for every report
 * value that a line shows. The constructor checks the fields, compiles the parts one after another
 * while workLength_ grows, then notes how far into the record the lines read and how many lines of
 * a page are left for data. A statement that cannot work is reported through ThrowAt at the place
 * where it was written.
 */
#include "batch/report/report_layout.h"

#include <algorithm>
#include <string>

#include "batch/reformat/item_list.h"

namespace fixrec::batch {
namespace {

constexpr const char* RecordName = "the OUTFIL's record";

void CheckInside(const FieldRef& field, size_t recordLength) {
  // Positions count from 0, so the sum is the number of the field's last byte counted from 1:
  // position 78 and length 4 end at byte 82, past a record of 80.
  if (field.position + field.length > recordLength) {
    ThrowAt(field.place, "this field ends at byte " +
                             std::to_string(field.position + field.length) +
                             ", past the end of the OUTFIL's record (" +
                             std::to_string(recordLength) + " bytes)");
  }
}

void CheckInside(const Arithmetic& value, size_t recordLength) {
  if (value.kind == Arithmetic::Kind::Field) CheckInside(value.field, recordLength);
  // Operands may be expressions themselves, so the check goes down to every field in them.
  for (const Arithmetic& operand : value.operands) CheckInside(operand, recordLength);
}

// Fields of the record a line's items read lie inside it (the build itself would take the
// values after the record for part of it).
void CheckFields(const ReportLine& line, size_t recordLength) {
  for (size_t i = 0; i < line.items.size(); ++i) {
    const BuildItem& item = line.items[i];
    bool value = false;
    // An item listed in line.values shows a report value; its position is filled in later, by
    // CompileReportLines, and says nothing about the record yet.
    for (const auto& [index, shown] : line.values) value |= index == i;
    if (value) continue;
    if (item.kind == BuildItem::Kind::Numeric) CheckInside(item.value, recordLength);
    if (item.kind == BuildItem::Kind::Copy || item.kind == BuildItem::Kind::Translate ||
        item.kind == BuildItem::Kind::Change) {
      CheckInside(FieldRef{item.position, item.length, FieldFormat::Characters, item.place},
                  recordLength);
    }
  }
}

size_t LinesOf(const std::optional<ReportLines>& lines) { return lines ? lines->size() : 0; }

// Grows `length` to the end of every byte of the record the lines read (the whole record
// for an item that reads to its end); the values' items read no record byte.
void NoteReads(const std::optional<ReportLines>& lines, size_t recordLength, size_t& length) {
  if (!lines) return;
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const ReportLine& line : *lines) {
    for (size_t i = 0; i < line.items.size(); ++i) {
      bool value = false;
      for (const auto& [index, shown] : line.values) value |= index == i;
      if (value) continue;
      // Such an item may depend on any byte up to the end, so the whole record counts as read.
      if (line.items[i].toEnd) length = recordLength;
      ItemList::Reads(line.items[i], ranges);
    }
  }
  for (const auto& [position, bytes] : ranges) {
    // The length only grows and stops at the record's end: reads at (0, 10) and (40, 5) raise it
    // to 45.
    length = std::max(length, std::min(recordLength, position + bytes));
  }
}

}  // namespace

// workLength_ starts at the record's length and is raised by each part compiled, so the order of
// the calls below fixes where a part's digits lie. With records of 80 bytes and one value of 8
// digits in HEADER1, those digits take bytes 80 to 87 and the values of HEADER2 begin at 88.
// parts_ has a slot for each of the four report and page parts and two for every section.
ReportLayout::ReportLayout(const ReportStatement& report, size_t recordLength, size_t lineLength,
                           const TextEncoding& text)
    : report_(report),
      text_(&text),
      recordLength_(recordLength),
      lineLength_(lineLength),
      workLength_(recordLength),
      parts_(4 + 2 * report.sections.size()) {
  for (const FieldRef& field : report_.fields) CheckInside(field, recordLength);
  for (const ReportSection& section : report_.sections) {
    CheckInside(FieldRef{section.position, section.length, FieldFormat::Characters, section.place},
                recordLength);
  }
  const auto compile = [&](Which which, const std::optional<ReportLines>& lines, const char* what,
                           size_t level = 0) {
    // A part that the statement leaves out keeps its default, empty slot.
    if (lines) parts_[PartIndex(which, level)] = Compile(*lines, what);
  };
  compile(Which::Header1, report_.headers[0], "HEADER1");
  compile(Which::Header2, report_.headers[1], "HEADER2");
  compile(Which::Trailer1, report_.trailers[0], "TRAILER1");
  compile(Which::Trailer2, report_.trailers[1], "TRAILER2");
  for (size_t level = 0; level < report_.sections.size(); ++level) {
    compile(Which::Header3, report_.sections[level].header, "HEADER3", level);
    compile(Which::Trailer3, report_.sections[level].trailer, "TRAILER3", level);
  }
  NoteReads(report_.headers[0], recordLength, readLength_);
  NoteReads(report_.headers[1], recordLength, readLength_);
  NoteReads(report_.trailers[0], recordLength, readLength_);
  NoteReads(report_.trailers[1], recordLength, readLength_);
  for (const ReportSection& section : report_.sections) {
    // The section's own field counts as read even when none of its lines shows it.
    readLength_ = std::max(readLength_, section.position + section.length);
    NoteReads(section.header, recordLength, readLength_);
    NoteReads(section.trailer, recordLength, readLength_);
  }
  if (!report_.unlimitedPage) {
    const uint64_t lines = report_.lines.value_or(DefaultPageLines);
    // Only HEADER2 and TRAILER2 are taken off the page here; section headers and trailers are not.
    // 60 lines with a HEADER2 of 3 and a TRAILER2 of 2 leave 55.
    const uint64_t taken = LinesOf(report_.headers[1]) + LinesOf(report_.trailers[1]);
    // Equality is refused too, so pageBodyLines_ is at least 1 when it is set below.
    if (lines <= taken) {
      ThrowAt(report_.place, "a page of " + std::to_string(lines) +
                                 " lines leaves no line for data: HEADER2 and TRAILER2 take " +
                                 std::to_string(taken) + "; give a larger LINES=");
    }
    pageBodyLines_ = lines - taken;
  }
}

ReportLayout::~ReportLayout() = default;

ReportLayout::Part ReportLayout::Compile(const ReportLines& lines, const char* what) {
  // workLength_ is passed by reference and comes back raised by the digits of this part.
  return CompileReportLines(lines, recordLength_, lineLength_, *text_, what, workLength_);
}

// On entry workLength is the first free byte of the work record, on return the end of this part's
// digits. A work record given to the lines must reach at least that far.
ReportLayout::Part CompileReportLines(const ReportLines& lines, size_t recordLength,
                                      size_t lineLength, const TextEncoding& text, const char* what,
                                      size_t& workLength) {
  // Every line's values get their own digits after the record and the lines before.
  size_t next = workLength;
  // All digits are added up before any line is compiled, so that every ItemList of the part is
  // built for the same input length; `next` keeps the start and walks through the stretch below.
  for (const ReportLine& line : lines) {
    for (const auto& [index, value] : line.values) workLength += value.digits;
  }
  ReportLayout::Part part;
  for (size_t n = 0; n < lines.size(); ++n) {
    const ReportLine& line = lines[n];
    CheckFields(line, recordLength);
    ReportLayout::Line compiled;
    // A line without items keeps no build, since ItemList throws for an empty new record.
    if (line.items.empty()) {
      part.push_back(std::move(compiled));
      continue;
    }
    Reformat reformat;
    reformat.kind = Reformat::Kind::Build;
    reformat.items = line.items;
    reformat.place = line.place;
    // The position is set in the reformat's own copy of the items, so the statement stays as it
    // was. The same offset goes into compiled.values, which tells where the value's digits must be
    // put before the line is built.
    for (const auto& [index, value] : line.values) {
      reformat.items[index].value.field.position = next;
      compiled.values.emplace_back(next, value);
      next += value.digits;
    }
    auto build = std::make_shared<ItemList>(reformat, workLength, RecordName, text);
    // A shorter line is accepted as it is; only one longer than lineLength is an error.
    if (build->outputLength() > lineLength) {
      ThrowAt(line.place, "line " + std::to_string(n + 1) + " of " + what + " is " +
                              std::to_string(build->outputLength()) +
                              " bytes long, past the report's lines of " +
                              std::to_string(lineLength) +
                              " bytes (the OUTFIL's records); shorten it or lengthen the records");
    }
    compiled.build = std::move(build);
    part.push_back(std::move(compiled));
  }
  return part;
}

}  // namespace fixrec::batch
