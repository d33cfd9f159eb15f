/*
 * Puts statistics of the counted records into fields of an existing trailer record. TrailerLayout
 * checks the update once and compiles each field into a small build of its own with a target
 * column. TrailerCounter then adds up records through Count, and Update edits the results and lays
 * them over the trailer in place, leaving its other bytes alone.
 */
#include "batch/report/trailer_update.h"

#include <cstring>
#include <string>

#include "batch/reformat/item_list.h"

namespace fixrec::batch {

// workLength_ starts at the record length and grows as the lines are compiled, so the digits of
// each value get their own place after the record.
TrailerLayout::TrailerLayout(const TrailerUpdate& update, size_t recordLength, size_t writtenLength,
                             const TextEncoding& text)
    : header_(update.header),
      trailer_(update.trailer, recordLength, "the OUTFIL's record", text),
      fields_(update.fields),
      recordLength_(recordLength),
      workLength_(recordLength) {
  if (writtenLength != recordLength) {
    ThrowAt(update.place,
            "IFTRAIL writes the header and trailer records as they are: the "
            "OUTFIL's BUILD must keep their length of " +
                std::to_string(recordLength) + " bytes (it makes " + std::to_string(writtenLength) +
                ")");
  }
  for (const FieldRef& field : fields_) {
    if (field.position + field.length > recordLength) {
      ThrowAt(field.place, "this field ends past the end of the OUTFIL's record (" +
                               std::to_string(recordLength) + " bytes)");
    }
  }
  // Each update is a column item followed by its value: a line of its own.
  const ReportLine& line = update.updates;
  ReportLines lines;
  std::vector<size_t> columns;
  for (const auto& [index, value] : line.values) {
    ReportLine one;
    one.place = line.items[index].place;
    one.items.push_back(line.items[index]);
    // The value's item is now alone in its line, so its index becomes 0 whatever it was in the
    // statement.
    one.values.emplace_back(0, value);
    lines.push_back(std::move(one));
    // Relies on a column item standing directly before each value, so index is at least 1.
    columns.push_back(line.items[index - 1].column);
    needs_.Note(value);
  }
  ReportLayout::Part part =
      CompileReportLines(lines, recordLength, recordLength, text, "TRLUPD", workLength_);
  for (size_t i = 0; i < part.size(); ++i) {
    // The compiler saw each value without its column and could check only its own length. In an
    // 80-byte record, 12 bytes at column offset 70 end at 82 and are refused.
    const size_t end = columns[i] + part[i].build->outputLength();
    if (end > recordLength) {
      ThrowAt(lines[i].place, "this field of TRLUPD ends at byte " + std::to_string(end) +
                                  ", past the trailer record of " + std::to_string(recordLength) +
                                  " bytes");
    }
    updates_.push_back({columns[i], std::move(part[i])});
  }
}

// edited_ can hold any single update, since each was compiled with the record length as its limit.
TrailerCounter::TrailerCounter(const TrailerLayout& layout)
    : layout_(layout),
      values_(layout.fields_.size()),
      work_(layout.workLength_),
      edited_(layout.recordLength_) {
  kept_.Reset(values_.size());
}

void TrailerCounter::Count(const uint8_t* record) {
  ReadStatisticFields(layout_.fields_, record, values_);
  kept_.Add(values_, layout_.needs_);
}

// All digits are written before the trailer is touched, so a value that does not fit throws and
// leaves it unchanged. The builds read the copy in work_, so one update never sees another's
// result. The counts are not reset here.
void TrailerCounter::Update(uint8_t* trailer) {
  std::memcpy(work_.data(), trailer, layout_.recordLength_);
  for (const TrailerLayout::Field& field : layout_.updates_) {
    for (const auto& [offset, value] : field.line.values) {
      WriteValueDigits(value, kept_.Value(value), work_.data() + offset);
    }
  }
  for (const TrailerLayout::Field& field : layout_.updates_) {
    const ItemList& build = *field.line.build;
    build.Apply(work_.data(), edited_.data());
    std::memcpy(trailer + field.column, edited_.data(), build.outputLength());
  }
}

}  // namespace fixrec::batch
