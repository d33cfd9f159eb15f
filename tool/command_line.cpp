/*
 * Turns argv into a Command: the first argument picks the command, a table of options drives the
 * parse, and each option found is stored into the sort settings or the batch request. Storing
 * happens in command-line order, so anything that depends on several options (-r on the keys,
 * --charset on decimal keys, the record length on the format) is settled after the last one. A
 * sort given -m or -C is parsed again as a merge or a check. Keys are checked here for plain
 * sorts, merges and checks; copies and batch requests return before that. Command lines that
 * cannot be run end as UsageError.
 */
#include "tool/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>
#include <vector>

#include "filesort/key_text.h"
#include "filesort/record_format.h"
#include "sortlib/sortlib.h"

namespace fixrec::tool {
namespace {

using filesort::SortSettings;

// Which commands take an option: a bit each.
constexpr unsigned SortScope = 1;
constexpr unsigned CheckScope = 2;
constexpr unsigned MergeScope = 4;
constexpr unsigned CopyScope = 8;
// Must list each command bit: an option with this scope is accepted by all four commands, and a
// new command left out here would refuse --record-length, --charset and the like.
constexpr unsigned EveryScope = SortScope | CheckScope | MergeScope | CopyScope;
// The commands that write records. A check is left out, so --output, --control and --skip are
// refused for it before Apply runs.
constexpr unsigned BatchScope = SortScope | MergeScope | CopyScope;

// Each table row carries one of these ids, and Apply, ApplyBatch and CommandOfModes choose their
// action by it. An id added here needs a row in BuildOptions and a case in Apply or ApplyBatch,
// since ids without a case fall through to a default that stores nothing.
enum OptionId {
  RecordLength,
  Input,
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
  Symnames,
  Unique,
  Duplicates,
  Skip,
  StopAfter,
  Charset,
  Help,
  Version,
  Stable,
  Reverse,
  MergeMode,
  CheckMode
};

// The flag after the scope marks options that may be repeated. It is set for record-length and
// output because of their NAME=... forms; Apply itself refuses a second plain value of either.
// Every row includes SortScope, which ParseCommandOptions relies on: its first parse reads a sort
// line that may turn out to be a merge or a check.
std::vector<OptionRow> BuildOptions() {
  // The limits in the help texts are built from the library's constants, so --help and the range
  // checks in Apply cannot drift apart.
  const std::string recordLimit = std::to_string(SORT_MAX_RECORD_LENGTH);
  return {
      {RecordLength, "record-length", 0, "N", EveryScope, true,
       "record length in bytes, 1 to " + recordLimit +
           " (required, but for lines);\n"
           "--record-length NAME=N: that of the join input NAME;\n"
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
      {Memory,
       "memory",
       'S',
       "SIZE",
       SortScope | MergeScope,
       false,
       "memory for the whole process; SIZE in bytes, with K, M or G, or\n"
       "as a percentage of the machine's memory (default: 50%)",
       {"buffer-size"}},
      {TempDir,
       "temp-dir",
       'T',
       "DIR",
       EveryScope,
       true,
       "folder for temporary runs, and for the copy of variable-length\n"
       "records read from a pipe (default: $TMPDIR or /tmp); several\n"
       "are used in turn, one temporary file in each",
       {"temporary-directory"}},
      {Threads,
       "threads",
       0,
       "N",
       SortScope,
       false,
       "runs sorted in parallel, 1 to " + std::to_string(SORT_MAX_THREAD_COUNT) +
           " (default: the number of cores)",
       {"parallel"}},
      {Output, "output", 'o', "OUTPUT", BatchScope, true,
       "where the result goes (default: standard output, unless OUTFILs\n"
       "give the outputs; \"-\" too);\n"
       "--output NAME=PATH: the file of OUTFIL FNAMES=NAME"},
      {Input, "input", 0, "NAME=PATH", SortScope | CopyScope, true,
       "the file of the join input NAME (a JOINKEYS's F1=NAME or\n"
       "F2=NAME, or SORTJNF1 and SORTJNF2 for FILE=F1 and FILE=F2)"},
      {Control, "control", 0, "FILE", BatchScope, true,
       "control statements from FILE (\"-\": standard input); see\nCONTROL STATEMENTS"},
      {ControlText, "control-text", 'c', "TEXT", BatchScope, true,
       "control statements given as TEXT (\"-\": standard input)"},
      {Symnames, "symnames", 0, "FILE", BatchScope, false,
       "names for fields and constants (NAME,p,l,f or NAME,C'...'), used\nin the statements"},
      {Unique, "unique", 'u', nullptr, SortScope | MergeScope, false,
       "keep the first record of each key (SUM FIELDS=NONE)"},
      {Duplicates, "duplicates", 0, "PATH", SortScope | MergeScope, false,
       "the records --unique or SUM dropped, in sorted order"},
      {Skip, "skip", 0, "N", BatchScope, false, "drop the first N records read (SKIPREC=N)"},
      {StopAfter, "stop-after", 0, "N", BatchScope, false,
       "stop reading after N selected records (STOPAFT=N)"},
      {Charset, "charset", 0, "NAME", EveryScope, false,
       "the character set of the records' text: ascii (the default),\n"
       "ebcdic (EBCDIC code page 037) or one of the EBCDIC code pages\n" +
           batch::TextEncoding::CodePageNumbers(12) +
           ".\n"
           "Text is ASCII unless this says otherwise: C'...' constants, the\n"
           "blanks of X and the padding of text constants are written in\n"
           "it, CSF/FS fields read in it, TRAN=ETOA/ATOE use its page. A\n"
           "summed zoned field keeps its own encoding whatever it is: its\n"
           "digit zone (3x or Fx) and the sign style of the kept record's\n"
           "field (7x, C/D/F zones or the letters {A-I }J-R)"},
      {Stable, "stable", 's', nullptr, SortScope | MergeScope, false,
       "equal records in input order: what fixrec does anyway\n"
       "(--tie input)"},
      {Reverse, "reverse", 'r', nullptr, SortScope | MergeScope | CheckScope, false,
       "reverse the direction of every key (equal records stay in\n"
       "input order)"},
      {MergeMode, "merge", 'm', nullptr, SortScope | MergeScope, false,
       "merge sorted inputs: sort -m is fixrec merge"},
      {CheckMode,
       "check",
       'C',
       "quiet",
       SortScope | CheckScope,
       false,
       "check the order: sort -C is fixrec check; --check=quiet (and -C)\n"
       "only sets the exit status",
       {},
       true},
      {Help, "help", 'h', nullptr, EveryScope, false, "this text"},
      {Version, "version", 0, nullptr, EveryScope, false, "the program's name and version"},
  };
}

// Option values are numbers as the key texts write them.
using filesort::ParseNumber;

// The command word for messages. Kinds without a case of their own read as "sort"; the callers
// here pass only the four commands that take options.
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

// One bit per command, to be tested against the scope of an option's row. It has to follow any
// change of command.kind, which is why ParseCommandOptions calls it again after a switch.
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

// Words a parse error for the user. The result is returned, not thrown, because
// ParseCommandOptions throws it as it is in one place and puts its text into a longer message in
// another. The kind matters only for options the command does not take.
UsageError Explain(const OptionError& error, CommandKind kind) {
  const std::string& option = error.option();
  switch (error.kind()) {
    case OptionError::Kind::Unknown:
      if (option == "-z" || option == "--zero-terminated") {
        return UsageError("option '" + option +
                          "' (lines ended by a zero byte) does not apply: fixrec's records "
                          "have a fixed length and no end marks; give --record-length N");
      }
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
  // Reached for NotInScope: a copy given --key reports "copy takes no option '--key'".
  return UsageError(std::string(CommandName(kind)) + " takes no option '" + option + "'");
}

// NAME=PATH of --output, NAME in capitals, or nullopt for a plain path. A NAME is what
// OUTFIL FNAMES takes: a letter (or _ @ # $), then letters, digits and - _ @ # $.
std::optional<std::pair<std::string, std::string>> SplitNamedOutput(std::string_view text) {
  // The first '=' splits, so the path may hold more of them: "out=a=b" gives OUT and "a=b".
  const size_t equals = text.find('=');
  // With no '=' or nothing before it there is no name, and the text is left to the caller as a
  // plain value.
  if (equals == 0 || equals == std::string_view::npos) return std::nullopt;
  std::string name(text.substr(0, equals));
  // One character outside the set makes the whole text a plain path: "./a=b" fails at the dot and
  // "2x=a" at the leading digit, while "x2=a" is a name.
  for (size_t i = 0; i < name.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char above 127 can
    // be.
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = std::isalpha(c) || c == '_' || c == '@' || c == '#' || c == '$';
    if (!letter && (i == 0 || (!std::isdigit(c) && c != '-'))) return std::nullopt;
    // Capitals make the callers' duplicate checks blind to case: "a=one" and "A=two" name the same
    // thing.
    name[i] = static_cast<char>(std::toupper(c));
  }
  // The part after '=' may be empty here. Callers that need a path or a number check it
  // themselves.
  return std::make_pair(std::move(name), std::string(text.substr(equals + 1)));
}

// Stores one batch option's value into the request; throws UsageError.
void ApplyBatch(const GivenOption& given, BatchRequest& batch) {
  // Called from Apply's default case for the options that only the batch request holds. Values are
  // stored as text or counts; the statements themselves are not read at this point.
  const std::string& text = given.value;
  switch (given.row->id) {
    case Control:
    case ControlText:
      // Other sort programs take -c for a check: a file name here is that habit.
      if (given.row->id == ControlText && text != "-" && access(text.c_str(), F_OK) == 0) {
        throw UsageError("'" + given.spelled +
                         "' takes control statements; did you mean --control FILE, or fixrec "
                         "check?");
      }
      // Files and texts share one list, so their order on the command line is kept even when
      // --control and -c are mixed.
      batch.controls.push_back({given.row->id == Control, text});
      break;
    case Symnames:
      if (text.empty()) throw UsageError("option '" + given.spelled + "' needs a file name");
      batch.symnames = text;
      break;
    case Unique:
      batch.unique = true;
      break;
    case Duplicates:
      if (text.empty()) throw UsageError("option '" + given.spelled + "' needs a file name");
      batch.duplicates = text;
      break;
    // Both options take a record count and differ only in the field it lands in, so they share the
    // number check.
    case Skip:
    case StopAfter: {
      const auto value = ParseNumber(text);
      if (!value) throw UsageError("record count '" + text + "' is not a number");
      (given.row->id == Skip ? batch.skip : batch.stopAfter) = *value;
      break;
    }
    // Ids with nothing to store, such as those of --help and --version, end here without effect.
    default:
      break;
  }
}

// --memory's value: a byte count, or a percentage of the machine's memory ("50%").
std::optional<size_t> ParseMemory(std::string_view text, size_t physicalMemory) {
  // Without a percent sign the value is a byte count, with the suffixes ParseSize knows.
  if (!text.ends_with('%')) return ParseSize(text);
  const auto percent = ParseNumber(text.substr(0, text.size() - 1));
  // More than 100 percent is refused here. 0% passes and gives zero bytes, which Apply then
  // refuses.
  if (!percent || *percent > 100) return std::nullopt;
  // The product is formed in double, so it cannot wrap around in size_t. With 16 GiB and "25%" the
  // result is 4 GiB.
  return static_cast<size_t>(static_cast<double>(physicalMemory) * *percent / 100);
}

// What the options given so far said, where a later option or the end of the line needs it.
struct Given {
  // Set by the plain form only. --record-length NAME=N leaves it false, so a plain length may
  // still be given beside the named ones.
  bool recordLength = false;
  // Set by the plain form only, so one plain output may stand beside any number of named ones.
  bool output = false;
  // Tells the default folder from a given one: the first --temp-dir replaces it, later ones are
  // added.
  bool tempFolder = false;
  // Needed because the stored tie order alone does not show whether the user asked for it.
  bool tie = false;
  bool stable = false;
  // Only noted during the loop, since -r may stand before the keys it reverses.
  bool reverse = false;
};

// Stores one option's value into the settings; a value it cannot take throws UsageError.
void Apply(const GivenOption& given, CommandKind kind, const Defaults& defaults, SortSettings& s,
           BatchRequest& batch, Given& seen) {
  // Runs once per given option, in command-line order. The kind passed in is the one after -m or
  // -C has taken effect, so a sort turned into a merge is held to the merge's rules.
  const std::string& text = given.value;
  switch (given.row->id) {
    case RecordLength: {
      // The named form is tried first: "IN1=80" is the length of one join input, while "80" has no
      // '=' and goes on to the plain case.
      if (const auto named = SplitNamedOutput(text)) {
        const auto value = ParseNumber(named->second);
        if (!value || *value < 1 || *value > SORT_MAX_RECORD_LENGTH) {
          throw UsageError("record length '" + named->second + "' of " + named->first +
                           " is not a number from 1 to " + std::to_string(SORT_MAX_RECORD_LENGTH));
        }
        // Names arrive in capitals, so "in1=80" and "IN1=100" clash here. The table allows the
        // option to repeat, so this check is what catches it.
        for (const auto& [name, length] : batch.joinInputs.lengths) {
          if (name == named->first) throw UsageError("--record-length " + name + " is given twice");
        }
        batch.joinInputs.lengths.emplace_back(named->first, static_cast<size_t>(*value));
        break;
      }
      // The table lets the option repeat for its named form, so a second plain length has to be
      // refused here.
      if (seen.recordLength) throw UsageError("option '--record-length' is given more than once");
      seen.recordLength = true;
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
      // Keys are kept in the order given, the first being the most significant.
      s.keys.push_back(*key);
      break;
    }
    case Tie: {
      // False for "sort -m" too, since the kind is already Merge by then.
      const bool speedAllowed = kind == CommandKind::Sort;
      const auto tie = filesort::ParseTieOrder(text);
      if (!tie || (*tie == SORT_TIE_SPEED && !speedAllowed)) {
        throw UsageError("tie order '" + text + "' is not " +
                         (speedAllowed ? "input, reverse or speed" : "input or reverse"));
      }
      s.tieOrder = *tie;
      seen.tie = true;
      break;
    }
    case Memory: {
      const auto size = ParseMemory(text, defaults.physicalMemory);
      // Zero is refused along with unreadable text, which covers "0", "0K" and "0%".
      if (!size || *size == 0) {
        throw UsageError("memory size '" + text +
                         "' is not a byte count like 64M (suffixes K, M, G) or a percentage "
                         "of the machine's memory from 1% to 100%");
      }
      s.memoryLimit = *size;
      break;
    }
    // With "-T a -T b" the main folder becomes a and the later list holds b; the default from the
    // environment is then no longer used.
    case TempDir:
      if (text.empty()) throw UsageError("option '" + given.spelled + "' needs a folder name");
      (seen.tempFolder ? s.laterTempFolders.emplace_back() : s.tempFolder) = text;
      seen.tempFolder = true;
      break;
    case Threads: {
      const auto value = ParseNumber(text);
      if (!value || *value < 1 || *value > static_cast<uint64_t>(SORT_MAX_THREAD_COUNT)) {
        throw UsageError("thread count '" + text + "' is not a number from 1 to " +
                         std::to_string(SORT_MAX_THREAD_COUNT));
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
      // Only the long spelling takes NAME=PATH. After -o the same text is a plain path, so "-o
      // A=b" names a file called "A=b".
      if (const auto named = SplitNamedOutput(text); named && given.spelled == "--output") {
        if (named->second.empty()) {
          throw UsageError("option '--output " + text +
                           "' needs a file name (\"-\" is standard output)");
        }
        for (const auto& [name, path] : batch.namedOutputs) {
          if (name == named->first) {
            throw UsageError("the output " + name + " is given twice: --output " + name + "=" +
                             path + " and --output " + text);
          }
        }
        // Leaves the case before seen.output is touched, so named outputs do not count as the
        // plain one.
        batch.namedOutputs.push_back(*named);
        break;
      }
      if (seen.output) throw UsageError("option '--output' is given more than once");
      seen.output = true;
      s.output = text;
      break;
    case Input: {
      // Unlike --output, there is no plain form: text without a valid name or with an empty path
      // is an error, since plain inputs are operands.
      const auto named = SplitNamedOutput(text);
      if (!named || named->second.empty()) {
        throw UsageError("option '--input " + text + "' is not NAME=PATH");
      }
      for (const auto& [name, path] : batch.joinInputs.paths) {
        if (name == named->first) {
          throw UsageError("the input " + name + " is given twice: --input " + name + "=" + path +
                           " and --input " + text);
        }
      }
      batch.joinInputs.paths.push_back(*named);
      break;
    }
    case Charset: {
      // Named gives a null pointer for a name it does not know, so the test must come before the
      // pointer is stored; ParseCommandLine later reads through batch.text.
      const batch::TextEncoding* charset = batch::TextEncoding::Named(text);
      if (charset == nullptr) {
        throw UsageError("charset '" + text + "' is not " + batch::TextEncoding::KnownNames());
      }
      batch.text = charset;
      break;
    }
    // Stable and Reverse are only noted here. ApplyOrderHabits acts on them once the tie order and
    // all keys are known.
    case Stable:
      seen.stable = true;
      break;
    case Reverse:
      seen.reverse = true;
      break;
    case MergeMode:
    case CheckMode:
      break;  // read by CommandOfModes before the options are applied
    default:
      ApplyBatch(given, batch);
      break;
  }
}

// The command that -m or -C of a sort makes it, as other sort programs read them, and
// whether the check is quiet; nullopt when neither is given. Throws UsageError for both.
std::optional<CommandKind> CommandOfModes(const ParsedArguments& parsed, bool& quiet) {
  // Both point into parsed.options and are good only while parsed lives. The options are looked
  // through to the end, so that giving both modes is found in either order.
  const GivenOption* merge = nullptr;
  const GivenOption* check = nullptr;
  for (const GivenOption& given : parsed.options) {
    if (given.row->id == MergeMode) merge = &given;
    if (given.row->id == CheckMode) check = &given;
  }
  if (merge != nullptr && check != nullptr) {
    throw UsageError("'" + merge->spelled + "' merges and '" + check->spelled +
                     "' checks: give one of them");
  }
  if (merge != nullptr) return CommandKind::Merge;
  if (check == nullptr) return std::nullopt;
  const std::string& mode = check->value;
  // The spelling decides first: -C is quiet whatever its value. A bare --check has an empty value
  // and reports as --check=diagnose-first does.
  if (check->spelled == "-C" || mode == "quiet" || mode == "silent") {
    quiet = true;
  } else if (!mode.empty() && mode != "diagnose-first") {
    throw UsageError("check mode '" + mode + "' is not quiet, silent or diagnose-first");
  }
  return CommandKind::Check;
}

// Reads the options of a command, switching a sort to the command its -m or -C asks for.
ParsedArguments ParseCommandOptions(std::span<const std::string> args, Command& command) {
  // The first parse uses the scope of the command as typed. For a sort that admits each option in
  // the table, so -m or -C is found before the stricter scope of the merge or check is applied.
  try {
    ParsedArguments parsed = ParseOptions(ToolOptions(), args, ScopeOf(command.kind));
    const auto mode = CommandOfModes(parsed, command.quietCheck);
    // Nothing to switch: no mode was given, or it names the command already running, as in "merge
    // -m" or "check -C".
    if (!mode || *mode == command.kind) return parsed;
    // Set before the second parse, because both the scope and the error texts below are taken from
    // it.
    command.kind = *mode;
    try {
      // Same arguments, narrower scope. "sort -m --threads 4" passes the first parse and fails
      // here, as a merge takes no --threads. The rows of -m and -C carry the merge and check bits
      // too; without them this parse would refuse the very option that caused it.
      return ParseOptions(ToolOptions(), args, ScopeOf(command.kind));
    } catch (const OptionError& error) {
      // Other errors go on to the outer handler, which words them. The UsageError below is no
      // OptionError and passes that handler untouched.
      if (error.kind() != OptionError::Kind::NotInScope) throw;
      throw UsageError(std::string(*mode == CommandKind::Merge ? "-m" : "-C") + " makes this " +
                       CommandName(command.kind) + ", and " + Explain(error, command.kind).what());
    }
  } catch (const OptionError& error) {
    throw Explain(error, command.kind);
  }
}

// -s and -r as other sort programs read them: -s is the input order of equal records,
// fixrec's own, and -r reverses every key, equal records still in input order.
void ApplyOrderHabits(const Given& seen, SortSettings& s, const BatchRequest& batch) {
  // "--stable --tie input" asks for the same thing twice and is accepted; the other two tie orders
  // contradict it.
  if (seen.stable && seen.tie && s.tieOrder != SORT_TIE_INPUT_ORDER) {
    throw UsageError("--stable keeps equal records in input order; it does not go with --tie " +
                     std::string(s.tieOrder == SORT_TIE_SPEED ? "speed" : "reverse"));
  }
  if (!seen.reverse) return;
  // With -r but no --key, the keys are either in the control statements, which are not read yet
  // and so cannot be reversed here, or the whole record.
  if (s.keys.empty()) {
    if (!batch.controls.empty()) {
      throw UsageError(
          "--reverse reverses the --key directions; with control statements, write D in "
          "SORT FIELDS instead");
    }
    // Added as ascending on purpose: the loop below flips it with the rest, so the whole record
    // ends up descending.
    s.keys.push_back(
        {0, static_cast<int32_t>(s.recordLength), SORT_KEY_CHARACTERS, SORT_ASCENDING});
  }
  // Each key is flipped by itself, so ascending, descending becomes descending, ascending. The tie
  // order is left alone, which keeps equal records in input order.
  for (SortKey& key : s.keys) {
    key.direction = key.direction == SORT_ASCENDING ? SORT_DESCENDING : SORT_ASCENDING;
  }
}

// --help and --version win wherever they stand among the options.
std::optional<CommandKind> AskedForText(const std::vector<std::string>& args) {
  // Works on the raw arguments, before any command or option is checked, so help is given even
  // when the rest of the line is wrong. After "--" come operands, and a file may be called --help.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return CommandKind::Help;
    if (arg == "--version") return CommandKind::Version;
  }
  return std::nullopt;
}

}  // namespace

std::span<const OptionRow> ToolOptions() {
  // Built on the first call and kept until the program ends, so the returned span and the row
  // pointers in parsed options stay good.
  static const std::vector<OptionRow> rows = BuildOptions();
  return rows;
}

std::optional<size_t> ParseSize(std::string_view text) {
  // The suffix is a power of two: 10, 20 or 30 bits. "64M" becomes 64 << 20, or 67108864.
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
  // Compared before the shift, which would silently drop high bits. With a 64-bit size_t and G the
  // largest number accepted is 17179869183; one more would not fit.
  if (!value || *value > (SIZE_MAX >> shift)) return std::nullopt;
  return static_cast<size_t>(*value << shift);
}

Defaults MachineDefaults() {
  Defaults defaults;
  // sysconf returns -1 for a value it cannot tell. Either one missing makes the machine count as
  // having 2 GiB.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Half the machine's memory, as other sort programs take by default.
  defaults.physicalMemory = pages > 0 && pageSize > 0
                                ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize)
                                : size_t{2} << 30;
  defaults.memoryLimit = defaults.physicalMemory / 2;
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, since an empty folder name would be of no use.
  defaults.tempFolder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // hardware_concurrency may return 0 when the count is unknown, so at least one thread is set;
  // the upper bound is the same one --threads has.
  defaults.threads =
      std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), SORT_MAX_THREAD_COUNT));
  return defaults;
}

