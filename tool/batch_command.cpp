/*
 * Turns a command-line request that carries control statements into one planned job and runs it.
 * The control texts are gathered first, then parsed together with an optional symbol table, then
 * planned against options merged from the request and the sort settings. A join adds a plan of its
 * own, made before the job's plan because it fixes the length of the records the job sees. The
 * record format and the presence of a join then choose one of three runners, whose result becomes
 * messages on standard error and an exit status. Combinations that cannot work are refused by
 * throwing batch::JobConflict.
 */
#include "tool/batch_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "batch/job_plan.h"
#include "batch/join/join_statements.h"
#include "batch/join/run_join.h"
#include "batch/run_job.h"
#include "batch/symbols.h"
#include "batch/variable_job.h"
#include "filesort/file_error.h"
#include "filesort/file_io.h"

namespace fixrec::tool {
namespace {

// Control text is read in pieces of this many bytes.
constexpr size_t ControlReadBytes = size_t{64} << 10;

// Reads a whole file into memory, or standard input when the path is "-". A file that cannot be
// opened throws with its path.
std::string ReadControlFile(const std::string& path) {
  // Owns the opened file for the whole function, while fd only borrows its number. It stays unset
  // for standard input, which is not opened here.
  filesort::FileDescriptor file;
  int fd = STDIN_FILENO;
  if (path != "-") {
    file = filesort::FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) filesort::ThrowSystemError("cannot open", path);
    fd = file.get();
  }
  std::string text;
  char buffer[ControlReadBytes];
  for (;;) {
    const size_t got = filesort::ReadUpTo(fd, reinterpret_cast<uint8_t*>(buffer), sizeof buffer,
                                          filesort::DisplayName(path));
    text.append(buffer, got);
    // A piece shorter than the buffer is taken as the end of the input. A file of 150000 bytes
    // gives 65536, 65536 and 18928, and returns on the third; one of exactly 65536 needs a second
    // read that gets 0.
    if (got < sizeof buffer) return text;
  }
}

// Keeps the sources in the order of the request and gives each a name that tells the user where
// its text came from.
std::vector<batch::ControlSource> ReadControls(const BatchRequest& request) {
  std::vector<batch::ControlSource> sources;
  size_t texts = 0;
  for (const BatchRequest::Control& control : request.controls) {
    if (control.value == "-") {
      sources.push_back({"control from standard input", ReadControlFile("-")});
    } else if (control.isFile) {
      sources.push_back({"control file '" + control.value + "'", ReadControlFile(control.value)});
    } else {
      // Only inline texts are counted: an inline text, a file and another inline text give "-c
      // text 1", the file's name and "-c text 2".
      sources.push_back({"-c text " + std::to_string(++texts), control.value});
    }
  }
  return sources;
}

// A join's plan, once the command line fits a join: its inputs by name only, records of
// fixed length, and a sort or a copy of the joined records.
batch::JoinPlan PlanJoinOf(batch::Ordering ordering, const batch::JobStatements& statements,
                           const BatchRequest& request, const filesort::SortSettings& settings) {
  if (!settings.inputs.empty()) {
    throw batch::JobConflict(
        "a join reads its inputs by name (--input NAME=PATH); give no other input file");
  }
  if (ordering == batch::Ordering::Merge) {
    throw batch::JobConflict(
        "the joined records are sorted or copied: run a join with fixrec sort or fixrec copy");
  }
  if (settings.recordFormat != filesort::RecordFormat::Fixed) {
    throw batch::JobConflict("a join takes fixed-length records (--record-format F)");
  }
  // A copy, since the request is const; the general record length is set beside any lengths given
  // for single inputs.
  batch::JoinInputOptions inputs = request.joinInputs;
  inputs.recordLength = settings.recordLength;
  // request.text is dereferenced unchecked, so a caller whose statements may hold a join must have
  // set it.
  return batch::PlanJoin(statements, inputs, *request.text);
}

}  // namespace

