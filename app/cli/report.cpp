/*
 * Drives the sort window and then the search window from code, through a port that answers their
 * dialogs, and prints the outcomes as a table or a JSON document. RunReportCommand is the entry:
 * it parses the options, settles the seed, has PlayWindows fill a Report, prints it and derives
 * the exit status. Both windows share one DemoState, one port and one counter. Checks that were
 * not made stay empty optionals in the Report, which the printers show as missing and the failure
 * tests do not count.
 */
#include "app/cli/report.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <utility>

#include "app/cli/console_port.h"
#include "app/core/dialog_rules.h"
#include "app/core/library_messages.h"
#include "app/core/result_slots.h"
#include "app/core/search_window.h"
#include "app/core/sort_window.h"
#include "table/demo_state.h"

namespace fixrec::cli {
namespace {

// One sort of the window and the slot its result copy goes to. Quick sort and fast quick sort
// share a slot, so the later of them replaces the other's result.
struct SortRun {
  SortRunKind kind;
  ResultSlot slot;
  const char* name;
};
// In the order of the window's buttons.
constexpr std::array<SortRun, 4> SortRuns{
    {{SortRunKind::Quick, ResultSlot::Quick, "quick sort"},
     {SortRunKind::FastQuick, ResultSlot::Quick, "fast quick sort"},
     {SortRunKind::Pickup, ResultSlot::Pickup, "pickup sort"},
     {SortRunKind::Bubble, ResultSlot::Bubble, "bubble sort"}}};

// Table first, then keys and cutoff, then the four sorts; comparisons and result listings come
// last because they need the results. Dialogs opened on the way get their answers from port.
void PlaySortWindow(const ReportOptions& options, DemoState& state, ConsolePort& port,
                    CounterSource& counter, const SecondsSource& seconds, Report& report) {
  SortWindow window(state, port, counter, seconds);
  window.Open();
  window.CreateTable();
  window.SetKeys();
  // With the default cutoff the option dialog is not opened, and the window sorts with the cutoff
  // it already has.
  if (options.cutoff != DefaultPickupCutoff) window.SetQuickSortOption();
  if (options.list) {
    window.ListTable();
    // The window sets the state to Listed only once the file was written.
    report.listings.push_back({TableListingFile, state.TableState == ListingState::Listed});
  }

  // Which algorithm made each result copy last.
  std::array<std::string, 3> resultNames;
  // The order check stays inside the loop because the fast quick sort overwrites the slot of the
  // quick sort; after the loop just one of the two results could still be checked.
  for (const SortRun& run : SortRuns) {
    const SortRunReport outcome = window.TimedSortRun(run.kind);
    SortLine line;
    line.algorithm = run.name;
    // An estimate of 0 means the run ended before it had one, and the field then stays empty. A
    // real estimate of a sort is at least 1, as the seconds are truncated and one is added: 0.4 s
    // gives 1.
    if (outcome.estimateSeconds > 0) line.estimateSeconds = outcome.estimateSeconds;
    line.estimateMilliseconds = outcome.estimateMilliseconds;
    line.ran = outcome.ran;
    // ConfirmRun accepts an estimate equal to the limit, so this test is strictly greater: with a
    // limit of 30, an estimate of 30 may run and 31 is skipped. A run that did not happen at or
    // below the limit counts as failed.
    line.skipped = !outcome.ran && outcome.estimateSeconds > options.maxSeconds;
    line.milliseconds = outcome.milliseconds;
    line.status = outcome.status;
    if (outcome.ran) {
      line.markOk = outcome.markOk;
      port.SetMuted(true);
      // Any outcome but InOrder becomes false, which Failed counts as a failure.
      line.inOrder = window.CheckResult(run.slot) == CheckOutcome::InOrder;
      port.SetMuted(false);
      // A run that did not happen leaves the name alone: if quick sort ran and fast quick sort was
      // skipped, their shared slot still says "quick sort".
      resultNames[static_cast<size_t>(run.slot)] = run.name;
    }
    report.sorts.push_back(line);
  }

  // Each pair of slots once, the lower number first: quick with pickup, quick with bubble, pickup
  // with bubble.
  constexpr std::array<std::pair<int32_t, int32_t>, 3> pairs{{{0, 1}, {0, 2}, {1, 2}}};
  for (const auto& [a, b] : pairs) {
    ComparisonLine line;
    line.first = resultNames[static_cast<size_t>(a)];
    line.second = resultNames[static_cast<size_t>(b)];
    if (!line.first.empty() && !line.second.empty()) {
      // The port forgets the choice once a dialog has taken it, so it is set anew for each pair.
      port.SetCompareChoice(PackCompareChoice(a, b));
      port.SetMuted(true);
      line.equal = window.CompareResults() == CompareOutcome::Equal;
      port.SetMuted(false);
    }
    // A slot without a result still needs a name in the report. Slots 1 and 2 sit one place later
    // in SortRuns because two entries share slot 0: slot 1 gives index 2, the pickup sort. This
    // has to follow the comparison, whose test relies on the name being empty.
    if (line.first.empty()) line.first = SortRuns[a == 0 ? 0 : static_cast<size_t>(a) + 1].name;
    // b is 1 or 2 in all three pairs, so slot 0 needs no case here.
    if (line.second.empty()) line.second = SortRuns[static_cast<size_t>(b) + 1].name;
    report.comparisons.push_back(line);
  }

  if (options.list) {
    for (ResultSlot slot : {ResultSlot::Quick, ResultSlot::Pickup, ResultSlot::Bubble}) {
      // A slot without a result gets no line, as a line with written false would make HasFailure
      // report a failure for a sort that was merely skipped.
      if (resultNames[static_cast<size_t>(slot)].empty()) continue;
      window.ListResult(slot);
      const ResultSlotInfo& info = ResultSlotOf(slot);
      // info.state is a pointer to a member of DemoState, so the state read is the one belonging
      // to this slot.
      report.listings.push_back({info.listingFile, state.*info.state == ListingState::Listed});
    }
  }
  window.Close();
}

// Follows the same course as PlaySortWindow on the same state, but creates a table again and sets
// a search key in place of sort keys. SetKey comes before the runs, which search by that key.
void PlaySearchWindow(const ReportOptions& options, DemoState& state, ConsolePort& port,
                      CounterSource& counter, const SecondsSource& seconds, Report& report) {
  SearchWindow window(state, port, counter, seconds);
  window.Open();
  window.CreateTable();
  window.SetKey();
  // Pointers to the window's methods let one loop serve all four searches and still tell the
  // normal search apart.
  const std::array<std::pair<const char*, SearchRunReport (SearchWindow::*)()>, 4> runs{{
      {"hash search", &SearchWindow::RunHashSearch},
      {"fast hash search", &SearchWindow::RunFastHashSearch},
      {"fast simple hash search", &SearchWindow::RunFastSimpleHashSearch},
      {"normal search", &SearchWindow::RunNormalSearch},
  }};
  for (const auto& [name, run] : runs) {
    const SearchRunReport outcome = (window.*run)();
    SearchLine line;
    line.method = name;
    if (outcome.estimateSeconds > 0) line.estimateSeconds = outcome.estimateSeconds;
    line.estimateMilliseconds = outcome.estimateMilliseconds;
    line.ran = outcome.ran;
    // Only an estimate above the limit that was asked about declines a run: the normal search
    // asks only above 5 seconds.
    line.skipped =
        !outcome.ran && !outcome.registrationFailed && outcome.estimateSeconds > options.maxSeconds;
    line.registrationFailed = outcome.registrationFailed;
    line.searchMs = outcome.searchMs;
    line.totalMs = outcome.totalMs;
    line.matches = outcome.matches;
    // The normal search has no registration step; left empty, its time prints as "-" or null
    // instead of a misleading 0.
    if (run != &SearchWindow::RunNormalSearch) line.registrationMs = outcome.registrationMs;
    report.searches.push_back(line);
  }
  window.Close();
}

// Quotes text for JSON, with a backslash before each quote or backslash: a\b becomes "a\\b". Other
// characters are copied unchanged, so callers must pass text without control characters.
std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

template <typename T>
std::string JsonOptional(const std::optional<T>& value) {
  if (!value) return "null";
  // to_string would turn a bool into 1 or 0, and the document needs the words.
  if constexpr (std::is_same_v<T, bool>) return *value ? "true" : "false";
  return std::to_string(*value);
}

// The measured time over its estimate, when both exist.
std::optional<double> TimeRatio(bool ran, uint64_t measuredMs, double estimateMs) {
  // An estimate of 0 must not become the divisor. With 1500 ms measured against 1000 ms estimated,
  // the ratio is 1.5.
  if (!ran || estimateMs <= 0) return std::nullopt;
  return static_cast<double>(measuredMs) / estimateMs;
}

// Fixed-point text with the given number of digits after the point: 3.14159 with 2 places gives
// "3.14". snprintf cuts the result at 63 characters, so it stays within the buffer.
std::string Decimal(double value, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

std::string DecimalOrDash(const std::optional<double>& value, int places) {
  return value ? Decimal(*value, places) : "-";
}

// The counterpart of DecimalOrDash for JSON, where a missing number has to be null.
std::string JsonDecimal(const std::optional<double>& value, int places) {
  return value ? Decimal(*value, places) : "null";
}

// An empty optional compares unequal to false, so a check that was not made does not count as a
// failure. A run that did not happen fails unless it was skipped for its estimate.
bool Failed(const SortLine& line) {
  if (!line.ran) return !line.skipped;
  return line.status != 0 || line.inOrder == false || line.markOk == false;
}

// A failed registration counts by itself, whatever the other two flags say.
bool Failed(const SearchLine& line) {
  return line.registrationFailed || (!line.ran && !line.skipped);
}

// setw sets a minimum width: shorter text is filled with blanks, longer text is kept whole and
// pushes the rest of its row to the right. The separate stream keeps the alignment from carrying
// over into the caller's stream.
std::string Cell(const std::string& text, int width, bool right) {
  std::ostringstream cell;
  cell << (right ? std::right : std::left) << std::setw(width) << text;
  return cell.str();
}

}  // namespace

// Comparisons are left out on purpose of the result: two sorts can both be in key order and still
// differ in how they place records with equal keys. An empty report has no failure.
bool HasFailure(const Report& report) {
  for (const SortLine& line : report.sorts) {
    if (Failed(line)) return true;
  }
  for (const SearchLine& line : report.searches) {
    if (Failed(line)) return true;
  }
  for (const ListingLine& line : report.listings) {
    if (!line.written) return true;
  }
  return false;
}

// port is declared before forwarding, which is built on it and so is destroyed first. The seed
// reaches the windows as a signed number with the same bits, so 4294967295 arrives as -1.
Report PlayWindows(const ReportOptions& options, uint32_t seed, std::ostream& errors) {
  Report report;
  DemoState state;
  ConsolePort port(options, errors);
  LibraryMessageForwarding forwarding(port);
  CounterSource counter;
  const SecondsSource seconds = [seed] { return static_cast<int32_t>(seed); };
  PlaySortWindow(options, state, port, counter, seconds, report);
  PlaySearchWindow(options, state, port, counter, seconds, report);
  return report;
}

void PrintReportTable(const ReportOptions& options, uint32_t seed, const Report& report,
                      std::ostream& out) {
  const char* searchField = Field(options.searchField).label;
  out << "fixrec-demo report\n"
      << "  tables: " << options.records << " records, " << options.duplicates
      << " % repeated values, seed " << seed << "\n"
      << "  sort keys: " << options.KeysText() << ", tie order " << options.TieText() << ", cutoff "
      << options.cutoff << "\n"
      << "  searches: " << options.searches << " on " << searchField << ", " << options.hits
      << " % taken from the table\n"
      << "  runs estimated above " << options.maxSeconds << " s are skipped\n\n";

  // These widths must stay equal to those of the rows below, or headings and values drift apart.
  out << Cell("sort", 17, false) << Cell("estimate", 10, true) << Cell("est. ms", 12, true)
      << Cell("ms", 10, true) << Cell("ratio", 8, true) << "  " << Cell("order", 10, false)
      << "mark\n";
  for (const SortLine& line : report.sorts) {
    const std::string estimate =
        line.estimateSeconds ? std::to_string(*line.estimateSeconds) + " s" : "-";
    // Depends on estimateSeconds, because the milliseconds are a plain number and cannot say that
    // there was no estimate.
    const std::string estimateMs =
        line.estimateSeconds ? Decimal(line.estimateMilliseconds, 1) : "-";
    // A time is shown just for a run that took place; otherwise the column tells a declined run
    // from a failed one.
    const std::string ms = line.ran       ? std::to_string(line.milliseconds)
                           : line.skipped ? "skipped"
                                          : "failed";
    // Negating the optional tests whether it is empty, not whether its value is false; the value
    // is read after that.
    const std::string order = !line.inOrder ? "-" : *line.inOrder ? "correct" : "WRONG";
    const std::string mark = !line.markOk ? "-" : *line.markOk ? "ok" : "FAILED";
    out << Cell(line.algorithm, 17, false) << Cell(estimate, 10, true) << Cell(estimateMs, 12, true)
        << Cell(ms, 10, true)
        << Cell(DecimalOrDash(TimeRatio(line.ran, line.milliseconds, line.estimateMilliseconds), 2),
                8, true)
        << "  " << Cell(order, 10, false) << mark;
    if (line.ran && line.status != 0) out << "  library error " << line.status;
    out << "\n";
  }

  out << "\n" << Cell("comparison", 38, false) << "records\n";
  for (const ComparisonLine& line : report.comparisons) {
    const std::string outcome = !line.equal ? "not compared" : *line.equal ? "equal" : "different";
    out << Cell(line.first + " / " + line.second, 38, false) << outcome << "\n";
  }

  out << "\n"
      << Cell("search", 25, false) << Cell("estimate", 10, true) << Cell("est. ms", 12, true)
      << Cell("registration ms", 16, true) << Cell("search ms", 11, true)
      << Cell("total ms", 10, true) << Cell("matches", 9, true) << Cell("ratio", 8, true) << "\n";
  for (const SearchLine& line : report.searches) {
    out << Cell(line.method, 25, false)
        << Cell(line.estimateSeconds ? std::to_string(*line.estimateSeconds) + " s" : "-", 10, true)
        << Cell(line.estimateSeconds ? Decimal(line.estimateMilliseconds, 1) : "-", 12, true);
    // A row without a run ends here: its word takes the registration column and the columns after
    // it are left out.
    if (!line.ran) {
      out << Cell(line.skipped ? "skipped" : "failed", 16, true) << "\n";
      continue;
    }
    // The ratio at the end of the row uses the search time, not the total, because the estimate
    // covers the search alone.
    out << Cell(line.registrationMs ? std::to_string(*line.registrationMs) : "-", 16, true)
        << Cell(std::to_string(line.searchMs), 11, true)
        << Cell(std::to_string(line.totalMs), 10, true)
        << Cell(std::to_string(line.matches), 9, true)
        << Cell(DecimalOrDash(TimeRatio(true, line.searchMs, line.estimateMilliseconds), 2), 8,
                true)
        << "\n";
  }

  if (!report.listings.empty()) {
    out << "\n" << Cell("listing", 20, false) << "file\n";
    for (const ListingLine& line : report.listings) {
      out << Cell(line.file, 20, false) << (line.written ? "written" : "NOT WRITTEN") << "\n";
    }
  }
}

void PrintReportJson(const ReportOptions& options, uint32_t seed, const Report& report,
                     std::ostream& out) {
  const char* searchField = Field(options.searchField).label;
  // The settings include the seed in use even when it came from the clock, so the run can be
  // repeated with --seed.
  out << "{\"settings\":{\"records\":" << options.records
      << ",\"duplicates\":" << options.duplicates << ",\"keys\":" << JsonString(options.KeysText())
      << ",\"tie\":" << JsonString(options.TieText()) << ",\"cutoff\":" << options.cutoff
      << ",\"search_field\":" << JsonString(searchField) << ",\"searches\":" << options.searches
      << ",\"hits\":" << options.hits << ",\"seed\":" << seed
      << ",\"max_seconds\":" << options.maxSeconds
      << ",\"list\":" << (options.list ? "true" : "false") << "},\n\"sorts\":[";
  for (size_t i = 0; i < report.sorts.size(); ++i) {
    const SortLine& line = report.sorts[i];
    // The separator goes before an item, not after it, so the last one has no trailing comma,
    // which JSON forbids, and an empty list comes out as [].
    out << (i > 0 ? ",\n" : "\n") << "{\"algorithm\":" << JsonString(line.algorithm)
        << ",\"estimate_seconds\":" << JsonOptional(line.estimateSeconds) << ",\"estimate_ms\":"
        << (line.estimateSeconds ? Decimal(line.estimateMilliseconds, 3) : "null")
        << ",\"ran\":" << (line.ran ? "true" : "false")
        << ",\"skipped\":" << (line.skipped ? "true" : "false")
        << ",\"milliseconds\":" << (line.ran ? std::to_string(line.milliseconds) : "null")
        << ",\"measured_to_estimate\":"
        << JsonDecimal(TimeRatio(line.ran, line.milliseconds, line.estimateMilliseconds), 3)
        << ",\"status\":" << (line.ran ? std::to_string(line.status) : "null")
        << ",\"in_order\":" << JsonOptional(line.inOrder)
        << ",\"mark_ok\":" << JsonOptional(line.markOk) << "}";
  }
  out << "],\n\"comparisons\":[";
  for (size_t i = 0; i < report.comparisons.size(); ++i) {
    const ComparisonLine& line = report.comparisons[i];
    out << (i > 0 ? ",\n" : "\n") << "{\"first\":" << JsonString(line.first)
        << ",\"second\":" << JsonString(line.second) << ",\"equal\":" << JsonOptional(line.equal)
        << "}";
  }
  out << "],\n\"searches\":[";
  for (size_t i = 0; i < report.searches.size(); ++i) {
    const SearchLine& line = report.searches[i];
    // The numbers of a search that did not run are no measurements, so they are written as null
    // rather than 0.
    const auto ifRan = [&](uint64_t value) { return line.ran ? std::to_string(value) : "null"; };
    out << (i > 0 ? ",\n" : "\n") << "{\"method\":" << JsonString(line.method)
        << ",\"estimate_seconds\":" << JsonOptional(line.estimateSeconds) << ",\"estimate_ms\":"
        << (line.estimateSeconds ? Decimal(line.estimateMilliseconds, 3) : "null")
        << ",\"ran\":" << (line.ran ? "true" : "false")
        << ",\"skipped\":" << (line.skipped ? "true" : "false")
        << ",\"registration_failed\":" << (line.registrationFailed ? "true" : "false")
        << ",\"registration_ms\":"
        << (line.ran && line.registrationMs ? std::to_string(*line.registrationMs) : "null")
        << ",\"search_ms\":" << ifRan(line.searchMs) << ",\"total_ms\":" << ifRan(line.totalMs)
        << ",\"matches\":" << (line.ran ? std::to_string(line.matches) : "null")
        << ",\"measured_to_estimate\":"
        << JsonDecimal(TimeRatio(line.ran, line.searchMs, line.estimateMilliseconds), 3) << "}";
  }
  out << "],\n\"listings\":[";
  for (size_t i = 0; i < report.listings.size(); ++i) {
    const ListingLine& line = report.listings[i];
    out << (i > 0 ? "," : "") << "{\"file\":" << JsonString(line.file)
        << ",\"written\":" << (line.written ? "true" : "false") << "}";
  }
  // The same test decides the exit status in RunReportCommand, so document and status agree when
  // the output can be written.
  out << "],\n\"failed\":" << (HasFailure(report) ? "true" : "false") << "}\n";
}

int EndWithOutputFlushed(std::ostream& out, std::ostream& errors, const char* program, int status) {
  // Cleared so that a value left by some earlier call is not taken for the reason.
  errno = 0;
  out.flush();
  // The stream's state also covers writes that failed before this flush. The flush then does
  // nothing, and with errno still 0 the message ends without a reason.
  if (out) return status;
  // Saved at once, since writing to errors may change errno.
  const int reason = errno;
  errors << program << ": cannot write standard output";
  if (reason != 0) errors << ": " << std::strerror(reason);
  errors << "\n";
  return 1;
}

int RunReportCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& errors) {
  constexpr const char* Program = "fixrec-demo report";
  const ParsedOptions parsed = ParseReportOptions(arguments);
  if (!parsed.options) {
    errors << Program << ": " << parsed.error << "\n";
    return 2;
  }
  const ReportOptions& options = *parsed.options;
  if (options.help) {
    out << ReportUsage();
    return EndWithOutputFlushed(out, errors, Program, 0);
  }
  // Settled once, so that both windows and the printed report use the same seed. The test is for
  // presence: --seed 0 is kept and not replaced by the time.
  const uint32_t seed = options.seed ? *options.seed : static_cast<uint32_t>(CalendarSeconds());
  const Report report = PlayWindows(options, seed, errors);
  if (options.json) {
    PrintReportJson(options, seed, report, out);
  } else {
    PrintReportTable(options, seed, report, out);
  }
  // A failed write turns a status of 0 into 1; a status of 1 stays as it is.
  return EndWithOutputFlushed(out, errors, Program, HasFailure(report) ? 1 : 0);
}

}  // namespace fixrec::cli
