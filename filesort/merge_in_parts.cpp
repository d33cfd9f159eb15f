#include "filesort/merge_in_parts.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "filesort/run_on_threads.h"

namespace fixrec::filesort {
namespace {

// The number of records of sequence j that come before the splitter, a record of sequence
// s != j.
uint64_t CountBefore(const MergeSources& sources, size_t j, size_t s, const uint8_t* splitter,
                     const RecordOrder& order, bool laterFirst, uint8_t* scratch) {
  const bool sequenceFirst = laterFirst ? j > s : j < s;  // wins ties against the splitter
  uint64_t low = 0;
  uint64_t high = sources.records(j);
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    const int c = order.Compare(sources.RecordAt(j, mid, scratch), splitter);
    if (c < 0 || (c == 0 && sequenceFirst)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The cuts' promise: every sequence is cut at ascending places from 0 to its length, so the
// parts together take each record exactly once.
[[maybe_unused]] bool CutsAscendFromZeroToTheLengths(const MergeSources& sources,
                                                     const std::vector<Cuts>& cuts) {
  for (size_t j = 0; j < sources.count(); ++j) {
    if (cuts.front()[j] != 0 || cuts.back()[j] != sources.records(j)) return false;
    for (size_t t = 1; t < cuts.size(); ++t) {
      if (cuts[t][j] < cuts[t - 1][j]) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<Cuts> CutAtSplitters(const MergeSources& sources, const RecordOrder& order,
                                 bool laterFirst, size_t recordLength, unsigned parts) {
  const size_t count = sources.count();
  size_t longest = 0;
  for (size_t j = 0; j < count; ++j) {
    if (sources.records(j) > sources.records(longest)) longest = j;
  }
  std::vector<Cuts> cuts(parts + 1, Cuts(count, 0));
  for (size_t j = 0; j < count; ++j) cuts[parts][j] = sources.records(j);
  if (count == 0) return cuts;
  std::vector<uint8_t> splitterCopy(recordLength);
  std::vector<uint8_t> probe(recordLength);
  for (unsigned t = 1; t < parts; ++t) {
    const uint64_t p = sources.records(longest) * t / parts;
    const uint8_t* splitter = sources.RecordAt(longest, p, splitterCopy.data());
    for (size_t j = 0; j < count; ++j) {
      cuts[t][j] = j == longest ? p
                                : CountBefore(sources, j, longest, splitter, order, laterFirst,
                                              probe.data());
    }
  }
  assert(CutsAscendFromZeroToTheLengths(sources, cuts));
  return cuts;
}

void MergeInParts(const MergeSources& sources, const RecordOrder& order, bool laterFirst,
                  size_t recordLength, unsigned parts, ByteSink& sink,
                  const std::function<void(uint64_t)>& onProgress) {
  const size_t count = sources.count();
  if (count == 0) return;
  uint64_t total = 0;
  uint64_t longest = 0;
  for (size_t j = 0; j < count; ++j) {
    total += sources.records(j);
    longest = std::max(longest, sources.records(j));
  }
  const int64_t base = parts > 1 && total >= ParallelMergeMinimum && longest >= parts
                           ? sink.Reserve(total * recordLength)
                           : -1;
  if (base < 0) {
    sources.MergePart(Cuts(count, 0),
                      CutAtSplitters(sources, order, laterFirst, recordLength, 1)[1], 1, sink, -1,
                      onProgress);
    return;
  }
  const std::vector<Cuts> cuts = CutAtSplitters(sources, order, laterFirst, recordLength, parts);
  std::vector<int64_t> offsets(parts);
  int64_t offset = base;
  for (unsigned t = 0; t < parts; ++t) {
    offsets[t] = offset;
    uint64_t records = 0;
    for (size_t j = 0; j < count; ++j) records += cuts[t + 1][j] - cuts[t][j];
    offset += static_cast<int64_t>(records * recordLength);
  }
  // The parts fill the reserved range exactly, each at its own place.
  assert(offset == base + static_cast<int64_t>(total * recordLength));
  // Every part counts what it has written; the last part reports the sum, so that progress
  // is shown from one thread at a time.
  std::atomic<uint64_t> written{0};
  RunOnThreads(parts, parts, [&](size_t t) {
    uint64_t counted = 0;
    const bool reports = t + 1 == parts && onProgress;
    sources.MergePart(cuts[t], cuts[t + 1], parts, sink, offsets[t], [&](uint64_t done) {
      const uint64_t sum = written.fetch_add(done - counted) + done - counted;
      counted = done;
      if (reports) onProgress(sum);
    });
  });
}

}  // namespace fixrec::filesort
