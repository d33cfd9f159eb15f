#include "app/cli/report_options.h"

#include <charconv>
#include <limits>
#include <set>
#include <string_view>

#include "app/core/sort_key_rules.h"
#include "table/generate_table.h"
#include "table/table_record.h"

namespace fixrec::cli {
namespace {

constexpr const char* TieNames[3] = {"input", "reverse", "speed"};

// Digits only: a sign is refused even where it would not change the value ("-0", "+5").
std::optional<int64_t> ParseWhole(std::string_view text, int64_t lowest, int64_t highest) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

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

std::string FieldList() {
  std::string list;
  for (int32_t field = FirstFieldNumber; field <= LastFieldNumber; ++field) {
    if (!list.empty()) list += ", ";
    list += Field(field).label;
  }
  return list;
}

std::optional<std::vector<SortKeyOption>> ParseKeys(std::string_view text) {
  std::vector<SortKeyOption> keys;
  while (true) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    SortKeyOption key;
    const size_t colon = item.find(':');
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

std::string RangeError(const NumberOption& option) {
  return std::string(option.name) + ": expected a whole number from " +
         std::to_string(option.lowest) + " to " + std::to_string(option.highest);
}

}  // namespace

int32_t ReportOptions::SortKeyCode() const {
  SortKeyFields fields;
  for (size_t n = 0; n < keys.size() && n < 3; ++n) {
    fields.keyField[n] = keys[n].field;
    fields.keyDirection[n] = keys[n].direction;
  }
  fields.tieChoice = tieChoice;
  return PackSortKeyCode(fields);
}

std::string ReportOptions::KeysText() const {
  std::string text;
  for (const SortKeyOption& key : keys) {
    if (!text.empty()) text += ",";
    text += Field(key.field).label;
    text += key.direction == DescendingOption ? ":desc" : ":asc";
  }
  return text;
}

std::string ReportOptions::TieText() const { return TieNames[tieChoice]; }

namespace {

// Stores the value of an option that takes one. Returns nothing when the option is unknown,
// an empty text when the value was stored, else what the option accepts.
std::optional<std::string> StoreValue(ReportOptions& options, const std::string& name,
                                      const std::string& value) {
  const auto whole = [&](int64_t lowest, int64_t highest, auto& target) -> std::string {
    const auto parsed = ParseWhole(value, lowest, highest);
    if (!parsed) return RangeError({name.c_str(), lowest, highest});
    target = static_cast<std::remove_reference_t<decltype(target)>>(*parsed);
    return {};
  };
  constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
  if (name == "--records") return whole(1, MaxRecordCount, options.records);
  if (name == "--duplicates") return whole(0, 100, options.duplicates);
  if (name == "--cutoff") return whole(9, int32Max, options.cutoff);
  if (name == "--searches") return whole(1, MaxRecordCount, options.searches);
  if (name == "--hits") return whole(0, 100, options.hits);
  if (name == "--max-seconds") return whole(0, int32Max, options.maxSeconds);
  if (name == "--seed") {
    uint32_t seed = 0;
    std::string error = whole(0, std::numeric_limits<uint32_t>::max(), seed);
    if (error.empty()) options.seed = seed;
    return error;
  }
  if (name == "--keys") {
    const auto keys = ParseKeys(value);
    const std::string error = "--keys: expected one to three of " + FieldList() +
                              ", each optionally followed by :asc or :desc, separated by "
                              "commas, each field at most once";
    if (!keys) return error;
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
    options.searchField = FieldByLabel(value);
    if (options.searchField == NoField) return "--search-field: expected one of " + FieldList();
    return std::string{};
  }
  return std::nullopt;
}

}  // namespace

ParsedOptions ParseReportOptions(const std::vector<std::string>& arguments) {
  ReportOptions options;
  std::set<std::string> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (const size_t equals = name.find('=');
        name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // -h is --help; an option given twice is refused rather than the last one silently kept.
    const std::string canonical = name == "-h" ? "--help" : name;
    if (given.contains(canonical)) {
      return {{}, canonical + ": given more than once"};
    }
    if (name == "--help" || name == "-h" || name == "--list" || name == "--json") {
      if (value) return {{}, canonical + ": takes no value"};
      given.insert(canonical);
      (canonical == "--help" ? options.help
       : name == "--list"    ? options.list
                             : options.json) = true;
      continue;
    }
    if (!value && i + 1 < arguments.size()) value = arguments[i + 1];
    // Probe with the value (or an empty one) to learn whether the option exists at all.
    ReportOptions probe = options;
    const std::optional<std::string> error = StoreValue(probe, name, value.value_or(""));
    if (!error) return {{}, "unknown option " + name + " (see fixrec-demo report --help)"};
    if (!value) return {{}, name + ": needs a value"};
    if (!error->empty()) return {{}, *error + ", got \"" + *value + "\""};
    options = probe;
    given.insert(name);
    if (arguments[i].find('=') == std::string::npos) ++i;  // the value was the next argument
  }
  return {options, {}};
}

std::string ReportUsage() {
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
  --records N        records of each table, 1 to 199999 [10000]
  --duplicates P     percentage of repeated field values, 0 to 100 [20]
  --keys LIST        one to three sort keys by field label, each optionally
                     followed by :asc or :desc, separated by commas; labels:
                     ID, SIN(INT), USIN(INT), SIN(23), USIN(31), SIN(3),
                     CHAR(1), CHAR(2), CHAR(3), CHAR(120), any letter case
                     [CHAR(3):asc,SIN(INT):desc]
  --tie MODE         order of records whose keys are all equal in the fast
                     quick sort: input, reverse or speed, any letter case
                     [input]
  --cutoff N         records at which the quick sorts switch to the pickup
                     sort, 9 to 2147483647; the sorts accept up to 128 and
                     report a larger value as an error [32]
  --search-field F   field label of the search key [CHAR(3)]
  --searches N       searches of each search run, 1 to 199999 [10000]
  --hits P           percentage of search keys taken from the table, 0 to 100
                     [20]
  --seed S           seed of the random source, 0 to 4294967295; the same
                     options and seed give the same tables, marks and keys
                     [the current time in seconds]
  --max-seconds S    skip each run whose time estimate is above S seconds, 0 to
                     2147483647 [30]. The estimate is the time of a small
                     sample scaled to the whole table, truncated to whole
                     seconds plus one; the normal search has one only above
                     5 seconds and otherwise always runs. It is no time
                     limit: a run that starts is never stopped, and on large
                     tables a run can take several times its estimate. The
                     report shows each run's estimate (in seconds and in
                     milliseconds) beside its measured time, with the ratio
                     of the two (for the searches, of the search time).
  --list             also write NewRecord.txt, QuickSortDump.txt,
                     PicUpDump.txt and BubleDump.txt into the current folder
  --json             print one JSON document instead of the table
  --help             print this text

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
