// The options of the terminal mode, "fixrec-demo report [options]".
#ifndef FIXREC_APP_CLI_REPORT_OPTIONS_H
#define FIXREC_APP_CLI_REPORT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/demo_state.h"
#include "table/table_record.h"

namespace fixrec::cli {

// One sort key: a FieldNumber 1 .. 10 and a direction (0 ascending, 1 descending, as the sort
// key dialog's direction buttons).
struct SortKeyOption {
  FieldNumber field = NoField;
  int32_t direction = 0;
};
inline constexpr int32_t AscendingOption = 0;
inline constexpr int32_t DescendingOption = 1;

struct ReportOptions {
  int32_t records = DefaultRecordCount;          // --records, 1 .. 199999
  int32_t duplicates = DefaultDuplicatePercent;  // --duplicates, 0 .. 100
  // --keys, CHAR(3):asc,SIN(INT):desc
  std::vector<SortKeyOption> keys{{Char3Field, AscendingOption}, {SinIntField, DescendingOption}};
  int32_t tieChoice = 0;                  // --tie: 0 input, 1 reverse, 2 speed
  int32_t cutoff = DefaultPickupCutoff;   // --cutoff, 9 .. 2147483647
  FieldNumber searchField = Char3Field;   // --search-field, CHAR(3)
  int32_t searches = DefaultSearchCount;  // --searches, 1 .. 199999
  int32_t hits = DefaultHitPercent;       // --hits, 0 .. 100
  std::optional<uint32_t> seed;           // --seed; none: the current time
  int64_t maxSeconds = 30;                // --max-seconds: larger estimates are declined
  bool list = false;                      // --list: write the listing files
  bool json = false;                      // --json: one JSON document instead of the table
  bool help = false;                      // --help

  // The sort key dialog's code for keys and tieChoice.
  int32_t SortKeyCode() const;
  // "CHAR(3):asc,SIN(INT):desc" and "input" / "reverse" / "speed", as given.
  std::string KeysText() const;
  std::string TieText() const;
};

// The options, or a one-line error naming the option and what it accepts.
struct ParsedOptions {
  std::optional<ReportOptions> options;
  std::string error;
};
ParsedOptions ParseReportOptions(const std::vector<std::string>& arguments);

// The text of "fixrec-demo report --help".
std::string ReportUsage();

}  // namespace fixrec::cli

#endif  // FIXREC_APP_CLI_REPORT_OPTIONS_H
