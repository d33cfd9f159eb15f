// Merge passes over the runs of a run store.
#include "filesort/run_passes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>

#include "filesort/merge_split.h"
#include "filesort/record_merger.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

// Below this many records one thread merges faster than several start.
constexpr uint64_t kParallelMinimum = uint64_t{1} << 16;

using Cuts = std::vector<uint64_t>;  // per run: how many of its records come before

// Runs [first, first + count) of a store, to be merged.
struct RunGroup {
  const RunStore& store;
  size_t first;
  size_t count;

  const RunStore::Run& operator[](size_t r) const { return store.runs()[first + r]; }
};

// Merges records [from[r], to[r]) of each run of the group into the sink, at `offset` (or
// appended when negative). Pages of the runs are released as they are read.
void MergePart(const RunGroup& group, const Cuts& from, const Cuts& to, const RecordOrder& order,
               const SortSettings& settings, size_t runBuffer, size_t writeBuffer, ByteSink& sink,
               int64_t offset, const std::function<void(uint64_t)>& onProgress) {
  const size_t length = settings.recordLength;
  WorkBuffer buffers = AllocateBuffer(group.count * runBuffer, "the merge buffers");
  std::vector<RecordCursor> cursors;
  for (size_t r = 0; r < group.count; ++r) {
    cursors.push_back(RecordCursor::FileSegment(
        group.store.fd(), group[r].offset + from[r] * length, to[r] - from[r], length,
        buffers.get() + r * runBuffer, runBuffer, group.store.name(), true));
  }
  GatherWriter writer(sink, writeBuffer, offset);
  MergeRecords(cursors, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, length, writer,
               onProgress);
}

// Where each run is cut for `parts` parts: at splitters taken evenly from the longest run.
std::vector<Cuts> CutRuns(const RunGroup& group, const RecordOrder& order,
                          const SortSettings& settings, unsigned parts) {
  const size_t length = settings.recordLength;
  const bool laterFirst = settings.tieOrder == SORT_TIE_REVERSE_ORDER;
  size_t longest = 0;
  for (size_t r = 0; r < group.count; ++r) {
    if (group[r].records > group[longest].records) longest = r;
  }
  std::vector<uint8_t> splitter(length);
  std::vector<uint8_t> probe(length);
  const auto readRecord = [&](size_t r, uint64_t p, uint8_t* dest) {
    ReadAllAt(group.store.fd(), dest, length, group[r].offset + p * length, group.store.name());
    return dest;
  };
  std::vector<Cuts> cuts(parts + 1, Cuts(group.count, 0));
  for (size_t r = 0; r < group.count; ++r) cuts[parts][r] = group[r].records;
  for (unsigned t = 1; t < parts; ++t) {
    const uint64_t p = group[longest].records * t / parts;
    readRecord(longest, p, splitter.data());
    for (size_t r = 0; r < group.count; ++r) {
      cuts[t][r] = r == longest ? p
                                : CountBefore(
                                      group[r].records,
                                      [&](uint64_t q) { return readRecord(r, q, probe.data()); }, r,
                                      longest, splitter.data(), order, laterFirst);
    }
  }
  return cuts;
}

// Merges a group of runs into a sink, on up to plan.writers threads when the sink takes
// writes at offsets: each thread merges one part of every run and writes it at its place.
void MergeStoredRuns(const RunGroup& group, const RecordOrder& order, const SortSettings& settings,
                     const MemoryPlan& plan, ByteSink& sink,
                     const std::function<void(uint64_t)>& onProgress) {
  if (group.count == 0) return;  // inputs that were all empty left no run
  const size_t length = settings.recordLength;
  uint64_t total = 0;
  uint64_t longest = 0;
  for (size_t r = 0; r < group.count; ++r) {
    total += group[r].records;
    longest = std::max(longest, group[r].records);
  }
  // Each part reads every run through a buffer of its own: at least a record each.
  const unsigned parts = static_cast<unsigned>(std::min<size_t>(
      std::max(plan.writers, 1u), std::max<size_t>(plan.dataBudget / (group.count * length), 1)));
  const int64_t base = parts > 1 && total >= kParallelMinimum && longest >= parts
                           ? sink.Reserve(total * length)
                           : -1;
  if (base < 0) {
    MergePart(group, Cuts(group.count, 0), CutRuns(group, order, settings, 1)[1], order, settings,
              plan.RunBuffer(group.count, length), plan.writeBuffer, sink, -1, onProgress);
    return;
  }
  const std::vector<Cuts> cuts = CutRuns(group, order, settings, parts);
  const size_t runBuffer = plan.RunBuffer(group.count * parts, length);
  // Every part counts what it has written; the calling thread's part reports the sum.
  std::atomic<uint64_t> written{0};
  std::vector<std::exception_ptr> failures(parts);
  std::vector<std::thread> pool;
  int64_t offset = base;
  for (unsigned t = 0; t < parts; ++t) {
    const bool last = t + 1 == parts;
    auto part = [&, t, offset, last] {
      uint64_t counted = 0;
      auto count = [&](uint64_t done) {
        const uint64_t sum = written.fetch_add(done - counted) + done - counted;
        counted = done;
        if (last && onProgress) onProgress(sum);
      };
      try {
        MergePart(group, cuts[t], cuts[t + 1], order, settings, runBuffer, plan.writeBuffer, sink,
                  offset, count);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    };
    uint64_t records = 0;
    for (size_t r = 0; r < group.count; ++r) records += cuts[t + 1][r] - cuts[t][r];
    offset += static_cast<int64_t>(records * length);
    if (last) {
      part();
    } else {
      pool.emplace_back(part);
    }
  }
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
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
    if (!spare) spare.emplace(settings.tempFolder, settings.recordLength);
    RunStore* to = from == &runs ? &*spare : &runs;
    to->Clear();
    uint64_t done = 0;
    for (size_t first = 0; first < from->runs().size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, from->runs().size() - first);
      MergeStoredRuns({*from, first, count}, order, settings, plan, *to, [&](uint64_t written) {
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
      {*from, 0, from->runs().size()}, order, settings, plan, output, [&](uint64_t written) {
        if (progress.Due()) {
          progress.Show("writing the output: " + std::to_string(written * 100 / total) + "%");
        }
      });
}

}  // namespace fixrec::filesort
