// The joined records of two inputs read in key order, made as JOIN and REFORMAT say:
// keys compared through their key images in the sort library's order; for a key on both
// sides every F1 x F2 pair, F1 the major order (each F1 record with every F2 record of the
// key in turn); records without a partner in key order among the pairs. The F2 records of
// the key being paired are held in memory.
//
// Each input comes through a JoinCursor: the whole sorted input (SideRecords), or a stretch
// of it in memory (JoinSpan) when the join is cut into parts paired on threads of their own.
#ifndef FIXREC_BATCH_JOIN_JOINED_RECORDS_H
#define FIXREC_BATCH_JOIN_JOINED_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/join/join_cursor.h"
#include "batch/join/join_key_images.h"
#include "batch/join/join_plan.h"
#include "filesort/record_source.h"

namespace fixrec::batch {

class JoinedRecords : public filesort::RecordByRecordSource {
 public:
  // Reads the two inputs (not owned) as the plan (not owned) joins them.
  JoinedRecords(const JoinPlan& plan, JoinCursor& first, JoinCursor& second);

  // Reads the rest of the inputs and returns how many joined records they give, without
  // making them (Read then gives none).
  uint64_t CountRest();
  // Refuses an output written in place into an input read as it stands (SORTED).
  void RefuseOutput(const filesort::ByteSink& output) const override {
    first_.RefuseOutput(output);
    second_.RefuseOutput(output);
  }

 private:
  using Prefixes = JoinKeyImages::Prefixes;
  // Writes the next joined record into dest (null: counts it only); false at the end.
  bool Next(uint8_t* dest) override;
  // Builds the joined record of f1 and f2 (either may be null: no record of that input).
  void Build(const uint8_t* f1, const uint8_t* f2, uint8_t* dest) const;
  int Compare(const uint8_t* a, Prefixes aPrefix, const uint8_t* b, Prefixes bPrefix) const {
    return images_.Compare(a, aPrefix, b, bPrefix);
  }
  void AdvanceFirst();
  void AdvanceSecond();

  const JoinPlan& plan_;
  JoinCursor& first_;
  JoinCursor& second_;
  JoinKeyImages images_;
  const uint8_t* f1_ = nullptr;  // the current record of each input (null: at its end)
  const uint8_t* f2_ = nullptr;
  std::vector<uint8_t> image1_;
  std::vector<uint8_t> image2_;
  Prefixes prefix1_;
  Prefixes prefix2_;
  // The F2 records of the key being paired, their key image, and the next to pair with f1_.
  std::vector<uint8_t> group_;
  size_t groupCount_ = 0;
  size_t groupNext_ = 0;
  std::vector<uint8_t> groupImage_;
  Prefixes groupPrefix_;
  bool pairing_ = false;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_JOINED_RECORDS_H
