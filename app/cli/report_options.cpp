/*
 * Turns the arguments of the report command into a ReportOptions, or into a one-line error text.
 * ParseReportOptions matches the arguments against one static table of option rows, then passes
 * each option that has a value to StoreValue, which checks the text and writes it into a local
 * ReportOptions. That local is returned only when all values were accepted; the first refusal
 * returns the error alone. ReportUsage builds the option list of the help from the same table.
 * SortKeyCode packs the keys into the key dialog's code, which the parser itself uses to refuse
 * repeated fields.
 */
#include "app/cli/report_options.h"

#include <charconv>
#include <limits>
#include <span>
#include <string_view>

#include "app/core/sort_key_rules.h"
#include "program_support/option_table.h"
#include "table/generate_table.h"
#include "table/table_record.h"

namespace fixrec::cli {
namespace {

// The index is the tieChoice value: StoreValue stores the position of the matching name and
// TieText indexes with it, so the order must not change on its own.
constexpr const char* TieNames[3] = {"input", "reverse", "speed"};

// Digits only: a sign is refused even where it would not change the value ("-0", "+5").
std::optional<int64_t> ParseWhole(std::string_view text, int64_t lowest, int64_t highest) {
  // from_chars would read a leading minus, so without this test "-0" would become 0 and pass a
  // range that starts at 0.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit and still reports success, so
  // "12x" gives 12 with end at the x; comparing end with the end of the text refuses it. Digits
  // too large for 64 bits come back as an error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Folds only the ASCII letters, independent of the locale; digits, brackets and bytes above ASCII
// must match exactly. "char(3)" thus equals "CHAR(3)".
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The FieldNumber of a catalogue label, any letter case; 0 when there is none.
int32_t FieldByLabel(std::string_view label) {
  for (int32_t field = FirstFieldNumber; field <= LastFieldNumber; ++field) {
    if (SameLetters(label, Field(field).label)) return field;
  }
  return NoField;
}

// For error messages, which have to stay on one line; the help text uses WrappedFieldList.
std::string FieldList() {
  std::string list;
  for (int32_t field = FirstFieldNumber; field <= LastFieldNumber; ++field) {
    if (!list.empty()) list += ", ";
    list += Field(field).label;
  }
  return list;
}

// The labels again, broken into lines of at most `width` characters for --help.
std::string WrappedFieldList(size_t width) {
  std::string text;
  size_t lineStart = 0;
  for (int32_t field = FirstFieldNumber; field <= LastFieldNumber; ++field) {
    const std::string label =
        std::string(Field(field).label) + (field < LastFieldNumber ? "," : "");
    // The 1 is the blank that would join the label to the line, and the label already includes its
    // comma. With width 54, a line of 45 characters takes a label of 8 (45 + 1 + 8 = 54) but not
    // one of 9. The first condition keeps a label wider than the limit on its own line without an
    // empty line before it.
    if (text.size() > lineStart && text.size() - lineStart + 1 + label.size() > width) {
      text += "\n";
      // Set after the line break is appended, so the break does not count towards the new line's
      // length.
      lineStart = text.size();
    } else if (text.size() > lineStart) {
      text += " ";
    }
    text += label;
  }
  return text;
}

// Splits at commas, then each item at its first colon. One bad label, bad direction or surplus
// item refuses the whole list, so a returned list holds one to three keys. Repeated fields pass
// here and are refused in StoreValue.
std::optional<std::vector<SortKeyOption>> ParseKeys(std::string_view text) {
  std::vector<SortKeyOption> keys;
  while (true) {
    const size_t comma = text.find(',');
    // Without a further comma, find gave npos and substr takes the whole rest, which makes this
    // the last item.
    std::string_view item = text.substr(0, comma);
    SortKeyOption key;
    const size_t colon = item.find(':');
    // An item without a colon keeps the ascending direction SortKeyOption starts with.
    if (colon != std::string_view::npos) {
      const std::string_view direction = item.substr(colon + 1);
      if (SameLetters(direction, "asc")) {
        key.direction = AscendingOption;
      } else if (SameLetters(direction, "desc")) {
        key.direction = DescendingOption;
      } else {
        return std::nullopt;
      }
      item = item.substr(0, colon);
    }
    key.field = FieldByLabel(item);
    // The size is tested before the key is added, so three keys pass and a fourth item is refused
    // even when its label is valid.
    if (key.field == NoField || keys.size() == 3) return std::nullopt;
    keys.push_back(key);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return keys;
}

struct NumberOption {
  const char* name;
  int64_t lowest;
  int64_t highest;
};

// For --records with 0 this gives "--records: expected a whole number from 1 to 199999";
// ParseReportOptions appends the refused value. Both bounds are inclusive, as in ParseWhole.
std::string RangeError(const NumberOption& option) {
  return std::string(option.name) + ": expected a whole number from " +
         std::to_string(option.lowest) + " to " + std::to_string(option.highest);
}

}  // namespace

int32_t ReportOptions::SortKeyCode() const {
  SortKeyFields fields;
  // The first key goes to slot 0. Slots without a key keep the defaults of SortKeyFields, and the
  // bound of 3 limits the writes however long keys is.
  for (size_t n = 0; n < keys.size() && n < 3; ++n) {
    fields.keyField[n] = keys[n].field;
    fields.keyDirection[n] = keys[n].direction;
  }
  fields.tieChoice = tieChoice;
  return PackSortKeyCode(fields);
}

// Uses the catalogue's label and always writes the direction, so a key typed as "char(3)" reads
// "CHAR(3):asc" here.
std::string ReportOptions::KeysText() const {
  std::string text;
  for (const SortKeyOption& key : keys) {
    if (!text.empty()) text += ",";
    text += Field(key.field).label;
    text += key.direction == DescendingOption ? ":desc" : ":asc";
  }
  return text;
}

// Needs tieChoice within 0 to 2, as the index is not checked here; StoreValue stores no other
// value.
std::string ReportOptions::TieText() const { return TieNames[tieChoice]; }

namespace {

// Stores the value of an option that takes one. Returns nothing when the option is unknown,
// an empty text when the value was stored, else what the option accepts.
std::optional<std::string> StoreValue(ReportOptions& options, const std::string& name,
                                      const std::string& value) {
  // Parses in 64 bits, so that the full unsigned 32-bit seed range fits, then narrows to the
  // target's type. The narrowing loses nothing as long as the bounds passed in fit that type. A
  // refused value leaves the target unchanged.
  const auto whole = [&](int64_t lowest, int64_t highest, auto& target) -> std::string {
    const auto parsed = ParseWhole(value, lowest, highest);
    if (!parsed) return RangeError({name.c_str(), lowest, highest});
    target = static_cast<std::remove_reference_t<decltype(target)>>(*parsed);
    return {};
  };
  constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
  if (name == "--records") return whole(1, MaxRecordCount, options.records);
  if (name == "--duplicates") return whole(0, 100, options.duplicates);
  // This range is wider than what the sorts take: a cutoff above SORT_MAX_PICKUP_CUTOFF is stored
  // here and shows up later as an error of the sort.
  if (name == "--cutoff") return whole(9, int32Max, options.cutoff);
  if (name == "--searches") return whole(1, MaxRecordCount, options.searches);
  if (name == "--hits") return whole(0, 100, options.hits);
  if (name == "--max-seconds") return whole(0, int32Max, options.maxSeconds);
  if (name == "--seed") {
    uint32_t seed = 0;
    std::string error = whole(0, std::numeric_limits<uint32_t>::max(), seed);
    // An empty seed means the option was not given, which differs from a given seed of 0.
    if (error.empty()) options.seed = seed;
    return error;
  }
  if (name == "--keys") {
    const auto keys = ParseKeys(value);
    const std::string error = "--keys: expected one to three of " + FieldList() +
                              ", each optionally followed by :asc or :desc, separated by "
                              "commas, each field at most once";
    if (!keys) return error;
    // Stored before the duplicate check because SortKeyCode packs the members of options. If the
    // check then fails, the caller discards these options.
    options.keys = *keys;
    // The same field twice is refused as the key dialog refuses it.
    if (!PressSortKeyOk(UnpackSortKeyCode(options.SortKeyCode())).code) return error;
    return std::string{};
  }
  if (name == "--tie") {
    for (int32_t choice = 0; choice < 3; ++choice) {
      if (SameLetters(value, TieNames[choice])) {
        options.tieChoice = choice;
        return std::string{};
      }
    }
    return std::string("--tie: expected input, reverse or speed");
  }
  if (name == "--search-field") {
    // This may store NoField, but the error returned next makes the caller drop the whole
    // ReportOptions.
    options.searchField = FieldByLabel(value);
    if (options.searchField == NoField) return "--search-field: expected one of " + FieldList();
    return std::string{};
  }
  return std::nullopt;
}

}  // namespace

namespace {

// All options with a value share ValueOption and are told apart by their long name; each flag has
// an id of its own.
enum ReportOptionId { ValueOption, ListOption, JsonOption, HelpOption };

// Every option of the report; values are read by StoreValue under the option's long name.
std::vector<OptionRow> BuildReportOptions() {
  constexpr unsigned Report = 1;
  // The numbers built from constants follow them, but the defaults shown for keys, tie,
  // search-field and max-seconds are plain text and must be kept equal to the initial values in
  // ReportOptions.
  return {
      {ValueOption, "records", 0, "N", Report, false,
       "records of each table, 1 to " + std::to_string(MaxRecordCount) + " [" +
           std::to_string(DefaultRecordCount) + "]"},
      {ValueOption, "duplicates", 0, "P", Report, false,
       "percentage of repeated field values, 0 to 100 [" + std::to_string(DefaultDuplicatePercent) +
           "]"},
      {ValueOption, "keys", 0, "LIST", Report, false,
       "one to three sort keys by field label, each optionally\n"
       "followed by :asc or :desc, separated by commas; labels:\n" +
           WrappedFieldList(54) +
           ",\nany letter case\n"
           "[CHAR(3):asc,SIN(INT):desc]"},
      {ValueOption, "tie", 0, "MODE", Report, false,
       "order of records whose keys are all equal in the fast\n"
       "quick sort: input, reverse or speed, any letter case\n"
       "[input]"},
      {ValueOption, "cutoff", 0, "N", Report, false,
       "records at which the quick sorts switch to the pickup\n"
       "sort, 9 to 2147483647; the sorts accept up to " +
           std::to_string(SORT_MAX_PICKUP_CUTOFF) + "\nand report a larger value as an error [" +
           std::to_string(DefaultPickupCutoff) + "]"},
      {ValueOption, "search-field", 0, "F", Report, false,
       "field label of the search key [CHAR(3)]"},
      {ValueOption, "searches", 0, "N", Report, false,
       "searches of each search run, 1 to " + std::to_string(MaxRecordCount) + " [" +
           std::to_string(DefaultSearchCount) + "]"},
      {ValueOption, "hits", 0, "P", Report, false,
       "percentage of search keys taken from the table, 0 to 100\n[" +
           std::to_string(DefaultHitPercent) + "]"},
      {ValueOption, "seed", 0, "S", Report, false,
       "seed of the random source, 0 to 4294967295; the same\n"
       "options and seed give the same tables, marks and keys\n"
       "[the current time in seconds]"},
      {ValueOption, "max-seconds", 0, "S", Report, false,
       "skip each run whose time estimate is above S seconds, 0 to\n"
       "2147483647 [30]. The estimate is the time of a small\n"
       "sample scaled to the whole table, truncated to whole\n"
       "seconds plus one; the normal search has one only above\n"
       "5 seconds and otherwise always runs. It is no time\n"
       "limit: a run that starts is never stopped, and on large\n"
       "tables a run can take several times its estimate. The\n"
       "report shows each run's estimate (in seconds and in\n"
       "milliseconds) beside its measured time, with the ratio\n"
       "of the two (for the searches, of the search time)."},
      {ListOption, "list", 0, nullptr, Report, false,
       "also write NewRecord.txt, QuickSortDump.txt,\n"
       "PicUpDump.txt and BubleDump.txt into the current folder"},
      {JsonOption, "json", 0, nullptr, Report, false,
       "print one JSON document instead of the table"},
      {HelpOption, "help", 'h', nullptr, Report, false, "print this text"},
  };
}

std::span<const OptionRow> ReportOptionRows() {
  // Static, so the table is built once, on the first call, and the returned span stays valid
  // afterwards.
  static const std::vector<OptionRow> rows = BuildReportOptions();
  return rows;
}

std::string Explain(const OptionError& error) {
  if (error.kind() == OptionError::Kind::Unknown) {
    return "unknown option " + error.option() + " (see fixrec-demo report --help)";
  }
  return error.what();
}

}  // namespace

ParsedOptions ParseReportOptions(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  try {
    parsed = ParseOptions(ReportOptionRows(), arguments, 1);
  } catch (const OptionError& error) {
    // The empty braces leave options without a value, which marks the result as a failure.
    return {{}, Explain(error)};
  }
  // The report takes no operands, so a stray word is reported like an unknown option. This comes
  // before the values are read: with "--records=0 extra" the error names extra.
  if (!parsed.operands.empty()) {
    return {{}, "unknown option " + parsed.operands[0] + " (see fixrec-demo report --help)"};
  }
  ReportOptions options;
  for (const GivenOption& given : parsed.options) {
    const std::string name = std::string("--") + given.row->longName;
    switch (given.row->id) {
      case ListOption:
        options.list = true;
        break;
      case JsonOption:
        options.json = true;
        break;
      case HelpOption:
        // Help does not end the parsing, so a refused value elsewhere in the arguments still gives
        // an error instead of the help.
        options.help = true;
        break;
      default:
        // A missing result, meaning StoreValue has no branch for the name, passes here like a
        // stored value. A new ValueOption row therefore needs its own branch in StoreValue, or its
        // value is dropped silently.
        if (const auto error = StoreValue(options, name, given.value); error && !error->empty()) {
          return {{}, *error + ", got \"" + given.value + "\""};
        }
    }
  }
  return {options, {}};
}

std::string ReportUsage() {
  // The option list follows the table by itself, while the text around it is written by hand and
  // has to be updated when the runs or exit statuses change.
  return R"(Usage: fixrec-demo report [options]

Plays both demo windows without a display and prints what they measured.
The sort part opens the sort window, creates a table, sets the keys and runs
quick sort, fast quick sort, pickup sort and bubble sort on copies of it, each
after its time estimate; it checks each result's order, follows one marked
record through each sort and compares the results byte for byte. The search
part opens the search window, creates a table of the same size, sets the
search field and times the hash search, the fast hash search, the fast simple
hash search and the normal (linear) search.

Options (defaults in brackets). A value follows its option as the next
argument or after "=" (--records=500); numbers are written in digits only,
without a sign. Each option may be given once; --list, --json and --help
take no value.
)" + OptionHelp(ReportOptionRows(), 2, 21) +
         R"(
Messages of the runs (library errors, a failed mark test, a listing that
could not be written) go to standard error.

Exit status:
  0  every run, check and listing succeeded (runs skipped by --max-seconds
     included)
  1  a run failed (a library error, a result out of order, a lost mark, a run
     that could not start) or a listing file could not be written; the report
     is printed all the same, with the failure in it
  2  a bad option; nothing was run
)";
}

}  // namespace fixrec::cli
