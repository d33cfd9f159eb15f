#include "batch/join/run_join.h"

#include "batch/join/joined_records.h"
#include "batch/join/side_records.h"

namespace fixrec::batch {

JobResult RunJoinJob(const JoinPlan& join, const JobPlan& plan,
                     const filesort::SortSettings& files) {
  SideRecords first(join.sides[0], files);
  SideRecords second(join.sides[1], files);
  JoinedRecords joined(join, first, second);
  return RunJob(plan, files, &joined);
}

}  // namespace fixrec::batch
