/*
 * Lets several threads write the main output at once, each converting its own range of sorted
 * records. Reserve hands out offsets counted in sorted bytes, and WriteAt turns such an offset
 * into a record number and from that into a place in the output. Workers are pooled under the
 * mutex, but Reserve takes no lock, so its calls must not overlap.
 */
#include "batch/parallel_output.h"

#include <cstring>
#include <optional>

#include "batch/record_condition.h"
#include "filesort/file_error.h"

namespace fixrec::batch {

// What one WriteAt call needs to itself: its own copy of OUTREC, whose record index changes as it
// runs, and a buffer reused from range to range.
struct ParallelOutput::Worker {
  std::optional<RecordBuild> outrec;
  std::vector<uint8_t> built;
};

// An OUTREC must be ByIndex, because ranges are converted in no fixed order and each starts from
// its record index alone.
bool ParallelOutput::Fits(const JobPlan& plan) {
  return plan.output && !plan.duplicates && plan.outfils.empty() &&
         (!plan.outrec || plan.outrec->ByIndex());
}

ParallelOutput::ParallelOutput(const JobPlan& plan, filesort::OutputFile& main)
    : plan_(plan), main_(main) {}

ParallelOutput::~ParallelOutput() = default;

int64_t ParallelOutput::Reserve(uint64_t bytes) {
  // Nothing but these ranges is written to the main output, so each range follows the
  // one before and a record's place in the output follows from its offset.
  const int64_t at = main_.Reserve(bytes / plan_.sortedLength * plan_.outputLength);
  // A refusal leaves reserved_ as it was.
  if (at < 0) return -1;
  if (base_ < 0) base_ = at;
  const auto offset = static_cast<int64_t>(reserved_);
  reserved_ += bytes;
  return offset;
}

std::unique_ptr<ParallelOutput::Worker> ParallelOutput::TakeWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Worker> worker = std::move(idle_.back());
      idle_.pop_back();
      return worker;
    }
  }
  // Built outside the lock, so cloning does not hold up other threads.
  auto worker = std::make_unique<Worker>();
  if (plan_.outrec) worker->outrec.emplace(plan_.outrec->Clone());
  return worker;
}

void ParallelOutput::GiveBack(std::unique_ptr<Worker> worker) {
  const std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(worker));
}

void ParallelOutput::WriteAt(const uint8_t* data, size_t bytes, int64_t offset) {
  // Sorted records carry the mapped bytes of AQ keys after them, which no output takes.
  const size_t inLength = plan_.sortedLength;
  const size_t outLength = plan_.outputLength;
  // With sorted records of 84 bytes and output records of 100, offset 840 is record 10, written
  // 1000 bytes after base_.
  const uint64_t first = static_cast<uint64_t>(offset) / inLength;
  const size_t records = bytes / inLength;
  const int64_t at = base_ + static_cast<int64_t>(first * outLength);
  if (!plan_.outrec && inLength == outLength) return main_.WriteAt(data, bytes, at);
  std::unique_ptr<Worker> worker = TakeWorker();
  worker->built.resize(records * outLength);
  if (!plan_.outrec) {
    for (size_t i = 0; i < records; ++i) {
      std::memcpy(worker->built.data() + i * outLength, data + i * inLength, outLength);
    }
    main_.WriteAt(worker->built.data(), records * outLength, at);
    GiveBack(std::move(worker));
    return;
  }
  // A reused worker still stands where its previous range ended.
  worker->outrec->SetRecordIndex(first);
  for (size_t i = 0; i < records; ++i) {
    try {
      worker->outrec->Apply(data + i * inLength, worker->built.data() + i * outLength);
    } catch (const BadFieldError& error) {
      // Both numbers count from 0, hence the 1: first 10 and i 2 name record 13.
      throw filesort::FileError("record " + std::to_string(first + i + 1) + " after the " +
                                (plan_.ordering == Ordering::Merge  ? "merge"
                                 : plan_.ordering == Ordering::Copy ? "copy"
                                                                    : "sort") +
                                ": OUTREC: " + error.what());
    }
  }
  main_.WriteAt(worker->built.data(), records * outLength, at);
  GiveBack(std::move(worker));
}

}  // namespace fixrec::batch
