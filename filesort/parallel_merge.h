// The merge of the sorted pieces of one block, on several threads at once (a merge in parts,
// see merge_in_parts.h).
#ifndef FIXREC_FILESORT_PARALLEL_MERGE_H
#define FIXREC_FILESORT_PARALLEL_MERGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filesort/byte_sink.h"
#include "filesort/record_combiner.h"
#include "filesort/record_order.h"

namespace fixrec::filesort {

// One sorted piece: its records, and their order (order[i] is the index of the record
// that belongs at position i).
struct SortedPiece {
  const uint8_t* records;
  const int32_t* order;
  uint64_t count;
};

// Merges the pieces (in input order) into the sink: ties to the earlier piece, or the later
// with laterFirst. Uses up to `threads` threads when the sink takes writes at offsets and
// there is enough to share; appends with one thread otherwise. Throws FileError.
// Each thread writes through a buffer of writeBuffer bytes. With a combiner (may be null),
// the records pass through its stages: its last stage when `last` (the sink is the sort's
// output), else one that writes a run; on one thread, or in parts cut between groups of
// equal keys on up to `threads` when the combiner combines in parts (MergeGroupsInParts).
void MergePieces(const std::vector<SortedPiece>& pieces, const RecordOrder& order, bool laterFirst,
                 size_t recordLength, unsigned threads, size_t writeBuffer, ByteSink& sink,
                 const RecordCombiner* combiner, bool last);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_PARALLEL_MERGE_H
