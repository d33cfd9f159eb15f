// The batch side of the fixrec program: control statements from files and -c texts, the
// shorthands that stand for common statements, and running the job.
#ifndef FIXREC_TOOL_BATCH_COMMAND_H
#define FIXREC_TOOL_BATCH_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/job_plan.h"
#include "batch/join/join_plan.h"
#include "filesort/file_sort.h"

namespace fixrec::tool {

// What the command line says for the batch step: the control texts, and the options the
// job plan reads (the rest of batch::JobOptions is filled from the sort settings).
struct BatchRequest : batch::JobOptions {
  struct Control {
    bool isFile = false;  // --control FILE, else -c TEXT ("-" for either: standard input)
    std::string value;
  };
  std::vector<Control> controls;        // in command-line order
  std::optional<std::string> symnames;  // --symnames FILE
  batch::JoinInputOptions joinInputs;   // --input NAME=PATH, --record-length NAME=N

  // True when anything of the batch step was asked for.
  bool Used() const {
    return !controls.empty() || symnames || unique || duplicates || skip || stopAfter ||
           !namedOutputs.empty() || !joinInputs.paths.empty() || !joinInputs.lengths.empty();
  }
};

// Reads the control texts, checks them with the options against the record length and
// runs the job over settings.inputs. Returns the exit code: 0, or 1 when sums overflowed
// (the count is reported on standard error). Throws batch::StatementError or
// batch::JobConflict (bad statements or options; nothing written) and
// filesort::FileError.
int RunBatch(batch::Ordering ordering, const BatchRequest& request,
             const filesort::SortSettings& settings);

}  // namespace fixrec::tool

#endif  // FIXREC_TOOL_BATCH_COMMAND_H
