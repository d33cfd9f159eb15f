// The terminal mode's run: both demo windows played through a console port, and the report
// of what they measured.
#ifndef FIXREC_APP_CLI_REPORT_H
#define FIXREC_APP_CLI_REPORT_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/report_options.h"

namespace fixrec::cli {

struct SortLine {
  std::string algorithm;
  std::optional<int64_t> estimateSeconds;  // none when the run did not get to its estimate
  double estimateMilliseconds = 0;         // the estimate before its rounding to seconds
  bool ran = false;
  bool skipped = false;       // not run because the estimate was above --max-seconds
  uint64_t milliseconds = 0;  // valid when ran
  int32_t status = 0;         // the library's SortStatus, valid when ran
  std::optional<bool> inOrder;
  std::optional<bool> markOk;
};

struct ComparisonLine {
  std::string first;
  std::string second;
  std::optional<bool> equal;  // none when one of the two results does not exist
};

struct SearchLine {
  std::string method;
  std::optional<int64_t> estimateSeconds;  // none when the run did not get to its estimate
  double estimateMilliseconds = 0;         // the estimate (of the search time) before rounding
  bool ran = false;
  bool skipped = false;                    // not run because the estimate was above the limit
  bool registrationFailed = false;         // the index could not be built
  std::optional<uint64_t> registrationMs;  // hash methods only
  uint64_t searchMs = 0;
  uint64_t totalMs = 0;
  int32_t matches = 0;
};

struct ListingLine {
  std::string file;
  bool written = false;
};

struct Report {
  std::vector<SortLine> sorts;
  std::vector<ComparisonLine> comparisons;
  std::vector<SearchLine> searches;
  std::vector<ListingLine> listings;  // with --list only
};

// True when a run failed (the library reported an error, a result is out of order, the mark
// was lost, a run that was not skipped did not happen) or a listing was not written.
bool HasFailure(const Report& report);

// Plays the sort window, then the search window, as the options say. Messages of the runs go
// to errors. seed is the random source's seed and RandomSeed.
Report PlayWindows(const ReportOptions& options, uint32_t seed, std::ostream& errors);

// The report as a readable table, or as one JSON document.
void PrintReportTable(const ReportOptions& options, uint32_t seed, const Report& report,
                      std::ostream& out);
void PrintReportJson(const ReportOptions& options, uint32_t seed, const Report& report,
                     std::ostream& out);

// Flushes out and returns status, or, when out could not be written (a full disk, a closed
// pipe), says "PROGRAM: cannot write standard output: REASON" on errors and returns 1.
int EndWithOutputFlushed(std::ostream& out, std::ostream& errors, const char* program, int status);

// "fixrec-demo report ARGS": parses the options, plays both windows and prints the report.
// Returns the exit status: 0 when everything succeeded (runs skipped by --max-seconds
// included), 1 when HasFailure (the report is printed all the same) or the report or help
// could not be written to out, 2 after a one-line error on errors for a bad option.
int RunReportCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& errors);

}  // namespace fixrec::cli

#endif  // FIXREC_APP_CLI_REPORT_H
