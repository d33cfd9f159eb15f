// What the records of a report's scope (the report, a page, a section; an IFTRAIL's kept
// records) add up to, and how a statistic's value reaches the line that shows it.
#ifndef FIXREC_BATCH_REPORT_REPORT_STATISTICS_H
#define FIXREC_BATCH_REPORT_REPORT_STATISTICS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/field_value.h"
#include "batch/job_statements.h"

namespace fixrec::batch {

// What a scope keeps for the values shown of it: totals for TOT and AVG, the least and
// greatest for MIN and MAX (the count always).
struct StatisticNeeds {
  bool totals = false;
  bool extremes = false;
  void Note(const ReportValue& value);
};

struct StatisticScope {
  uint64_t count = 0;
  std::vector<Int128> total, minimum, maximum;  // one per field

  void Reset(size_t fields);
  // Adds a record's field values, as far as `needs` says (inline: once a record for each
  // scope).
  void Add(const std::vector<Int128>& values, const StatisticNeeds& needs) {
    if (needs.totals) {
      for (size_t i = 0; i < values.size(); ++i) total[i] += values[i];
    }
    if (needs.extremes) {
      for (size_t i = 0; i < values.size(); ++i) {
        minimum[i] = std::min(minimum[i], values[i]);
        maximum[i] = std::max(maximum[i], values[i]);
      }
    }
    ++count;
  }
  // The count, total, least, greatest or average (its fraction dropped) of the scope; 0
  // for an empty scope. Not for ReportValue::Kind::Page.
  Int128 Value(const ReportValue& value) const;
};

// Reads the fields of the record into values (one per field). Throws BadFieldError for a
// field that holds no valid number of its format.
void ReadStatisticFields(const std::vector<FieldRef>& fields, const uint8_t* record,
                         std::vector<Int128>& values);

// Writes the value as the zoned digits (value.digits of them) that the line's build reads
// back. Throws BadFieldError when it has more digits.
void WriteValueDigits(const ReportValue& value, Int128 shown, uint8_t* dest);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REPORT_REPORT_STATISTICS_H
