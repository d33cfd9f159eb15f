#include "tool/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>
#include <vector>

#include "filesort/key_text.h"

namespace fixrec::tool {
namespace {

using filesort::SortSettings;

// Which commands take an option: a bit each.
constexpr unsigned SortScope = 1;
constexpr unsigned CheckScope = 2;
constexpr unsigned MergeScope = 4;
constexpr unsigned EveryScope = SortScope | CheckScope | MergeScope;

enum OptionId { RecordLength, Key, Tie, Memory, TempDir, Threads, Output, Help, Version };

std::vector<OptionRow> BuildOptions() {
  const std::string recordLimit = std::to_string(SORT_MAX_RECORD_LENGTH);
  return {
      {RecordLength, "record-length", 0, "N", EveryScope, false,
       "record length in bytes, 1 to " + recordLimit + " (required)"},
      {Key, "key", 'k', "KEY", EveryScope, true,
       "a sort key (see KEYS); up to " + std::to_string(SORT_MAX_KEY_COUNT) +
           ", the first the most\nsignificant (default: the whole record as one char key)"},
      {Tie, "tie", 0, "ORDER", SortScope | MergeScope, false,
       "order of records whose keys are all equal:\n"
       "  input    their input order (the default; stable), across\n"
       "           several inputs the inputs' order\n"
       "  reverse  the exact reverse of the input order\n"
       "  speed    any order (sort only)"},
      {Memory, "memory", 'S', "SIZE", SortScope | MergeScope, false,
       "memory for the whole process; SIZE in bytes or with K, M or G\n"
       "(default: half of the machine's memory)"},
      {TempDir, "temp-dir", 'T', "DIR", SortScope | MergeScope, false,
       "folder for temporary runs (default: $TMPDIR or /tmp)"},
      {Threads, "threads", 0, "N", SortScope, false,
       "runs sorted in parallel, 1 to " + std::to_string(MaxThreads) +
           " (default: the number of cores)"},
      {Output, "output", 'o', "OUTPUT", SortScope | MergeScope, false,
       "where the result goes (default: standard output; \"-\" too)"},
      {Help, "help", 'h', nullptr, EveryScope, false, "this text"},
      {Version, "version", 0, nullptr, EveryScope, false, "the program's name and version"},
  };
}

std::optional<uint64_t> ParseNumber(std::string_view text) {
  uint64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

const char* CommandName(CommandKind kind) {
  switch (kind) {
    case CommandKind::Check:
      return "check";
    case CommandKind::Merge:
      return "merge";
    default:
      return "sort";
  }
}

unsigned ScopeOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::Check:
      return CheckScope;
    case CommandKind::Merge:
      return MergeScope;
    default:
      return SortScope;
  }
}

UsageError Explain(const OptionError& error, CommandKind kind) {
  const std::string& option = error.option();
  switch (error.kind()) {
    case OptionError::Kind::Unknown:
      return UsageError("unknown option '" + option + "'");
    case OptionError::Kind::NeedsValue:
      return UsageError("option '" + option + "' needs a value");
    case OptionError::Kind::TakesNoValue:
      return UsageError("option '" + option + "' takes no value");
    case OptionError::Kind::Repeated:
      return UsageError("option '" + option + "' is given more than once");
    case OptionError::Kind::NotInScope:
      break;
  }
  return UsageError(std::string(CommandName(kind)) + " takes no option '" + option + "'");
}

// Stores one option's value into the settings; a value it cannot take throws UsageError.
void Apply(const GivenOption& given, CommandKind kind, SortSettings& s) {
  const std::string& text = given.value;
  switch (given.row->id) {
    case RecordLength: {
      const auto value = ParseNumber(text);
      if (!value || *value < 1 || *value > SORT_MAX_RECORD_LENGTH) {
        throw UsageError("record length '" + text + "' is not a number from 1 to " +
                         std::to_string(SORT_MAX_RECORD_LENGTH));
      }
      s.recordLength = static_cast<size_t>(*value);
      break;
    }
    case Key: {
      std::string error;
      const auto key = filesort::ParseKeyText(text, error);
      if (!key) throw UsageError("bad key '" + text + "': " + error);
      s.keys.push_back(*key);
      break;
    }
    case Tie: {
      const bool speedAllowed = kind == CommandKind::Sort;
      const auto tie = filesort::ParseTieOrder(text);
      if (!tie || (*tie == SORT_TIE_SPEED && !speedAllowed)) {
        throw UsageError("tie order '" + text + "' is not " +
                         (speedAllowed ? "input, reverse or speed" : "input or reverse"));
      }
      s.tieOrder = *tie;
      break;
    }
    case Memory: {
      const auto size = ParseSize(text);
      if (!size || *size == 0) {
        throw UsageError("memory size '" + text +
                         "' is not a byte count like 64M (suffixes K, M, G)");
      }
      s.memoryLimit = *size;
      break;
    }
    case TempDir:
      if (text.empty()) throw UsageError("option '" + given.spelled + "' needs a folder name");
      s.tempFolder = text;
      break;
    case Threads: {
      const auto value = ParseNumber(text);
      if (!value || *value < 1 || *value > MaxThreads) {
        throw UsageError("thread count '" + text + "' is not a number from 1 to " +
                         std::to_string(MaxThreads));
      }
      s.threads = static_cast<unsigned>(*value);
      break;
    }
    case Output:
      // An empty name is a mistake (an unset variable, say), never standard output.
      if (text.empty()) {
        throw UsageError("option '" + given.spelled +
                         "' needs a file name (\"-\" is standard output)");
      }
      s.output = text;
      break;
    default:
      break;
  }
}

// --help and --version win wherever they stand among the options.
std::optional<CommandKind> AskedForText(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return CommandKind::Help;
    if (arg == "--version") return CommandKind::Version;
  }
  return std::nullopt;
}

}  // namespace

