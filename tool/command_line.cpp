#include "tool/command_line.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <thread>
#include <vector>

#include "filesort/key_text.h"

namespace fixrec::tool {
namespace {

using filesort::SortSettings;

constexpr unsigned kMaxThreads = 256;

std::optional<uint64_t> ParseNumber(std::string_view text) {
  uint64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Which options each command takes.
struct Allowed {
  bool tie, speed, memory, tempDir, threads, output, batch;
};
Allowed AllowedFor(CommandKind kind) {
  switch (kind) {
    case CommandKind::kSort:
      return {true, true, true, true, true, true, true};
    case CommandKind::kMerge:
      return {true, false, true, true, false, true, true};
    case CommandKind::kCopy:
      return {false, false, false, false, false, true, true};
    default:
      return {false, false, false, false, false, false, false};
  }
}

class Parser {
 public:
  Parser(int argc, const char* const* argv) : args_(argv + 1, argv + argc) {}

  bool Done() const { return next_ >= args_.size(); }
  std::string_view Peek() const { return args_[next_]; }
  std::string_view Take() { return args_[next_++]; }

  // The value of an option given as "--name VALUE" or "--name=VALUE".
  std::string_view Value(std::string_view option, std::string_view inlineValue, bool hasInline) {
    if (hasInline) return inlineValue;
    if (Done()) throw UsageError("option '" + std::string(option) + "' needs a value");
    return Take();
  }

 private:
  std::vector<std::string_view> args_;
  size_t next_ = 0;
};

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

void ApplyOption(std::string_view name, Parser& parser, std::string_view inlineValue,
                 bool hasInline, const Allowed& allowed, CommandKind kind, SortSettings& s,
                 BatchRequest& batch, bool& haveLength) {
  const std::string shown(name);
  auto refuse = [&] {
    const char* command = kind == CommandKind::kCheck   ? "check"
                          : kind == CommandKind::kMerge ? "merge"
                          : kind == CommandKind::kCopy  ? "copy"
                                                        : "sort";
    throw UsageError(std::string(command) + " takes no option '" + shown + "'");
  };
  if (name == "--record-length") {
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    const auto value = ParseNumber(text);
    if (!value || *value < 1 || *value > SORT_MAX_RECORD_LENGTH) {
      throw UsageError("record length '" + std::string(text) + "' is not a number from 1 to " +
                       std::to_string(SORT_MAX_RECORD_LENGTH));
    }
    s.recordLength = static_cast<size_t>(*value);
    haveLength = true;
  } else if (name == "--key" || name == "-k") {
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    std::string error;
    const auto key = filesort::ParseKeyText(text, error);
    if (!key) throw UsageError("bad key '" + std::string(text) + "': " + error);
    s.keys.push_back(*key);
  } else if (name == "--tie") {
    if (!allowed.tie) refuse();
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    const auto tie = filesort::ParseTieOrder(text);
    if (!tie || (*tie == SORT_TIE_SPEED && !allowed.speed)) {
      throw UsageError("tie order '" + std::string(text) + "' is not " +
                       (allowed.speed ? "input, reverse or speed" : "input or reverse"));
    }
    s.tieOrder = *tie;
  } else if (name == "--memory" || name == "-S") {
    if (!allowed.memory) refuse();
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    const auto size = ParseSize(text);
    if (!size || *size == 0) {
      throw UsageError("memory size '" + std::string(text) +
                       "' is not a byte count like 64M (suffixes K, M, G)");
    }
    s.memoryLimit = *size;
  } else if (name == "--temp-dir" || name == "-T") {
    if (!allowed.tempDir) refuse();
    s.tempFolder = std::string(parser.Value(name, inlineValue, hasInline));
  } else if (name == "--threads") {
    if (!allowed.threads) refuse();
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    const auto value = ParseNumber(text);
    if (!value || *value < 1 || *value > kMaxThreads) {
      throw UsageError("thread count '" + std::string(text) + "' is not a number from 1 to " +
                       std::to_string(kMaxThreads));
    }
    s.threads = static_cast<unsigned>(*value);
  } else if (name == "--output" || name == "-o") {
    if (!allowed.output) refuse();
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    if (const auto named = SplitNamedOutput(text); named && name == "--output") {
      if (!allowed.batch) refuse();
      batch.namedOutputs.push_back(*named);
    } else {
      s.output = std::string(text);
    }
  } else if (name == "--control" || name == "-c") {
    if (!allowed.batch) refuse();
    batch.controls.push_back(
        {name == "--control", std::string(parser.Value(name, inlineValue, hasInline))});
  } else if (name == "--unique") {
    if (!allowed.batch) refuse();
    if (hasInline) throw UsageError("option '--unique' takes no value");
    batch.unique = true;
  } else if (name == "--duplicates") {
    if (!allowed.batch) refuse();
    batch.duplicates = std::string(parser.Value(name, inlineValue, hasInline));
  } else if (name == "--skip" || name == "--stop-after") {
    if (!allowed.batch) refuse();
    const std::string_view text = parser.Value(name, inlineValue, hasInline);
    const auto value = ParseNumber(text);
    if (!value) throw UsageError("record count '" + std::string(text) + "' is not a number");
    (name == "--skip" ? batch.skip : batch.stopAfter) = *value;
  } else {
    throw UsageError("unknown option '" + shown + "'");
  }
}

}  // namespace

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
  defaults.threads = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
  return defaults;
}

Command ParseCommandLine(int argc, const char* const* argv, const Defaults& defaults) {
  Parser parser(argc, argv);
  Command command;
  if (parser.Done()) throw UsageError("a command is needed: sort, merge, copy or check");
  const std::string_view name = parser.Take();
  if (name == "--help" || name == "-h" || name == "help") return command;
  if (name == "sort") {
    command.kind = CommandKind::kSort;
  } else if (name == "check") {
    command.kind = CommandKind::kCheck;
  } else if (name == "merge") {
    command.kind = CommandKind::kMerge;
  } else if (name == "copy") {
    command.kind = CommandKind::kCopy;
  } else {
    throw UsageError("unknown command '" + std::string(name) + "' (sort, merge, copy or check)");
  }
  SortSettings& s = command.settings;
  s.memoryLimit = defaults.memoryLimit;
  s.tempFolder = defaults.tempFolder;
  s.threads = defaults.threads;
  const Allowed allowed = AllowedFor(command.kind);
  bool haveLength = false;
  bool optionsEnded = false;
  while (!parser.Done()) {
    const std::string_view arg = parser.Take();
    if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      s.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      command.kind = CommandKind::kHelp;
      return command;
    }
    const size_t equals = arg.find('=');
    const bool hasInline = arg.starts_with("--") && equals != std::string_view::npos;
    const std::string_view option = hasInline ? arg.substr(0, equals) : arg;
    const std::string_view value = hasInline ? arg.substr(equals + 1) : std::string_view();
    ApplyOption(option, parser, value, hasInline, allowed, command.kind, s, command.batch,
                haveLength);
  }
  if (!haveLength) throw UsageError("--record-length is needed");
  // With control statements the keys may come from SORT or MERGE FIELDS; the job's plan
  // checks them there.
  if (command.kind != CommandKind::kCopy && !command.batch.Used()) {
    const std::string keyError = filesort::CheckKeys(s.keys, s.recordLength);
    if (!keyError.empty()) throw UsageError(keyError);
  }
  if (command.kind == CommandKind::kCheck && s.inputs.size() > 1) {
    throw UsageError("check takes one input");
  }
  return command;
}

}  // namespace fixrec::tool
