// One merge of sorted sequences cut into parts that threads merge at once.
//
// The merge's total order is keys, then sequence (the earlier first, or the later with
// laterFirst), then place in the sequence. The output is cut at parts - 1 splitter records
// taken evenly from the longest sequence; every other sequence is cut where its records stop
// coming before the splitter in that order, which a binary search finds. Each part is
// merged on its own and written at its own offset of a range reserved in the sink, so the
// result is byte for byte the one merge's. The sequences may be sorted pieces of a block in
// memory or runs in a file; they say how to reach a record and how to merge a part.
#ifndef FIXREC_FILESORT_MERGE_IN_PARTS_H
#define FIXREC_FILESORT_MERGE_IN_PARTS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "filesort/byte_sink.h"
#include "filesort/record_order.h"

namespace fixrec::filesort {

// Below this many records one thread merges faster than several start.
constexpr uint64_t ParallelMergeMinimum = uint64_t{1} << 16;

// Per sequence: how many of its records come before a part boundary.
using Cuts = std::vector<uint64_t>;

// The sorted sequences of one merge, in input order.
class MergeSources {
 public:
  virtual ~MergeSources() = default;
  virtual size_t count() const = 0;
  virtual uint64_t records(size_t sequence) const = 0;
  // Record p of a sequence, read into `scratch` (one record long) when it is not in memory.
  // Throws FileError.
  virtual const uint8_t* RecordAt(size_t sequence, uint64_t p, uint8_t* scratch) const = 0;
  // Merges records [from[j], to[j]) of every sequence j into the sink at offset (appended
  // when negative), calling onProgress (may be empty) now and then with the records this
  // part has written. `parts` parts run at once, which bounds the buffers each may take.
  // Throws FileError.
  virtual void MergePart(const Cuts& from, const Cuts& to, unsigned parts, ByteSink& sink,
                         int64_t offset, const std::function<void(uint64_t)>& onProgress) const = 0;
};

// Where each sequence is cut for `parts` parts (parts >= 1): cuts[0] is all zeros,
// cuts[parts] the sequences' lengths, and part t takes records [cuts[t][j], cuts[t + 1][j])
// of sequence j.
std::vector<Cuts> CutAtSplitters(const MergeSources& sources, const RecordOrder& order,
                                 bool laterFirst, size_t recordLength, unsigned parts);

// Merges the sources into the sink, in up to `parts` parts on as many threads when the sink
// takes writes at offsets and there is enough to share; else in one part appended to the
// sink. onProgress (may be empty) is called from one thread at a time with the records
// written by all parts so far. Throws FileError.
void MergeInParts(const MergeSources& sources, const RecordOrder& order, bool laterFirst,
                  size_t recordLength, unsigned parts, ByteSink& sink,
                  const std::function<void(uint64_t)>& onProgress = {});

// Where each sequence is cut for `parts` parts between groups of equal keys: every
// sequence is cut before its first record whose keys equal or follow the splitter's, so
// each group of equal keys falls whole into one part (parts may be empty). cuts as above.
std::vector<Cuts> CutBetweenGroups(const MergeSources& sources, const RecordOrder& order,
                                   size_t recordLength, unsigned parts);

// Merges the sources through a combiner of records with equal keys (their MergePart
// combines) on up to `threads` threads: in parts cut between groups of equal keys, so that
// each group is combined in one part, of about `partBytes` of records each (more parts
// than threads, so that a slow part holds the others up little). Each part is merged into
// a buffer of its own, at most 2 x threads of them held at once; the buffers reach the
// sink in the parts' order: a range reserved for each in turn and written at its offset
// when the sink takes writes at offsets, else appended in turn. With one thread or little
// to share, one part is appended to the sink as it is merged. MergePart is told that
// 2 x threads parts run at once: the parts' buffers take about as much memory as their
// readers. onProgress (may be empty) is called from one thread at a time with the records
// merged by all parts so far. Throws the FileError of the first part in order that failed;
// once a part fails to merge or to be handed over, no later part is handed to the sink.
void MergeGroupsInParts(const MergeSources& sources, const RecordOrder& order, size_t recordLength,
                        unsigned threads, size_t partBytes, ByteSink& sink,
                        const std::function<void(uint64_t)>& onProgress = {});

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_MERGE_IN_PARTS_H
