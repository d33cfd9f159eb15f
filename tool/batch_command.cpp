#include "tool/batch_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "batch/job_plan.h"
#include "batch/run_job.h"
#include "filesort/file_error.h"
#include "filesort/file_io.h"

namespace fixrec::tool {
namespace {

std::string ReadControlFile(const std::string& path) {
  filesort::FileDescriptor file;
  int fd = STDIN_FILENO;
  if (path != "-") {
    file = filesort::FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) filesort::ThrowSystemError("cannot open", path);
    fd = file.get();
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const size_t got = filesort::ReadUpTo(fd, reinterpret_cast<uint8_t*>(buffer), sizeof buffer,
                                          filesort::DisplayName(path));
    text.append(buffer, got);
    if (got < sizeof buffer) return text;
  }
}

std::vector<batch::ControlSource> ReadControls(const BatchRequest& request) {
  std::vector<batch::ControlSource> sources;
  size_t texts = 0;
  for (const BatchRequest::Control& control : request.controls) {
    if (control.value == "-") {
      sources.push_back({"control from standard input", ReadControlFile("-")});
    } else if (control.isFile) {
      sources.push_back({"control file '" + control.value + "'", ReadControlFile(control.value)});
    } else {
      sources.push_back({"-c text " + std::to_string(++texts), control.value});
    }
  }
  return sources;
}

batch::Ordering ToOrdering(BatchOrdering ordering) {
  switch (ordering) {
    case BatchOrdering::Sort:
      return batch::Ordering::Sort;
    case BatchOrdering::Merge:
      return batch::Ordering::Merge;
    case BatchOrdering::Copy:
      return batch::Ordering::Copy;
  }
  return batch::Ordering::Sort;
}

}  // namespace

int RunBatch(BatchOrdering ordering, const BatchRequest& request,
             const filesort::SortSettings& settings) {
  const bool inputFromStandardInput =
      settings.inputs.empty() ||
      std::find(settings.inputs.begin(), settings.inputs.end(), "-") != settings.inputs.end();
  for (const BatchRequest::Control& control : request.controls) {
    if (control.value == "-" && inputFromStandardInput) {
      throw batch::JobConflict(
          "standard input cannot hold both the control statements and the records; name the "
          "input files");
    }
  }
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
  batch::CheckStatementMemory(textBytes, settings.memoryLimit, ordering != BatchOrdering::Copy);
  const batch::JobStatements statements = batch::ParseStatements(sources);
  batch::JobOptions options;
  options.command = ToOrdering(ordering);
  options.recordLength = settings.recordLength;
  options.keys = settings.keys;
  options.unique = request.unique;
  options.duplicates = request.duplicates;
  options.skip = request.skip;
  options.stopAfter = request.stopAfter;
  if (!settings.output.empty()) options.output = settings.output;
  options.namedOutputs = request.namedOutputs;
  options.text = request.charset;
  const batch::JobPlan plan = batch::PlanJob(statements, options);
  const batch::JobResult result = batch::RunJob(plan, settings);
  if (result.overflows == 0) return 0;
  std::fprintf(stderr,
               "fixrec: sum overflow: %llu record(s) would have overflowed a summed field and "
               "were written apart, unsummed\n",
               static_cast<unsigned long long>(result.overflows));
  return 1;
}

}  // namespace fixrec::tool
