// Where a merge of sorted sequences is cut so that threads can each merge one part.
//
// The merge's total order is keys, then sequence (the earlier first, or the later with
// laterFirst), then place in the sequence. A part boundary is put before one record of
// one sequence, the splitter; every other sequence is cut where its records stop coming
// before the splitter in that order, which a binary search finds. Parts merged on their
// own and put one after another give the one merge's bytes exactly.
#pragma once

#include <cstdint>

#include "filesort/record_order.h"

namespace fixrec::filesort {

// The number of records of sequence j (`count` records, record p at recordAt(p)) that
// come before the splitter, which is a record of sequence s != j.
template <typename RecordAt>
uint64_t CountBefore(uint64_t count, RecordAt recordAt, size_t j, size_t s, const uint8_t* splitter,
                     const RecordOrder& order, bool laterFirst) {
  const bool sequenceFirst = laterFirst ? j > s : j < s;  // wins ties against the splitter
  uint64_t low = 0;
  uint64_t high = count;
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    const int c = order.Compare(recordAt(mid), splitter);
    if (c < 0 || (c == 0 && sequenceFirst)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

}  // namespace fixrec::filesort