Command ParseCommandLine(int argc, const char* const* argv, const Defaults& defaults) {
  // Drops the program's name. The min keeps the range valid when argc is 0 and there is nothing to
  // drop.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  Command command;
  if (const auto text = AskedForText(args)) {
    command.kind = *text;
    return command;
  }
  if (args.empty()) throw UsageError("a command is needed: sort, merge, copy or check");
  const std::string& name = args[0];
  // A new Command already has the kind Help, so it can be returned as it is.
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
  // Defaults go in before the options are applied, so that an option simply overwrites them.
  s.memoryLimit = defaults.memoryLimit;
  s.tempFolder = defaults.tempFolder;
  s.threads = defaults.threads;
  // May change command.kind from Sort to Merge or Check, so the code below has to look at the kind
  // and not at the typed name.
  ParsedArguments parsed = ParseCommandOptions(std::span(args).subspan(1), command);
  bool haveLength = false;
  Given seen;
  for (const GivenOption& given : parsed.options) {
    Apply(given, command.kind, defaults, s, command.batch, seen);
    haveLength = haveLength || seen.recordLength;
  }
  s.inputs = std::move(parsed.operands);
  const bool variable = s.recordFormat != filesort::RecordFormat::Fixed;
  // A join's inputs may each have their own length (checked when the join is planned).
  const bool joinLengths = !command.batch.joinInputs.lengths.empty();
  // Lines may go without a length since newlines end them. Join inputs may bring their own
  // lengths, so one named length is enough to get past this point.
  if (!haveLength && !joinLengths && s.recordFormat != filesort::RecordFormat::Lines) {
    throw UsageError("--record-length is needed");
  }
  // Done after the loop because --record-format may follow --record-length. A length of 3 could
  // not even hold the descriptor word.
  if (s.recordFormat == filesort::RecordFormat::Variable &&
      (s.recordLength < filesort::DescriptorBytes ||
       s.recordLength > filesort::MaxVariableLength)) {
    throw UsageError("the record length of VB records is from 4 to " +
                     std::to_string(filesort::MaxVariableLength) +
                     ", the descriptor word included");
  }
  // Has to come before the whole-record key is added further down: with -r and no keys this adds
  // its own, reversed one, and the later step then finds the list filled.
  ApplyOrderHabits(seen, s, command.batch);
  // A decimal key is numeric text in the records' character set.
  for (SortKey& key : s.keys) {
    // --charset may stand after --key, so the key type is settled only now. Keys written in
    // control statements are not in this list.
    if (key.type == SORT_KEY_DECIMAL && command.batch.text->ebcdic()) {
      key.type = SORT_KEY_DECIMAL_EBCDIC;
    }
  }
  if (s.recordFormat == filesort::RecordFormat::Lines &&
      (command.batch.unique || command.batch.duplicates || command.batch.skip ||
       command.batch.stopAfter || !command.batch.namedOutputs.empty())) {
    throw UsageError(
        "--unique, --duplicates, --skip, --stop-after and named outputs take fixed-length or "
        "VB records, not lines");
  }
  if (variable && (command.kind == CommandKind::Copy || command.batch.Used())) return command;
  // The batch step finds its keys (--key or SORT/MERGE FIELDS, else the whole record
  // after INREC) when it reads its statements.
  if (command.kind == CommandKind::Copy || command.batch.Used()) return command;
  // Without a key the whole record is the key, as a line is for a text sort (variable
  // records: up to the longest, see filesort/variable_records.h).
  if (s.keys.empty() && !variable) {
    s.keys.push_back(filesort::WholeRecordKey(s.recordLength));
  }
  // Lines of any length take keys anywhere; a key past a short record's end is padded.
  const size_t keyRoom =
      s.recordLength != 0 ? s.recordLength : static_cast<size_t>(SORT_MAX_RECORD_LENGTH);
  // Variable-length records without a key have nothing to check yet, and an empty text means no
  // error. In the other cases each --key must fit into the room worked out above.
  const std::string keyError =
      variable && s.keys.empty() ? "" : filesort::CheckKeys(s.keys, keyRoom);
  if (!keyError.empty()) throw UsageError(keyError);
  // Other commands may have several inputs. An empty list is let through for a check as well.
  if (command.kind == CommandKind::Check && s.inputs.size() > 1) {
    throw UsageError("check takes one input");
  }
  return command;
}

}  // namespace fixrec::tool
