// The batch side of the fixrec program: control statements from files and -c texts, the
// shorthands that stand for common statements, and running the job.
#ifndef FIXREC_TOOL_BATCH_COMMAND_H
#define FIXREC_TOOL_BATCH_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/text_encoding.h"
#include "filesort/file_sort.h"

namespace fixrec::tool {

// What the command line says for the batch step.
struct BatchRequest {
  struct Control {
    bool isFile = false;  // --control FILE, else -c TEXT ("-" for either: standard input)
    std::string value;
  };
  std::vector<Control> controls;  // in command-line order
  bool unique = false;
  std::optional<std::string> duplicates;
  std::optional<uint64_t> skip;
  std::optional<uint64_t> stopAfter;
  std::vector<std::pair<std::string, std::string>> namedOutputs;       // NAME in capitals
  const batch::TextEncoding* charset = &batch::TextEncoding::Ascii();  // --charset

  // True when anything of the batch step was asked for.
  bool Used() const {
    return !controls.empty() || unique || duplicates || skip || stopAfter || !namedOutputs.empty();
  }
};

enum class BatchOrdering { Sort, Merge, Copy };

// Reads the control texts, checks them with the options against the record length and
// runs the job over settings.inputs. Returns the exit code: 0, or 1 when sums overflowed
// (the count is reported on standard error). Throws batch::StatementError or
// batch::JobConflict (bad statements or options; nothing written) and
// filesort::FileError.
int RunBatch(BatchOrdering ordering, const BatchRequest& request,
             const filesort::SortSettings& settings);

}  // namespace fixrec::tool

#endif  // FIXREC_TOOL_BATCH_COMMAND_H
