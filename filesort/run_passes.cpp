// Merge passes over the runs of a run store.
#include "filesort/run_passes.h"

#include <algorithm>
#include <optional>

#include "filesort/record_merger.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

// Merges runs [first, first + count) of a store into a sink.
void MergeStoredRuns(const RunStore& store, size_t first, size_t count, const RecordOrder& order,
                     const SortSettings& settings, const MemoryPlan& plan, ByteSink& sink,
                     const std::function<void(uint64_t)>& onProgress) {
  const size_t length = settings.recordLength;
  const size_t each = plan.RunBuffer(count, length);
  WorkBuffer buffers = AllocateBuffer(count * each, "the merge buffers");
  std::vector<RecordCursor> cursors;
  for (size_t r = 0; r < count; ++r) {
    const RunStore::Run& run = store.runs()[first + r];
    cursors.push_back(RecordCursor::FileSegment(store.fd(), run.offset, run.records, length,
                                                buffers.get() + r * each, each, store.name()));
  }
  GatherWriter writer(sink, plan.writeBuffer);
  MergeRecords(cursors, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, settings.recordLength,
               writer, onProgress);
}

uint64_t CountRecords(const RunStore& store) {
  uint64_t total = 0;
  for (const RunStore::Run& run : store.runs()) total += run.records;
  return total;
}

}  // namespace

void MergeAllRuns(RunStore& runs, const RecordOrder& order, const SortSettings& settings,
                  const MemoryPlan& plan, OutputFile& output, Progress& progress) {
  const uint64_t total = CountRecords(runs);
  std::optional<RunStore> spare;
  RunStore* from = &runs;
  unsigned pass = 0;
  while (from->runs().size() > plan.fanIn) {
    ++pass;
    if (!spare) spare.emplace(settings.tempFolder, settings.recordLength);
    RunStore* to = from == &runs ? &*spare : &runs;
    to->Clear();
    uint64_t done = 0;
    for (size_t first = 0; first < from->runs().size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, from->runs().size() - first);
      MergeStoredRuns(*from, first, count, order, settings, plan, *to, [&](uint64_t written) {
        if (progress.Due()) {
          progress.Show("merge pass " + std::to_string(pass) + ": " +
                        std::to_string((done + written) * 100 / total) + "%");
        }
      });
      to->EndRun();
      for (size_t r = first; r < first + count; ++r) done += from->runs()[r].records;
    }
    from = to;
  }
  MergeStoredRuns(
      *from, 0, from->runs().size(), order, settings, plan, output, [&](uint64_t written) {
        if (progress.Due()) {
          progress.Show("writing the output: " + std::to_string(written * 100 / total) + "%");
        }
      });
}

}  // namespace fixrec::filesort
