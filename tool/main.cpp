// fixrec: sort, merge and check files of fixed-length records from the terminal.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "batch/control_text.h"
#include "batch/job_plan.h"
#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/file_sort.h"
#include "filesort/variable_records.h"
#include "program_support/removal_on_signals.h"
#include "tool/command_line.h"
#include "tool/usage.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitOutOfOrder = 1;
constexpr int ExitError = 2;

// Writes a text to standard output; a failed write or flush (a full disk) is an error.
int PrintText(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "fixrec: cannot write standard output: %s\n", std::strerror(errno));
    return ExitError;
  }
  return ExitOk;
}

int Run(const fixrec::tool::Command& command) {
  using fixrec::tool::CommandKind;
  // A bad field stops every command before anything is read for it or written.
  // (A batch job's keys refer to its records after INREC; the job checks its fields itself.)
  if ((command.kind == CommandKind::Sort || command.kind == CommandKind::Merge ||
       command.kind == CommandKind::Check) &&
      !command.batch.Used()) {
    fixrec::filesort::CheckInputFields(command.settings);
  }
  switch (command.kind) {
    case CommandKind::Help:
      return PrintText(fixrec::tool::UsageText());
    case CommandKind::Version:
      return PrintText(fixrec::tool::VersionText());
    case CommandKind::Sort:
      if (command.batch.Used()) {
        return fixrec::tool::RunBatch(fixrec::batch::Ordering::Sort, command.batch,
                                      command.settings);
      }
      fixrec::filesort::SortFilesCheckedAsRead(command.settings);
      return ExitOk;
    case CommandKind::Merge:
      if (command.batch.Used()) {
        return fixrec::tool::RunBatch(fixrec::batch::Ordering::Merge, command.batch,
                                      command.settings);
      }
      fixrec::filesort::MergeFiles(command.settings);
      return ExitOk;
    case CommandKind::Copy:
      if (command.settings.recordFormat != fixrec::filesort::RecordFormat::Fixed &&
          !command.batch.Used()) {
        fixrec::filesort::CopyVariableFiles(command.settings);
        return ExitOk;
      }
      return fixrec::tool::RunBatch(fixrec::batch::Ordering::Copy, command.batch, command.settings);
    case CommandKind::Check: {
      const auto first = fixrec::filesort::FindFirstOutOfOrder(command.settings);
      if (!first) return ExitOk;
      if (command.quietCheck) return ExitOutOfOrder;
      const std::string name = fixrec::filesort::DisplayName(
          command.settings.inputs.empty() ? "-" : command.settings.inputs[0]);
      std::fprintf(stderr, "fixrec: '%s': record %llu is out of order\n", name.c_str(),
                   static_cast<unsigned long long>(*first + 1));
      return ExitOutOfOrder;
    }
  }
  return ExitError;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks come straight from the system and go straight back, so freed memory
  // never lingers in the allocator's heaps and the memory limit holds for the process.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  fixrec::InstallRemovalOnSignals("fixrec");
  fixrec::tool::Command command;
  try {
    command = fixrec::tool::ParseCommandLine(argc, argv, fixrec::tool::MachineDefaults());
    command.settings.showProgress = isatty(STDERR_FILENO) != 0;
  } catch (const fixrec::tool::UsageError& error) {
    std::fprintf(stderr, "fixrec: %s\nTry 'fixrec --help' for more information.\n", error.what());
    return ExitError;
  }
  try {
    return Run(command);
  } catch (const fixrec::filesort::FileError& error) {
    // A thread that meets a cut input at the same time must not say it a second time.
    fixrec::EndingWithAMessage();
    std::fprintf(stderr, "fixrec: %s\n", error.what());
  } catch (const fixrec::batch::StatementError& error) {
    std::fprintf(stderr, "fixrec: %s\n", error.what());
  } catch (const fixrec::batch::JobConflict& error) {
    std::fprintf(stderr, "fixrec: %s\nTry 'fixrec --help' for more information.\n", error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fixrec: not enough memory; give a smaller --memory\n");
  }
  return ExitError;
}
