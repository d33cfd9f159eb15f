/*
 * Gathers what a scope's records add up to and turns the results into digits that a line can show.
 * A scope is first reset to the number of statistic fields, then takes each record's field values
 * as one vector, and is asked for a value when a line needs it. A field's place in that vector is
 * also the index by which a ReportValue finds its total or extreme.
 */
#include "batch/report/report_statistics.h"

#include <algorithm>
#include <optional>
#include <string>

#include "batch/record_condition.h"
#include "batch/reformat/numeric_edit.h"

namespace fixrec::batch {
namespace {

const char* ValueName(const ReportValue& value) {
  switch (value.kind) {
    case ReportValue::Kind::Page:
      return "PAGE";
    case ReportValue::Kind::Count:
      return "COUNT";
    case ReportValue::Kind::Total:
      return "TOT";
    case ReportValue::Kind::Minimum:
      return "MIN";
    case ReportValue::Kind::Maximum:
      return "MAX";
    default:
      return "AVG";
  }
}

}  // namespace

void StatisticScope::Reset(size_t fields) {
  count = 0;
  total.assign(fields, 0);
  // Every value is at most the largest and at least the least, so the first one taken
  // replaces both; Value shows 0 for an empty scope.
  const auto largest = static_cast<Int128>(~UInt128(0) >> 1);
  minimum.assign(fields, largest);
  maximum.assign(fields, -largest - 1);
}

// The flags are only ever switched on, so one object gathers the needs of many lines. An average
// asks for totals because Value divides the total by the count.
void StatisticNeeds::Note(const ReportValue& value) {
  totals |= value.kind == ReportValue::Kind::Total || value.kind == ReportValue::Kind::Average;
  extremes |= value.kind == ReportValue::Kind::Minimum || value.kind == ReportValue::Kind::Maximum;
}

Int128 StatisticScope::Value(const ReportValue& value) const {
  switch (value.kind) {
    case ReportValue::Kind::Count:
      return static_cast<Int128>(count);
    case ReportValue::Kind::Total:
      return total[value.field];
    case ReportValue::Kind::Minimum:
      return count == 0 ? 0 : minimum[value.field];
    case ReportValue::Kind::Maximum:
      return count == 0 ? 0 : maximum[value.field];
    case ReportValue::Kind::Average:
      // The division truncates toward zero: a total of -7 over 2 records gives -3.
      return count == 0 ? 0 : total[value.field] / static_cast<Int128>(count);
    default:
      return 0;
  }
}

// values must already have a slot for each field. A throw can leave it partly overwritten, so
// callers add it to their scopes after this returns.
void ReadStatisticFields(const std::vector<FieldRef>& fields, const uint8_t* record,
                         std::vector<Int128>& values) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldRef& field = fields[i];
    const std::optional<Int128> value =
        ReadInteger(field.format, record + field.position, field.length);
    if (!value) {
      throw BadFieldError("the field " + std::to_string(field.position + 1) + "," +
                          std::to_string(field.length) + " of a statistic holds no valid " +
                          std::string(FieldFormatName(field.format)) + " number");
    }
    values[i] = *value;
  }
}

// With 6 digits, 999999 fits and 1000000 throws.
void WriteValueDigits(const ReportValue& value, Int128 shown, uint8_t* dest) {
  if (!WriteConverted(FieldFormat::Zoned, shown, dest, value.digits)) {
    throw BadFieldError(std::string(ValueName(value)) + " has more than " +
                        std::to_string(value.digits) + " digits");
  }
}

}  // namespace fixrec::batch
