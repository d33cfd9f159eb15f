/*
 * Checks how the arguments of the report become either a set of options or an error text.
 * ParseReportOptions returns both in one ParsedOptions: the options are present on success, and
 * otherwise the error names the option and what it accepts. The tests go from no arguments,
 * through values at the ends of their ranges, to refused ones. They also fix the number into which
 * sort keys and tie rule are packed.
 */
#include "app/cli/report_options.h"

#include <gtest/gtest.h>

namespace fixrec::cli {
namespace {

// Lets a test write the arguments as a braced list, much as they would stand on a command line.
ParsedOptions Parse(std::vector<std::string> arguments) { return ParseReportOptions(arguments); }

TEST(ReportOptions, Defaults) {
  const ParsedOptions parsed = Parse({});
  ASSERT_TRUE(parsed.options);
  const ReportOptions& o = *parsed.options;
  EXPECT_EQ(o.records, 10000);
  EXPECT_EQ(o.duplicates, 20);
  EXPECT_EQ(o.KeysText(), "CHAR(3):asc,SIN(INT):desc");
  // Key 1 CHAR(3) (field 9) ascending, key 2 SIN(INT) (field 2) descending, input order.
  EXPECT_EQ(o.SortKeyCode(), 0x1209);
  EXPECT_EQ(o.cutoff, 32);
  EXPECT_EQ(o.searchField, 9);
  EXPECT_EQ(o.searches, 10000);
  EXPECT_EQ(o.hits, 20);
  EXPECT_FALSE(o.seed.has_value());
  EXPECT_EQ(o.maxSeconds, 30);
  EXPECT_FALSE(o.list || o.json || o.help);
}

TEST(ReportOptions, AcceptedValues) {
  // The first option is joined to its value by an equals sign and the others are followed by
  // theirs, so both forms are covered.
  const ParsedOptions parsed = Parse({"--records=199999",
                                      "--duplicates",
                                      "0",
                                      "--keys",
                                      "usin(31):DESC,id,char(120):asc",
                                      "--tie",
                                      "Speed",  // any letter case, like the key labels
                                      "--cutoff",
                                      "9",
                                      "--search-field",
                                      "Sin(3)",
                                      "--searches",
                                      "1",
                                      "--hits",
                                      "100",
                                      "--seed",
                                      "4294967295",
                                      "--max-seconds",
                                      "0",
                                      "--list",
                                      "--json"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ReportOptions& o = *parsed.options;
  EXPECT_EQ(o.records, 199999);
  EXPECT_EQ(o.duplicates, 0);
  // The text is in normal form, whatever was typed: labels in capitals, directions in small
  // letters, and `asc` filled in for the key that named none.
  EXPECT_EQ(o.KeysText(), "USIN(31):desc,ID:asc,CHAR(120):asc");
  // Read from the lowest byte: 0x15 is field 5 descending, 0x01 field 1 ascending, 0x0A field 10
  // ascending, and the top byte 0x02 stands for the tie rule speed.
  EXPECT_EQ(o.SortKeyCode(), 0x020A0115);
  EXPECT_EQ(o.TieText(), "speed");
  EXPECT_EQ(o.cutoff, 9);
  EXPECT_EQ(o.searchField, 6);
  // The largest value of 32 unsigned bits. One more is refused in the next test.
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.maxSeconds, 0);
  EXPECT_TRUE(o.list && o.json);
}

// Besides values just outside a range, the rows cover finer rules. A sign is refused even where
// the number would fit, as in "-0" and "+1". An option without a value refuses even an empty one,
// as in "--json=". A repeat is found across spellings, so "-h" followed by "--help" counts as the
// same option twice.
TEST(ReportOptions, RefusedValuesNameTheOptionAndRange) {
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--records", "0"}, "--records: expected a whole number from 1 to 199999, got \"0\""},
      {{"--records", "200000"}, "--records: expected a whole number from 1 to 199999"},
      {{"--records", "12x"}, "--records: expected a whole number from 1 to 199999"},
      {{"--duplicates", "101"}, "--duplicates: expected a whole number from 0 to 100"},
      {{"--cutoff", "8"}, "--cutoff: expected a whole number from 9 to 2147483647"},
      {{"--searches", "-1"}, "--searches: expected a whole number from 1 to 199999"},
      {{"--hits", ""}, "--hits: expected a whole number from 0 to 100"},
      {{"--seed", "4294967296"}, "--seed: expected a whole number from 0 to 4294967295"},
      {{"--max-seconds", "-2"}, "--max-seconds: expected a whole number from 0 to 2147483647"},
      {{"--tie", "stable"}, "--tie: expected input, reverse or speed"},
      {{"--search-field", "none"}, "--search-field: expected one of ID, SIN(INT)"},
      {{"--keys", "ID,ID"}, "--keys: expected one to three of"},
      {{"--keys", "ID,CHAR(1),CHAR(2),CHAR(3)"}, "--keys: expected one to three of"},
      {{"--keys", "ID:up"}, "--keys: expected one to three of"},
      {{"--keys", ""}, "--keys: expected one to three of"},
      {{"--records"}, "--records: needs a value"},
      {{"--duplicates", "-0"}, "--duplicates: expected a whole number from 0 to 100"},
      {{"--seed=+1"}, "--seed: expected a whole number from 0 to 4294967295"},
      {{"--list=yes"}, "--list: takes no value"},
      {{"--help=yes"}, "--help: takes no value"},
      {{"--json="}, "--json: takes no value"},
      {{"--hits", "5", "--hits=6"}, "--hits: given more than once"},
      {{"--list", "--list"}, "--list: given more than once"},
      {{"-h", "--help"}, "--help: given more than once"},
      {{"--verbose"}, "unknown option --verbose"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseReportOptions(c.arguments);
    EXPECT_FALSE(parsed.options) << c.arguments[0];
    // Only the beginning is compared, so a row may leave out the tail. The first row alone spells
    // out the `got "0"` part.
    EXPECT_TRUE(parsed.error.starts_with(c.error)) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace fixrec::cli