// Returns 0 on success, 1 when sums overflowed and 4 when outputs were written empty; conflicts
// and read errors leave as exceptions.
int RunBatch(batch::Ordering ordering, const BatchRequest& request,
             const filesort::SortSettings& settings) {
  // For a join only its named paths count. Otherwise an empty input list means standard input,
  // just as an explicit "-" does.
  const auto& joinPaths = request.joinInputs.paths;
  const bool inputFromStandardInput =
      joinPaths.empty()
          ? settings.inputs.empty() || std::find(settings.inputs.begin(), settings.inputs.end(),
                                                 "-") != settings.inputs.end()
          : std::any_of(joinPaths.begin(), joinPaths.end(),
                        [](const auto& named) { return named.second == "-"; });
  const bool symbolsFromStandardInput = request.symnames && *request.symnames == "-";
  for (const BatchRequest::Control& control : request.controls) {
    if ((control.value == "-" || symbolsFromStandardInput) && inputFromStandardInput) {
      throw batch::JobConflict(
          "standard input cannot hold both the control statements and the records; name the "
          "input files");
    }
  }
  // Checked before any control text is read, so a refused job takes nothing from standard input.
  if (settings.tieOrder == SORT_TIE_SPEED) {
    // SUM keeps the first record of each key, and the dialect promises a stable order.
    throw batch::JobConflict(
        "--tie speed does not fit a job with control statements or their shorthands: their "
        "records with equal keys keep a defined order; give --tie input or reverse");
  }
  const std::vector<batch::ControlSource> sources = ReadControls(request);
  // The statements are held in memory as the records are sorted: bounded before they are
  // parsed, then counted by the sort's plan as memory the process holds.
  size_t textBytes = 0;
  for (const batch::ControlSource& source : sources) textBytes += source.text.size();
  // The last argument is false only for a copy, which does not sort.
  batch::CheckStatementMemory(textBytes, settings.memoryLimit, ordering != batch::Ordering::Copy);
  std::optional<batch::ControlSource> symbolSource;
  std::optional<batch::SymbolTable> symbols;
  if (request.symnames) {
    symbolSource.emplace(batch::ControlSource{"symbols file '" + *request.symnames + "'",
                                              ReadControlFile(*request.symnames)});
    symbols = batch::ReadSymbols(*symbolSource);
  }
  // A null table tells the parser that no symbols file was given.
  const batch::JobStatements statements =
      batch::ParseStatements(sources, symbols ? &*symbols : nullptr);
  // Starts from the options held in the request; the settings then overwrite them, except that an
  // empty settings.output leaves the request's output in place.
  batch::JobOptions options = request;
  options.command = ordering;
  // Lines of any length: keys may lie anywhere that a record could reach.
  options.recordLength = settings.recordLength != 0 ? settings.recordLength
                                                    : static_cast<size_t>(SORT_MAX_RECORD_LENGTH);
  options.keys = settings.keys;
  if (!settings.output.empty()) options.output = settings.output;
  options.variableRecords = settings.recordFormat == filesort::RecordFormat::Variable;
  std::optional<batch::JoinPlan> join;
  // A zero record length is refused only in the last branch: a join gets past it, as its inputs
  // may have lengths of their own.
  if (statements.join) {
    join = PlanJoinOf(ordering, statements, request, settings);
    // Must come before PlanJob: the job's fields refer to the joined record, not to either
    // input's.
    options.recordLength = join->joinedLength;
  } else if (!request.joinInputs.paths.empty() || !request.joinInputs.lengths.empty()) {
    throw batch::JobConflict(
        "--input NAME=PATH and --record-length NAME=N name the inputs of a join; these "
        "statements have no JOINKEYS");
  } else if (settings.recordLength == 0 && settings.recordFormat == filesort::RecordFormat::Fixed) {
    throw batch::JobConflict("--record-length is needed");
  }
  const batch::JobPlan plan = batch::PlanJob(statements, options);
  batch::JobResult result;
  // No join reaches this branch, because PlanJoinOf has already refused formats other than fixed.
  if (settings.recordFormat != filesort::RecordFormat::Fixed) {
    if (plan.stagedKeys) {
      throw batch::JobConflict(
          "with --record-format VB or lines, SORT and MERGE FIELDS take no AQ or date keys yet; "
          "these keys take fixed-length records (--record-format F)");
    }
    filesort::SortSettings variable = settings;
    // Without SORT or MERGE FIELDS and --key, the whole record is the key (its data).
    if (!statements.order && settings.keys.empty()) {
      variable.keys.clear();
    } else {
      variable.keys = plan.keys;
    }
    // Padding is on if either the command line or the statements ask for it.
    variable.padShortRecords = settings.padShortRecords || statements.padShortRecords;
    result = batch::RunVariableJob(plan, variable);
  } else if (join) {
    result = batch::RunJoinJob(*join, plan, settings);
  } else {
    result = batch::RunJob(plan, settings);
  }
  int status = 0;
  if (result.overflows != 0) {
    std::fprintf(stderr,
                 "fixrec: sum overflow: %llu record(s) would have overflowed a summed field and "
                 "were written apart, unsummed\n",
                 static_cast<unsigned long long>(result.overflows));
    status = 1;
  }
  // Tested after the overflows, so when both occur both messages are printed and status 4 replaces
  // 1.
  if (!result.emptyOutputs.empty()) {
    std::string names;
    for (const std::string& name : result.emptyOutputs) names += " " + name;
    std::fprintf(stderr, "fixrec: warning: outputs written empty (NULLOFL=RC4):%s\n",
                 names.c_str());
    status = 4;
  }
  return status;
}

}  // namespace fixrec::tool
