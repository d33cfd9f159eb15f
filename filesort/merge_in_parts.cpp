#include "filesort/merge_in_parts.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "filesort/run_on_threads.h"

namespace fixrec::filesort {
namespace {

// The number of records of sequence j that come before the splitter: those whose keys
// come before its keys, and, with equalFirst, those whose keys equal them.
uint64_t CountBefore(const MergeSources& sources, size_t j, const uint8_t* splitter,
                     const RecordOrder& order, bool equalFirst, uint8_t* scratch) {
  uint64_t low = 0;
  uint64_t high = sources.records(j);
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    const int c = order.Compare(sources.RecordAt(j, mid, scratch), splitter);
    if (c < 0 || (c == 0 && equalFirst)) {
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

// The records of all the sources.
uint64_t TotalRecords(const MergeSources& sources) {
  uint64_t total = 0;
  for (size_t j = 0; j < sources.count(); ++j) total += sources.records(j);
  return total;
}

// The longest of the sources (the first of the longest).
size_t Longest(const MergeSources& sources) {
  size_t longest = 0;
  for (size_t j = 0; j < sources.count(); ++j) {
    if (sources.records(j) > sources.records(longest)) longest = j;
  }
  return longest;
}

// A part's merged records, gathered in memory until the part's turn to reach the sink.
class PartBuffer : public ByteSink {
 public:
  void Append(const uint8_t* data, size_t bytes) override {
    bytes_.insert(bytes_.end(), data, data + bytes);
  }
  int64_t Reserve(uint64_t) override { return -1; }
  void WriteAt(const uint8_t*, size_t, int64_t) override {}
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The cuts of CutAtSplitters, or, with `groups`, of CutBetweenGroups.
std::vector<Cuts> Cut(const MergeSources& sources, const RecordOrder& order, bool laterFirst,
                      size_t recordLength, unsigned parts, bool groups) {
  const size_t count = sources.count();
  std::vector<Cuts> cuts(parts + 1, Cuts(count, 0));
  for (size_t j = 0; j < count; ++j) cuts[parts][j] = sources.records(j);
  if (count == 0) return cuts;
  const size_t longest = Longest(sources);
  std::vector<uint8_t> splitterCopy(recordLength);
  std::vector<uint8_t> probe(recordLength);
  for (unsigned t = 1; t < parts; ++t) {
    const uint64_t p = sources.records(longest) * t / parts;
    const uint8_t* splitter = sources.RecordAt(longest, p, splitterCopy.data());
    for (size_t j = 0; j < count; ++j) {
      if (!groups && j == longest) {
        cuts[t][j] = p;
        continue;
      }
      // Between groups no sequence wins ties against the splitter; else one does when the
      // merge takes it first.
      const bool equalFirst = !groups && (laterFirst ? j > longest : j < longest);
      cuts[t][j] = CountBefore(sources, j, splitter, order, equalFirst, probe.data());
    }
  }
  assert(CutsAscendFromZeroToTheLengths(sources, cuts));
  return cuts;
}

}  // namespace

std::vector<Cuts> CutAtSplitters(const MergeSources& sources, const RecordOrder& order,
                                 bool laterFirst, size_t recordLength, unsigned parts) {
  return Cut(sources, order, laterFirst, recordLength, parts, false);
}

std::vector<Cuts> CutBetweenGroups(const MergeSources& sources, const RecordOrder& order,
                                   size_t recordLength, unsigned parts) {
  return Cut(sources, order, false, recordLength, parts, true);
}

void MergeInParts(const MergeSources& sources, const RecordOrder& order, bool laterFirst,
                  size_t recordLength, unsigned parts, ByteSink& sink,
                  const std::function<void(uint64_t)>& onProgress) {
  const size_t count = sources.count();
  if (count == 0) return;
  const uint64_t total = TotalRecords(sources);
  const uint64_t longest = sources.records(Longest(sources));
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

void MergeGroupsInParts(const MergeSources& sources, const RecordOrder& order, size_t recordLength,
                        unsigned threads, size_t partBytes, ByteSink& sink,
                        const std::function<void(uint64_t)>& onProgress) {
  const size_t count = sources.count();
  if (count == 0) return;
  const uint64_t total = TotalRecords(sources);
  const uint64_t longest = sources.records(Longest(sources));
  if (threads <= 1 || total < ParallelMergeMinimum) {
    sources.MergePart(Cuts(count, 0), CutBetweenGroups(sources, order, recordLength, 1)[1], 1, sink,
                      -1, onProgress);
    return;
  }
  const uint64_t bySize = total * recordLength / std::max<size_t>(partBytes, recordLength) + 1;
  const auto parts = static_cast<unsigned>(
      std::min<uint64_t>(std::max<uint64_t>(uint64_t{4} * threads, bySize), longest));
  const std::vector<Cuts> cuts = CutBetweenGroups(sources, order, recordLength, parts);

  // The parts reach the sink one after another, in order: `turn` is the part whose buffer
  // goes next. The thread that finishes the part at the turn hands over it and every
  // finished part after it, so that no thread waits for a slower one while parts remain,
  // unless it is a window of parts ahead of the turn (which bounds the buffers held).
  // Parts are taken in order, so the part at the turn is always being merged.
  const size_t window = size_t{2} * threads;
  std::mutex mutex;
  std::condition_variable turnPassed;
  size_t turn = 0;
  bool failed = false;  // a part before the turn failed: nothing more reaches the sink
  std::vector<char> ready(parts, 0);                         // merged, or failed to
  std::vector<std::unique_ptr<PartBuffer>> finished(parts);  // merged, not yet handed over
  std::vector<std::exception_ptr> errors(parts);             // of merging or handing over
  std::vector<std::unique_ptr<PartBuffer>> spare;            // buffers handed over, for reuse
  std::atomic<uint64_t> merged{0};
  std::mutex progressMutex;
  RunOnThreads(parts, threads, [&](size_t t) {
    std::unique_ptr<PartBuffer> buffer;
    bool skip = false;  // a part before it failed
    {
      std::unique_lock<std::mutex> lock(mutex);
      turnPassed.wait(lock, [&] { return t < turn + window; });
      skip = failed;
      if (!spare.empty()) {
        buffer = std::move(spare.back());
        spare.pop_back();
      }
    }
    uint64_t records = 0;
    for (size_t j = 0; j < count; ++j) records += cuts[t + 1][j] - cuts[t][j];
    try {
      if (!buffer) buffer = std::make_unique<PartBuffer>();
      buffer->bytes().clear();
      // Combining only drops records: the part's records fit without the buffer growing.
      buffer->bytes().reserve(records * recordLength);
      // The parts' readers may take half of what a merge of `threads` parts takes: the
      // buffers of the parts take the rest.
      if (!skip) sources.MergePart(cuts[t], cuts[t + 1], 2 * threads, *buffer, -1, {});
      // Parts are small: each counts in the progress once it is merged.
      const uint64_t sum = merged.fetch_add(records) + records;
      if (onProgress && progressMutex.try_lock()) {
        onProgress(sum);
        progressMutex.unlock();
      }
    } catch (...) {
      errors[t] = std::current_exception();
    }
    // The ranges taken in turn here, written once the lock is let go.
    std::vector<std::pair<size_t, int64_t>> writes;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      finished[t] = std::move(buffer);
      ready[t] = 1;
      for (; turn < parts && ready[turn]; ++turn) {
        if (errors[turn]) failed = true;
        if (failed || finished[turn]->bytes().empty()) {
          if (finished[turn] != nullptr) spare.push_back(std::move(finished[turn]));
          continue;
        }
        const std::vector<uint8_t>& bytes = finished[turn]->bytes();
        try {
          const int64_t offset = sink.Reserve(bytes.size());
          if (offset >= 0) {
            writes.emplace_back(turn, offset);
            continue;
          }
          sink.Append(bytes.data(), bytes.size());
        } catch (...) {
          errors[turn] = std::current_exception();
          failed = true;
        }
        spare.push_back(std::move(finished[turn]));
      }
    }
    turnPassed.notify_all();
    for (const auto& [part, offset] : writes) {
      try {
        const std::vector<uint8_t>& bytes = finished[part]->bytes();
        sink.WriteAt(bytes.data(), bytes.size(), offset);
      } catch (...) {
        errors[part] = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      spare.push_back(std::move(finished[part]));
    }
  });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace fixrec::filesort
