// The sort library's order of records under a key list, for the parts of the file sort
// that compare records themselves: the merge of sorted runs, the order check, the check
// of merge inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// Compares records exactly as the sort library orders them: character keys as unsigned
// bytes from the first, integer keys as little-endian numbers of any length, each key in
// its direction, key 1 first. Keys must lie inside the records (see CheckKeys).
class RecordOrder {
 public:
  explicit RecordOrder(std::vector<SortKey> keys);

  // Negative when a belongs before b, positive when after, 0 when every key is equal.
  int Compare(const uint8_t* a, const uint8_t* b) const;

  const std::vector<SortKey>& keys() const { return keys_; }

 private:
  std::vector<SortKey> keys_;
};

}  // namespace fixrec::filesort
