/*
 * Turns an argument list into matched table rows and operands, and formats the same rows as help
 * text. Parsing is one left-to-right pass: an argument is classed as operand or option, split into
 * its spelled name and any attached value, looked up, then checked against its row before it is
 * recorded. The first failed check throws, so a caller gets the whole result or none. Parsed
 * options point into the caller's rows, so the table must outlive them.
 */
#include "program_support/option_table.h"

#include <algorithm>

namespace fixrec {
namespace {

std::string KindText(OptionError::Kind kind) {
  switch (kind) {
    case OptionError::Kind::Unknown:
      return "unknown option";
    case OptionError::Kind::NeedsValue:
      return "needs a value";
    case OptionError::Kind::TakesNoValue:
      return "takes no value";
    case OptionError::Kind::Repeated:
      return "given more than once";
    case OptionError::Kind::NotInScope:
      return "not taken here";
  }
  return "";
}

// Only whole names match, not abbreviations; if two rows share a name, the earlier one wins.
const OptionRow* FindLong(std::span<const OptionRow> rows, std::string_view name) {
  for (const OptionRow& row : rows) {
    if (name == row.longName) return &row;
    if (std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end()) {
      return &row;
    }
  }
  return nullptr;
}

const OptionRow* FindShort(std::span<const OptionRow> rows, char name) {
  for (const OptionRow& row : rows) {
    if (row.shortName != 0 && row.shortName == name) return &row;
  }
  return nullptr;
}

}  // namespace

OptionError::OptionError(Kind kind, std::string option)
    : std::runtime_error(option + ": " + KindText(kind)), kind_(kind), option_(std::move(option)) {}

ParsedArguments ParseOptions(std::span<const OptionRow> rows, std::span<const std::string> args,
                             unsigned scope) {
  ParsedArguments parsed;
  std::vector<const OptionRow*> given;
  bool operandsOnly = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument is an operand too, and options may still follow an operand.
    if (operandsOnly || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    const OptionRow* row = nullptr;
    std::string spelled;
    std::string value;
    bool hasValue = false;  // written in the same argument
    if (arg.starts_with("--")) {
      const size_t equals = arg.find('=');
      // The split is at the first '=', so "--key=a=b" has the value "a=b"; without one, substr
      // takes the whole argument.
      spelled = arg.substr(0, equals);
      row = FindLong(rows, std::string_view(spelled).substr(2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        hasValue = true;
      }
    } else {
      spelled = arg.substr(0, 2);
      row = FindShort(rows, arg[1]);
      // Short options do not combine: "-abc" is option 'a' with the value "bc", and "-n=5" has the
      // value "=5".
      if (arg.size() > 2) {
        value = arg.substr(2);
        hasValue = true;
      }
    }
    if (row == nullptr) throw OptionError(OptionError::Kind::Unknown, spelled);
    if ((row->scopes & scope) == 0) throw OptionError(OptionError::Kind::NotInScope, spelled);
    const std::string longForm = std::string("--") + row->longName;
    // A value that may be left out comes only after "=", so a short form takes none.
    const bool takesValue =
        row->valueName != nullptr && (!row->valueOptional || arg.starts_with("--"));
    if (!takesValue && hasValue) {
      throw OptionError(OptionError::Kind::TakesNoValue, spelled);
    }
    // Comparing rows rather than spellings makes "-o" followed by "--output" a repeat when both
    // name one row.
    if (!row->repeatable && std::find(given.begin(), given.end(), row) != given.end()) {
      throw OptionError(OptionError::Kind::Repeated, longForm);
    }
    if (takesValue && !row->valueOptional && !hasValue) {
      if (i + 1 == args.size()) throw OptionError(OptionError::Kind::NeedsValue, spelled);
      // The next argument is taken whatever it looks like, so a value may start with '-' or be
      // "--".
      value = args[++i];
    }
    given.push_back(row);
    // An optional value left out and an empty one after "=" both arrive as an empty string.
    parsed.options.push_back({row, std::move(spelled), std::move(value)});
  }
  return parsed;
}

std::string OptionHelp(std::span<const OptionRow> rows, size_t indent, size_t helpColumn) {
  std::string text;
  for (const OptionRow& row : rows) {
    std::string names(indent, ' ');
    if (row.shortName != 0) names += std::string("-") + row.shortName + ", ";
    names += std::string("--") + row.longName;
    if (row.valueName != nullptr) {
      names += row.valueOptional ? std::string("[=") + row.valueName + "]"
                                 : std::string(" ") + row.valueName;
    }
    text += names;
    // A name too long for its column puts the help on a line of its own.
    if (names.size() + 2 > helpColumn) {
      text += '\n';
      text.append(helpColumn, ' ');
    } else {
      // At least two spaces remain, and the unsigned subtraction cannot wrap: with helpColumn 20,
      // 18 characters stay on this line and 19 take the branch above.
      text += std::string(helpColumn - names.size(), ' ');
    }
    for (char c : row.help) {
      text += c;
      if (c == '\n') text += std::string(helpColumn, ' ');
    }
    if (!row.aliases.empty()) {
      text += '\n' + std::string(helpColumn, ' ') + "(also";
      for (const std::string& alias : row.aliases) text += " --" + alias;
      text += ')';
    }
    text += "\n";
  }
  return text;
}

}  // namespace fixrec
