// The option table on a small table of its own: every accepted form gives the same options and
// operands, each refusal names its option and reason, and the help lays out its columns.
#include "program_support/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec {
namespace {

// Runs a small option table through the parser and the help printer. Accepted argument lists are
// parsed and flattened by Summary into one string, so a single comparison covers option order,
// values and operands. Refused lists must throw an OptionError whose kind, option and message text
// are checked. The enum's values show up as the digits in the expected summaries, so reordering it
// breaks those strings.
enum Id { Key, Output, Unique, Sorting };
// Scopes are separate bits, so a row can belong to both: 1 | 2 is 3 for Key, while Output has only
// bit 1 and is refused under CheckScope.
constexpr unsigned SortScope = 1;
constexpr unsigned CheckScope = 2;

// A null value name makes the row a flag, and a short letter of 0 leaves it with a long form only.
// Only Key is repeatable, which the Repeated cases rely on.
const OptionRow Rows[] = {
    {Key, "key", 'k', "KEY", SortScope | CheckScope, true, "a key"},
    {Output, "output", 'o', "PATH", SortScope, false, "where to write\nsecond line"},
    {Unique, "unique", 'u', nullptr, SortScope, false, "one of each"},
    {Sorting, "a-very-long-option-name", 0, "VALUE", SortScope, false, "help"},
};

// "id=value" for each option in order, then "|" and the operands.
std::string Summary(const ParsedArguments& parsed) {
  std::string text;
  for (const GivenOption& option : parsed.options) {
    // A flag adds an empty value, so "-u" gives "2= ", the same shape as "--output=" with "1= ".
    text += std::to_string(option.row->id) + "=" + option.value + " ";
  }
  text += "|";
  for (const std::string& operand : parsed.operands) text += " " + operand;
  return text;
}

struct Accepted {
  std::vector<std::string> args;
  const char* summary;
  const char* reason;
};

const Accepted AcceptedCases[] = {
    {{"--key", "0,4,char", "in"}, "0=0,4,char | in", "value as the next argument"},
    {{"--key=0,4,char", "in"}, "0=0,4,char | in", "value after ="},
    {{"-k", "0,4,char"}, "0=0,4,char |", "short form"},
    {{"-k0,4,char"}, "0=0,4,char |", "short form, value attached"},
    {{"--output="}, "1= |", "an empty value after = is a value"},
    {{"-k", "a", "-k", "b"}, "0=a 0=b |", "a repeatable option keeps every value in order"},
    {{"-u", "-", "x"}, "2= | - x", "'-' alone is an operand"},
    {{"--", "-u", "--key"}, "| -u --key", "after -- only operands"},
    {{"in", "-u", "out"}, "2= | in out", "options and operands mixed"},
    {{"-o", "-u"}, "1=-u |", "a value may start with '-'"},
};

TEST(OptionTable, AcceptedForms) {
  for (const Accepted& c : AcceptedCases) {
    EXPECT_EQ(Summary(ParseOptions(Rows, c.args, SortScope)), c.summary) << c.reason;
  }
}

TEST(OptionTable, SpelledAsGiven) {
  const std::vector<std::string> args{"-o", "a"};
  const ParsedArguments parsed = ParseOptions(Rows, args, SortScope);
  ASSERT_EQ(parsed.options.size(), 1u);
  EXPECT_EQ(parsed.options[0].spelled, "-o");
}

struct Refused {
  std::vector<std::string> args;
  unsigned scope;
  OptionError::Kind kind;
  // Expected without any attached text ("-uu" gives "-u"); a repeat is named by its long form even
  // when given short.
  const char* option;
  const char* reason;
};

const Refused RefusedCases[] = {
    {{"--nope"}, SortScope, OptionError::Kind::Unknown, "--nope", "no such long option"},
    {{"-x"}, SortScope, OptionError::Kind::Unknown, "-x", "no such short option"},
    {{"--output"},
     SortScope,
     OptionError::Kind::NeedsValue,
     "--output",
     "value missing at the end"},
    {{"-o"}, SortScope, OptionError::Kind::NeedsValue, "-o", "short form, value missing"},
    {{"--unique=yes"},
     SortScope,
     OptionError::Kind::TakesNoValue,
     "--unique",
     "a flag with a value"},
    {{"-uu"}, SortScope, OptionError::Kind::TakesNoValue, "-u", "a flag with attached text"},
    {{"-o", "a", "--output", "b"},
     SortScope,
     OptionError::Kind::Repeated,
     "--output",
     "a second value never replaces the first; named by its long form"},
    {{"-u", "-u"}, SortScope, OptionError::Kind::Repeated, "--unique", "a flag twice"},
    {{"-o", "a"}, CheckScope, OptionError::Kind::NotInScope, "-o", "an option of another command"},
};

TEST(OptionTable, RefusalsNameTheOptionAndReason) {
  for (const Refused& c : RefusedCases) {
    try {
      ParseOptions(Rows, c.args, c.scope);
      // Reached only if nothing was thrown; without it, a wrongly accepted list would pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const OptionError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.reason;
      EXPECT_EQ(error.option(), c.option) << c.reason;
      // rfind with position 0 can match only at the start, so 0 means the message begins with the
      // option.
      EXPECT_EQ(std::string(error.what()).rfind(c.option, 0), 0u) << c.reason;
    }
  }
}

TEST(OptionTable, HelpColumns) {
  // Names end two blanks before the help column at the latest; a longer one has its help on
  // the next line. A '\n' in a help text continues it at the help column.
  const std::string help = OptionHelp(Rows, 2, 22);
  // With indent 2 and help column 22, "  -o, --output PATH" takes 19 characters and gets 3 blanks;
  // the long name takes 33, so its help moves down a line.
  EXPECT_EQ(help,
            "  -k, --key KEY       a key\n"
            "  -o, --output PATH   where to write\n"
            "                      second line\n"
            "  -u, --unique        one of each\n"
            "  --a-very-long-option-name VALUE\n"
            "                      help\n");
}

}  // namespace
}  // namespace fixrec
