// Key tables: the keys of each record copied into a short entry beside the record's
// index, so that the sort library sorts and moves a few bytes per record instead of whole
// records. The records stay where they were read; the merge after the sort fetches each
// one through its entry's index as it writes it out.
//
// An entry holds the keys one after another, key 1 first, each key's bytes unchanged,
// then the record's index in its piece as a 4-byte little-endian number. The library
// sorts the entries under the same keys moved to their places in the entry, so the order
// (and the tie order, since entries stand in record order) is exactly that of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

struct KeyTableLayout {
  std::vector<SortKey> keys;  // the record's keys, at their positions in an entry
  size_t width = 0;           // bytes per entry: the key lengths plus the index
  size_t indexOffset = 0;     // where the index lies in an entry
};

KeyTableLayout MakeKeyTableLayout(const std::vector<SortKey>& keys);

// True when entries are short enough against the records to be worth making.
bool KeyTablePays(const KeyTableLayout& layout, size_t recordLength);

// Fills `count` entries (count below 2^32) for records [records, records + count x L).
void FillKeyTable(const uint8_t* records, uint64_t count, size_t recordLength,
                  const std::vector<SortKey>& recordKeys, const KeyTableLayout& layout,
                  uint8_t* entries);

inline uint32_t EntryIndex(const uint8_t* entry, size_t indexOffset) {
  return uint32_t{entry[indexOffset]} | uint32_t{entry[indexOffset + 1]} << 8 |
         uint32_t{entry[indexOffset + 2]} << 16 | uint32_t{entry[indexOffset + 3]} << 24;
}

}  // namespace fixrec::filesort
