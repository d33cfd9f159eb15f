// A join's key images: a record's key fields copied one after another, so that the
// records of both inputs compare alike, in the sort library's order, mostly through the
// first sixteen bytes of their normalized keys.
#ifndef FIXREC_BATCH_JOIN_JOIN_KEY_IMAGES_H
#define FIXREC_BATCH_JOIN_JOIN_KEY_IMAGES_H

#include <cstddef>
#include <cstdint>

#include "batch/join/join_plan.h"
#include "filesort/record_order.h"

namespace fixrec::batch {

class JoinKeyImages {
 public:
  // The plan (not owned) must outlive this.
  explicit JoinKeyImages(const JoinPlan& plan);

  // The first sixteen bytes of a key image's normalized key (RecordOrder's two prefixes).
  struct Prefixes {
    uint64_t first = 0;
    uint64_t second = 0;
  };
  // Writes the key image of a record of input `side` (0: F1, 1: F2) into image (of
  // JoinPlan::imageLength bytes) and returns its prefixes.
  Prefixes Image(size_t side, const uint8_t* record, uint8_t* image) const;
  // memcmp's sign for two key images: by their prefixes, and by the whole keys only when
  // the prefixes are equal and do not hold every key byte.
  int Compare(const uint8_t* a, Prefixes aPrefix, const uint8_t* b, Prefixes bPrefix) const;

 private:
  const JoinPlan& plan_;
  filesort::RecordOrder order_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_JOIN_KEY_IMAGES_H
