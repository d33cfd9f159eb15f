#include "batch/join/run_join.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include "batch/join/joined_records.h"
#include "batch/join/parallel_join.h"
#include "batch/join/side_records.h"

namespace fixrec::batch {

JobResult RunJoinJob(const JoinPlan& join, const JobPlan& plan,
                     const filesort::SortSettings& files) {
  // The two inputs are sorted at once, each on half the threads and within half the
  // memory; each one's sorted records stay in memory when they take at most a quarter of
  // the limit. The job's own sort has what they leave.
  const size_t half = files.memoryLimit / 2;
  const size_t inMemory = files.memoryLimit / 4;
  filesort::SortSettings firstFiles = files;
  filesort::SortSettings secondFiles = files;
  firstFiles.threads = std::max(1u, files.threads - files.threads / 2);
  secondFiles.threads = std::max(1u, files.threads / 2);
  secondFiles.showProgress = false;  // one progress line at a time
  std::optional<SideRecords> second;
  std::exception_ptr secondFailure;
  std::thread secondSort([&] {
    try {
      second.emplace(join.sides[1], secondFiles, half, inMemory, false);
    } catch (...) {
      secondFailure = std::current_exception();
    }
  });
  std::optional<SideRecords> first;
  try {
    first.emplace(join.sides[0], firstFiles, half, inMemory, true);
  } catch (...) {
    secondSort.join();  // F1's failure is the one reported
    throw;
  }
  secondSort.join();
  if (secondFailure) std::rethrow_exception(secondFailure);
  if (auto result = RunParallelJoin(join, plan, *first, *second, files.threads)) return *result;
  JoinedRecords joined(join, *first, *second);
  filesort::SortSettings rest = files;
  rest.memoryLimit -= std::min(first->HeldBytes() + second->HeldBytes(), half);
  return RunJob(plan, rest, &joined);
}

}  // namespace fixrec::batch
