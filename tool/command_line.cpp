#include "tool/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <thread>
#include <vector>

#include "filesort/key_text.h"
#include "filesort/record_format.h"

namespace fixrec::tool {
namespace {

using filesort::SortSettings;

// Which commands take an option: a bit each.
constexpr unsigned SortScope = 1;
constexpr unsigned CheckScope = 2;
constexpr unsigned MergeScope = 4;
constexpr unsigned CopyScope = 8;
constexpr unsigned EveryScope = SortScope | CheckScope | MergeScope | CopyScope;
constexpr unsigned BatchScope = SortScope | MergeScope | CopyScope;

enum OptionId {
  RecordLength,
  Format,
  PadShort,
  Key,
  Tie,
  Memory,
  TempDir,
  Threads,
  Output,
  Control,
  ControlText,
  Unique,
  Duplicates,
  Skip,
  StopAfter,
  Help,
  Version
};

std::vector<OptionRow> BuildOptions() {
  const std::string recordLimit = std::to_string(SORT_MAX_RECORD_LENGTH);
  return {
      {RecordLength, "record-length", 0, "N", EveryScope, false,
       "record length in bytes, 1 to " + recordLimit +
           " (required, but for lines);\n"
           "VB: the longest record, its descriptor word included;\n"
           "lines: the longest line, its newline not counted"},
      {Format, "record-format", 0, "FORMAT", EveryScope, false,
       "how records lie in the inputs:\n"
       "  F      every record --record-length bytes (the default)\n"
       "  VB     each record starts with a 4-byte descriptor word, its\n"
       "         length in the first two bytes, big-endian, counting the\n"
       "         word (V: the same); positions count the word, so the\n"
       "         first data byte is position 4\n"
       "  lines  each record ends at a newline, which is part of no key;\n"
       "         a key past a line's end is padded with blanks"},
      {PadShort, "pad-short", 0, nullptr, SortScope | CheckScope | MergeScope, false,
       "VB: a key past a record's end is padded with binary zeros\n"
       "(OPTION VLSHRT) instead of being an error"},
      {Key, "key", 'k', "KEY", SortScope | CheckScope | MergeScope, true,
       "a sort key (see KEYS); up to " + std::to_string(SORT_MAX_KEY_COUNT) +
           ", the first the most\nsignificant (default: the whole record as one char key)"},
      {Tie, "tie", 0, "ORDER", SortScope | MergeScope, false,
       "order of records whose keys are all equal:\n"
       "  input    their input order (the default; stable), across\n"
       "           several inputs the inputs' order\n"
       "  reverse  the exact reverse of the input order\n"
       "  speed    the order the library finds fastest; the same\n"
       "           input always gives the same output, and input\n"
       "           already in order stays as it is (sort only)"},
      {Memory, "memory", 'S', "SIZE", SortScope | MergeScope, false,
       "memory for the whole process; SIZE in bytes or with K, M or G\n"
       "(default: half of the machine's memory)"},
      {TempDir, "temp-dir", 'T', "DIR", EveryScope, false,
       "folder for temporary runs, and for the copy of variable-length\n"
       "records read from a pipe (default: $TMPDIR or /tmp)"},
      {Threads, "threads", 0, "N", SortScope, false,
       "runs sorted in parallel, 1 to " + std::to_string(MaxThreads) +
           " (default: the number of cores)"},
      {Output, "output", 'o', "OUTPUT", BatchScope, true,
       "where the result goes (default: standard output, unless OUTFILs\n"
       "give the outputs; \"-\" too);\n"
       "--output NAME=PATH: the file of OUTFIL FNAMES=NAME"},
      {Control, "control", 0, "FILE", BatchScope, true,
       "control statements from FILE (\"-\": standard input); see\nCONTROL STATEMENTS"},
      {ControlText, "control-text", 'c', "TEXT", BatchScope, true,
       "control statements given as TEXT (\"-\": standard input)"},
      {Unique, "unique", 0, nullptr, SortScope | MergeScope, false,
       "keep the first record of each key (SUM FIELDS=NONE)"},
      {Duplicates, "duplicates", 0, "PATH", SortScope | MergeScope, false,
       "the records --unique or SUM dropped, in sorted order"},
      {Skip, "skip", 0, "N", BatchScope, false, "drop the first N records read (SKIPREC=N)"},
      {StopAfter, "stop-after", 0, "N", BatchScope, false,
       "stop reading after N selected records (STOPAFT=N)"},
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
    case CommandKind::Copy:
      return "copy";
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
    case CommandKind::Copy:
      return CopyScope;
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

// NAME=PATH of --output, NAME in capitals, or nullopt for a plain path. A NAME is what
// OUTFIL FNAMES takes: a letter (or _ @ # $), then letters, digits and - _ @ # $.
std::optional<std::pair<std::string, std::string>> SplitNamedOutput(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == 0 || equals == std::string_view::npos) return std::nullopt;
  std::string name(text.substr(0, equals));
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = std::isalpha(c) || c == '_' || c == '@' || c == '#' || c == '$';
    if (!letter && (i == 0 || (!std::isdigit(c) && c != '-'))) return std::nullopt;
    name[i] = static_cast<char>(std::toupper(c));
  }
  return std::make_pair(std::move(name), std::string(text.substr(equals + 1)));
}

// Stores one batch option's value into the request; throws UsageError.
void ApplyBatch(const GivenOption& given, BatchRequest& batch) {
  const std::string& text = given.value;
  switch (given.row->id) {
    case Control:
    case ControlText:
      batch.controls.push_back({given.row->id == Control, text});
      break;
    case Unique:
      batch.unique = true;
      break;
    case Duplicates:
      if (text.empty()) throw UsageError("option '" + given.spelled + "' needs a file name");
      batch.duplicates = text;
      break;
    case Skip:
    case StopAfter: {
      const auto value = ParseNumber(text);
      if (!value) throw UsageError("record count '" + text + "' is not a number");
      (given.row->id == Skip ? batch.skip : batch.stopAfter) = *value;
      break;
    }
    default:
      break;
  }
}

// Stores one option's value into the settings; a value it cannot take throws UsageError.
void Apply(const GivenOption& given, CommandKind kind, SortSettings& s, BatchRequest& batch,
           bool& haveOutput) {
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
    case Format: {
      const auto format = filesort::ParseRecordFormat(text);
      if (!format) throw UsageError("record format '" + text + "' is not F, VB, V or lines");
      s.recordFormat = *format;
      break;
    }
    case PadShort:
      s.padShortRecords = true;
      break;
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
      if (const auto named = SplitNamedOutput(text); named && given.spelled == "--output") {
        batch.namedOutputs.push_back(*named);
        break;
      }
      if (haveOutput) throw UsageError("option '--output' is given more than once");
      haveOutput = true;
      s.output = text;
      break;
    default:
      ApplyBatch(given, batch);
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
  if (args.empty()) throw UsageError("a command is needed: sort, merge, copy or check");
  const std::string& name = args[0];
  if (name == "help") return command;
  if (name == "sort") {
    command.kind = CommandKind::Sort;
  } else if (name == "check") {
    command.kind = CommandKind::Check;
  } else if (name == "merge") {
    command.kind = CommandKind::Merge;
  } else if (name == "copy") {
    command.kind = CommandKind::Copy;
  } else {
    throw UsageError("unknown command '" + name + "' (sort, merge, copy or check)");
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
  bool haveOutput = false;
  for (const GivenOption& given : parsed.options) {
    Apply(given, command.kind, s, command.batch, haveOutput);
    haveLength |= given.row->id == RecordLength;
  }
  s.inputs = std::move(parsed.operands);
  const bool variable = s.recordFormat != filesort::RecordFormat::Fixed;
  if (!haveLength && s.recordFormat != filesort::RecordFormat::Lines) {
    throw UsageError("--record-length is needed");
  }
  if (s.recordFormat == filesort::RecordFormat::Variable &&
      (s.recordLength < filesort::DescriptorBytes ||
       s.recordLength > filesort::MaxVariableLength)) {
    throw UsageError("the record length of VB records is from 4 to " +
                     std::to_string(filesort::MaxVariableLength) +
                     ", the descriptor word included");
  }
  if (variable && (command.batch.unique || command.batch.duplicates || command.batch.skip ||
                   command.batch.stopAfter || !command.batch.namedOutputs.empty())) {
    throw UsageError(
        "--unique, --duplicates, --skip, --stop-after and named outputs take fixed-length "
        "records only (--record-format F)");
  }
  if (variable && (command.kind == CommandKind::Copy || command.batch.Used())) return command;
  // The batch step finds its keys (--key or SORT/MERGE FIELDS, else the whole record
  // after INREC) when it reads its statements.
  if (command.kind == CommandKind::Copy || command.batch.Used()) return command;
  // Without a key the whole record is the key, as a line is for a text sort (variable
  // records: up to the longest, see filesort/variable_records.h).
  if (s.keys.empty() && !variable) {
    s.keys.push_back(
        {0, static_cast<int32_t>(s.recordLength), SORT_KEY_CHARACTERS, SORT_ASCENDING});
  }
  // Lines of any length take keys anywhere; a key past a short record's end is padded.
  const size_t keyRoom =
      s.recordLength != 0 ? s.recordLength : static_cast<size_t>(SORT_MAX_RECORD_LENGTH);
  const std::string keyError =
      variable && s.keys.empty() ? "" : filesort::CheckKeys(s.keys, keyRoom);
  if (!keyError.empty()) throw UsageError(keyError);
  if (command.kind == CommandKind::Check && s.inputs.size() > 1) {
    throw UsageError("check takes one input");
  }
  return command;
}

}  // namespace fixrec::tool
