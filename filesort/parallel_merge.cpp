#include "filesort/parallel_merge.h"

#include "filesort/merge_in_parts.h"
#include "filesort/record_merger.h"

namespace fixrec::filesort {
namespace {

// The records a part of a combining merge takes in: parts this small leave the threads
// little to wait for one another, and their buffers little memory.
constexpr size_t CombinedPartBytes = size_t{2} << 20;

// The sorted pieces of a block as sources of a merge in parts.
class PieceSources : public MergeSources {
 public:
  PieceSources(const std::vector<SortedPiece>& pieces, const RecordOrder& order, bool laterFirst,
               size_t recordLength, size_t writeBuffer, const RecordCombiner* combiner, bool last)
      : pieces_(pieces),
        order_(order),
        laterFirst_(laterFirst),
        length_(recordLength),
        writeBuffer_(writeBuffer),
        combiner_(combiner),
        last_(last) {}

  size_t count() const override { return pieces_.size(); }
  uint64_t records(size_t j) const override { return pieces_[j].count; }
  const uint8_t* RecordAt(size_t j, uint64_t p, uint8_t*) const override {
    return pieces_[j].records + static_cast<size_t>(pieces_[j].order[p]) * length_;
  }
  void MergePart(const Cuts& from, const Cuts& to, unsigned, ByteSink& sink, int64_t offset,
                 const std::function<void(uint64_t)>& onProgress) const override {
    std::vector<RecordCursor> cursors;
    for (size_t j = 0; j < pieces_.size(); ++j) {
      const SortedPiece& piece = pieces_[j];
      cursors.push_back(
          RecordCursor::InOrder(piece.records, piece.order + from[j], to[j] - from[j], length_));
    }
    RecordWriter writer(sink, writeBuffer_, offset);
    if (combiner_ != nullptr) {
      MergeRecords(cursors, order_, laterFirst_, *combiner_, false, last_, writer, onProgress);
      return;
    }
    MergeRecords(cursors, order_, laterFirst_, length_, writer, onProgress);
  }

 private:
  const std::vector<SortedPiece>& pieces_;
  const RecordOrder& order_;
  bool laterFirst_;
  size_t length_;
  size_t writeBuffer_;
  const RecordCombiner* combiner_;
  bool last_;
};

}  // namespace

void MergePieces(const std::vector<SortedPiece>& pieces, const RecordOrder& order, bool laterFirst,
                 size_t recordLength, unsigned threads, size_t writeBuffer, ByteSink& sink,
                 const RecordCombiner* combiner, bool last) {
  const PieceSources sources(pieces, order, laterFirst, recordLength, writeBuffer, combiner, last);
  if (combiner == nullptr) {
    MergeInParts(sources, order, laterFirst, recordLength, threads, sink);
  } else {
    // A group of equal keys must meet in one part to be combined.
    MergeGroupsInParts(sources, order, recordLength, combiner->CombinesInParts() ? threads : 1,
                       CombinedPartBytes, sink);
  }
}

}  // namespace fixrec::filesort
