// Command lines read from one table of options, so that parsing and the options part of
// --help are written once and cannot drift. Both programs (fixrec and fixrec-demo report)
// use it, and with it one rule for repeated options: an option may be given once, unless
// its row says it is repeatable (a key, say), and a second one is refused rather than
// silently replacing the first.
//
// Accepted forms: "--name VALUE", "--name=VALUE", "-n VALUE", "-nVALUE", "--" (what follows
// is operands only), and "-" alone as an operand (standard input or output). A row may have
// other long names (the ones other programs use for the same option), which count as the
// same option, and a value that may be left out, given only as "--name=VALUE".
#ifndef FIXREC_PROGRAM_SUPPORT_OPTION_TABLE_H
#define FIXREC_PROGRAM_SUPPORT_OPTION_TABLE_H

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fixrec {

// One row of a program's option table. The strings are the program's own static texts.
struct OptionRow {
  int id;                 // the program's name for the option, returned with its value
  const char* longName;   // without the leading "--"
  char shortName;         // 0 when the option has no short form
  const char* valueName;  // shown in --help ("N", "SIZE"); nullptr when it takes no value
  unsigned scopes;        // bit mask of the commands (or modes) that take the option
  bool repeatable;        // may be given more than once; each value is kept in order
  std::string help;       // its --help text; a '\n' starts a continuation line
  std::vector<std::string> aliases = {};  // other long names, without "--"; --help lists them
  bool valueOptional = false;             // the value only after "=" ("--check=quiet"); else none
};

struct GivenOption {
  const OptionRow* row;
  std::string spelled;  // as the user wrote its name: "--output" or "-o"
  std::string value;    // empty when the option takes none
};

struct ParsedArguments {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
};

// Why a command line could not be read, and which option (as spelled, or the row's long
// form for a repeat) it concerns; each program words the message its own way.
class OptionError : public std::runtime_error {
 public:
  enum class Kind { Unknown, NeedsValue, TakesNoValue, Repeated, NotInScope };
  OptionError(Kind kind, std::string option);
  Kind kind() const { return kind_; }
  const std::string& option() const { return option_; }

 private:
  Kind kind_;
  std::string option_;
};

// Reads arguments (without the program name and command) against the rows whose scopes
// include scope. Throws OptionError on the first argument that cannot be read.
ParsedArguments ParseOptions(std::span<const OptionRow> rows, std::span<const std::string> args,
                             unsigned scope);

// The options part of --help: one entry a row, "-o, --output OUTPUT" then its help text in
// a second column starting at helpColumn.
std::string OptionHelp(std::span<const OptionRow> rows, size_t indent, size_t helpColumn);

}  // namespace fixrec

#endif  // FIXREC_PROGRAM_SUPPORT_OPTION_TABLE_H