std::span<const OptionRow> ToolOptions() {
  static const std::vector<OptionRow> rows = BuildOptions();
  return rows;
}

std::optional<size_t> ParseSize(std::string_view text) {
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  const auto value = ParseNumber(text);
  if (!value || *value > (SIZE_MAX >> shift)) return std::nullopt;
  return static_cast<size_t>(*value << shift);
}

Defaults MachineDefaults() {
  Defaults defaults;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Half the machine's memory, as other sort programs take by default.
  defaults.memoryLimit = pages > 0 && pageSize > 0
                             ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 2
                             : size_t{1} << 30;
  const char* tmp = std::getenv("TMPDIR");
  defaults.tempFolder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  defaults.threads = std::max(1u, std::min(std::thread::hardware_concurrency(), MaxThreads));
  return defaults;
}

Command ParseCommandLine(int argc, const char* const* argv, const Defaults& defaults) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  Command command;
  if (const auto text = AskedForText(args)) {
    command.kind = *text;
    return command;
  }
  if (args.empty()) throw UsageError("a command is needed: sort, check or merge");
  const std::string& name = args[0];
  if (name == "help") return command;
  if (name == "sort") {
    command.kind = CommandKind::Sort;
  } else if (name == "check") {
    command.kind = CommandKind::Check;
  } else if (name == "merge") {
    command.kind = CommandKind::Merge;
  } else {
    throw UsageError("unknown command '" + name + "' (sort, check or merge)");
  }
  SortSettings& s = command.settings;
  s.memoryLimit = defaults.memoryLimit;
  s.tempFolder = defaults.tempFolder;
  s.threads = defaults.threads;
  ParsedArguments parsed;
  try {
    parsed = ParseOptions(ToolOptions(), std::span(args).subspan(1), ScopeOf(command.kind));
  } catch (const OptionError& error) {
    throw Explain(error, command.kind);
  }
  bool haveLength = false;
  for (const GivenOption& given : parsed.options) {
    Apply(given, command.kind, s);
    haveLength |= given.row->id == RecordLength;
  }
  s.inputs = std::move(parsed.operands);
  if (!haveLength) throw UsageError("--record-length is needed");
  // Without a key the whole record is the key, as a line is for a text sort.
  if (s.keys.empty()) {
    s.keys.push_back(
        {0, static_cast<int32_t>(s.recordLength), SORT_KEY_CHARACTERS, SORT_ASCENDING});
  }
  const std::string keyError = filesort::CheckKeys(s.keys, s.recordLength);
  if (!keyError.empty()) throw UsageError(keyError);
  if (command.kind == CommandKind::Check && s.inputs.size() > 1) {
    throw UsageError("check takes one input");
  }
  return command;
}

}  // namespace fixrec::tool
