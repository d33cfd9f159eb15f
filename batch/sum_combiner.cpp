#include "batch/sum_combiner.h"

#include <cassert>
#include <cstring>

#include "batch/record_condition.h"
#include "filesort/file_error.h"
#include "filesort/record_order.h"

namespace fixrec::batch {

class SumStage : public filesort::RecordCombiner::Stage {
 public:
  SumStage(const SumCombiner& owner, filesort::RecordWriter& writer, bool sourcesCombined,
           bool last)
      : owner_(owner),
        writer_(writer),
        order_(owner.keys_),
        kept_(owner.length_),
        work_(owner.sum_.WorkBytes()),
        totals_(owner.sum_.FloatFields()),
        sourcesCombined_(sourcesCombined && !owner.LastStageOnly()),
        last_(last),
        passOn_(!last && owner.LastStageOnly()) {}

  void Take(const uint8_t* record, size_t source) override {
    const size_t length = owner_.length_;
    if (passOn_) {
      writer_.Put(record, length);
      ++written_;
      return;
    }
    // Records come in key order, so a group's records meet one after another (the sum
    // fields, which the adding changes, overlap no key).
    assert(!haveKept_ || order_.Compare(kept_.data(), record) <= 0);
    if (haveKept_ && order_.Compare(kept_.data(), record) == 0) {
      // Within one combined sequence, a second record of a group is one that could not be
      // added there; it stays apart.
      const bool apart = sourcesCombined_ && source == previousSource_;
      previousSource_ = source;
      if (!apart && Add(record)) {
        if (last_ && owner_.duplicates_ != nullptr)
          owner_.duplicates_->Put(record, owner_.droppedLength_);
        return;
      }
      if (last_) ++overflows_;
    }
    if (haveKept_) Write();
    std::memcpy(kept_.data(), record, length);
    owner_.sum_.StartTotals(record, totals_.data());
    haveKept_ = true;
    previousSource_ = source;
  }

  uint64_t Finish() override {
    if (haveKept_) Write();
    haveKept_ = false;
    owner_.overflows_ += overflows_;
    overflows_ = 0;
    return written_;
  }

 private:
  bool Add(const uint8_t* record) {
    if (!owner_.sum_.summing()) return true;
    try {
      return owner_.sum_.Add(kept_.data(), record, work_.data(), totals_.data());
    } catch (const BadFieldError& error) {
      throw filesort::FileError(std::string("cannot sum two records with equal keys: ") +
                                error.what());
    }
  }

  void Write() {
    writer_.Put(kept_.data(), owner_.length_);
    ++written_;
  }

  const SumCombiner& owner_;
  filesort::RecordWriter& writer_;
  filesort::RecordOrder order_;
  std::vector<uint8_t> kept_;  // the kept record of the current group
  std::vector<uint8_t> work_;
  std::vector<double> totals_;  // of the kept record's float sum fields
  bool haveKept_ = false;
  size_t previousSource_ = 0;  // of the group's last record taken
  bool sourcesCombined_;
  bool last_;
  bool passOn_;  // an earlier stage of a job with duplicates
  uint64_t written_ = 0;
  uint64_t overflows_ = 0;  // of this stage (of its part of the last one)
};

SumCombiner::SumCombiner(const RecordSum& sum, const std::vector<SortKey>& keys,
                         size_t recordLength, size_t droppedLength,
                         filesort::RecordWriter* duplicates)
    : sum_(sum),
      keys_(keys),
      length_(recordLength),
      droppedLength_(droppedLength),
      duplicates_(duplicates) {}

std::unique_ptr<filesort::RecordCombiner::Stage> SumCombiner::Begin(filesort::RecordWriter& writer,
                                                                    bool sourcesCombined,
                                                                    bool last) const {
  return std::make_unique<SumStage>(*this, writer, sourcesCombined, last);
}

}  // namespace fixrec::batch
