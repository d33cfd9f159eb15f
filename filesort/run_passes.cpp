// Merge passes over the runs of a run store.
#include "filesort/run_passes.h"

#include <algorithm>
#include <optional>

#include "filesort/merge_in_parts.h"
#include "filesort/record_merger.h"
#include "filesort/record_source.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

// A stretch of a run store read in order, each piece given back to the system once read:
// the pages of runs that are read only once serve the merge's own writes.
class StoredRunReader : public RecordSource {
 public:
  StoredRunReader(const RunStore& store, uint64_t offset, uint64_t records, size_t recordLength)
      : store_(store), offset_(offset), remaining_(records), length_(recordLength) {}

  size_t Read(uint8_t* dest, size_t records) override {
    const auto count = static_cast<size_t>(std::min<uint64_t>(records, remaining_));
    store_.ReadAt(dest, count * length_, offset_);
    store_.Release(offset_, count * length_);
    offset_ += count * length_;
    remaining_ -= count;
    return count;
  }
  bool AtEnd() override { return remaining_ == 0; }

 private:
  const RunStore& store_;
  uint64_t offset_;
  uint64_t remaining_;
  size_t length_;
};

// Runs [first, first + count) of a store as the sources of a merge in parts. Each part reads
// every run through a buffer of its own; pages of the runs are released as they are read.
class RunSources : public MergeSources {
 public:
  RunSources(const RunStore& store, size_t first, size_t count, const RecordOrder& order,
             const SortSettings& settings, const MemoryPlan& plan, bool last)
      : store_(store),
        first_(first),
        count_(count),
        order_(order),
        settings_(settings),
        plan_(plan),
        last_(last) {}

  size_t count() const override { return count_; }
  uint64_t records(size_t r) const override { return run(r).records; }
  const uint8_t* RecordAt(size_t r, uint64_t p, uint8_t* scratch) const override {
    const size_t length = settings_.recordLength;
    store_.ReadAt(scratch, length, run(r).offset + p * length);
    return scratch;
  }
  void MergePart(const Cuts& from, const Cuts& to, unsigned parts, ByteSink& sink, int64_t offset,
                 const std::function<void(uint64_t)>& onProgress) const override {
    const size_t length = settings_.recordLength;
    const size_t runBuffer = plan_.RunBuffer(count_ * parts, length);
    WorkBuffer buffers = AllocateBuffer(count_ * runBuffer, "the merge buffers");
    std::vector<StoredRunReader> readers;
    readers.reserve(count_);  // the cursors keep pointers to them
    std::vector<RecordCursor> cursors;
    for (size_t r = 0; r < count_; ++r) {
      readers.emplace_back(store_, run(r).offset + from[r] * length, to[r] - from[r], length);
      cursors.push_back(RecordCursor::FromSource(readers.back(), length,
                                                 buffers.get() + r * runBuffer, runBuffer));
    }
    RecordWriter writer(sink, plan_.writeBuffer, offset);
    const bool laterFirst = settings_.tieOrder == SORT_TIE_REVERSE_ORDER;
    if (settings_.combiner != nullptr) {
      MergeRecords(cursors, order_, laterFirst, *settings_.combiner, true, last_, writer,
                   onProgress);
      return;
    }
    MergeRecords(cursors, order_, laterFirst, length, writer, onProgress);
  }

 private:
  const RunStore::Run& run(size_t r) const { return store_.runs()[first_ + r]; }

  const RunStore& store_;
  size_t first_;
  size_t count_;
  const RecordOrder& order_;
  const SortSettings& settings_;
  const MemoryPlan& plan_;
  bool last_;  // writes the output
};

// Merges runs [first, first + count) of a store into a sink (`last`: the output), on up to
// plan.writers threads: when the sink takes writes at offsets, or when a combiner combines
// in parts.
void MergeStoredRuns(const RunStore& store, size_t first, size_t count, const RecordOrder& order,
                     const SortSettings& settings, const MemoryPlan& plan, ByteSink& sink,
                     bool last, const std::function<void(uint64_t)>& onProgress) {
  const RunSources sources(store, first, count, order, settings, plan, last);
  // Each part reads every run through a buffer of its own: at least a record each.
  const size_t length = settings.recordLength;
  const unsigned parts = static_cast<unsigned>(std::min<size_t>(
      std::max(plan.writers, 1u),
      std::max<size_t>(plan.dataBudget / (std::max<size_t>(count, 1) * length), 1)));
  if (settings.combiner == nullptr) {
    MergeInParts(sources, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, length, parts, sink,
                 onProgress);
    return;
  }
  // A group of equal keys must meet in one part to be combined. The parts' readers take
  // half the budget (as for 2 x threads parts), their buffers (2 x threads) the other half.
  const unsigned threads = settings.combiner->CombinesInParts() ? std::max(parts / 2, 1u) : 1u;
  MergeGroupsInParts(sources, order, length, threads, plan.dataBudget / (4 * threads), sink,
                     onProgress);
}

uint64_t CountRecords(const RunStore& store) {
  uint64_t total = 0;
  for (const RunStore::Run& run : store.runs()) total += run.records;
  return total;
}

}  // namespace

void MergeAllRuns(RunStore& runs, const RecordOrder& order, const SortSettings& settings,
                  const MemoryPlan& plan, ByteSink& output, Progress& progress) {
  const uint64_t total = CountRecords(runs);
  std::optional<RunStore> spare;
  RunStore* from = &runs;
  unsigned pass = 0;
  while (from->runs().size() > plan.fanIn) {
    ++pass;
    if (!spare) spare.emplace(settings.TempFolder(1), settings.recordLength, runs.stripes());
    RunStore* to = from == &runs ? &*spare : &runs;
    to->Clear();
    uint64_t done = 0;
    for (size_t first = 0; first < from->runs().size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, from->runs().size() - first);
      MergeStoredRuns(*from, first, count, order, settings, plan, *to, false,
                      [&](uint64_t written) {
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
      *from, 0, from->runs().size(), order, settings, plan, output, true, [&](uint64_t written) {
        if (progress.Due()) {
          progress.Show("writing the output: " + std::to_string(written * 100 / total) + "%");
        }
      });
}

}  // namespace fixrec::filesort
