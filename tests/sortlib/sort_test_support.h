// Helpers shared by the sort library tests: random tables, an independent reference
// comparison, and oracles for sorted order and for following records.
#ifndef FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H
#define FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::test {

using Table = std::vector<uint8_t>;

// Reference comparison written from the definition of sorted order, independent of the
// library: integers are rebuilt from their bytes most significant first.
inline int ReferenceCompareKey(const SortKey& key, const uint8_t* a, const uint8_t* b) {
  const uint8_t* x = a + key.position;
  const uint8_t* y = b + key.position;
  int r = 0;
  if (key.type == SORT_KEY_CHARACTERS) {
    for (int k = 0; k < key.length && r == 0; ++k) r = (x[k] > y[k]) - (x[k] < y[k]);
  } else {
    const int top = key.length - 1;
    if (key.type == SORT_KEY_SIGNED) {
      const int sx = static_cast<int8_t>(x[top]);
      const int sy = static_cast<int8_t>(y[top]);
      r = (sx > sy) - (sx < sy);
    } else {
      r = (x[top] > y[top]) - (x[top] < y[top]);
    }
    for (int k = top - 1; k >= 0 && r == 0; --k) r = (x[k] > y[k]) - (x[k] < y[k]);
  }
  return key.direction == SORT_DESCENDING ? r : -r;
}

// +1 when a belongs before b, -1 after, 0 equal keys.
inline int ReferenceCompare(const std::vector<SortKey>& keys, const uint8_t* a, const uint8_t* b) {
  for (const SortKey& key : keys) {
    if (const int r = ReferenceCompareKey(key, a, b); r != 0) return r;
  }
  return 0;
}

inline Table RandomTable(std::mt19937& random, size_t recordLength, size_t recordCount,
                         int distinctBytes = 256) {
  Table table(recordLength * recordCount);
  std::uniform_int_distribution<int> byte(0, distinctBytes - 1);
  for (auto& b : table) b = static_cast<uint8_t>(byte(random));
  return table;
}

// Indices of the records in the order a stable sort under the keys gives.
inline std::vector<int32_t> StableOrder(const Table& table, size_t recordLength,
                                        const std::vector<SortKey>& keys) {
  std::vector<int32_t> order(table.size() / recordLength);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return ReferenceCompare(keys, &table[a * recordLength], &table[b * recordLength]) == 1;
  });
  return order;
}

inline Table Permute(const Table& table, size_t recordLength, const std::vector<int32_t>& order) {
  Table out(table.size());
  for (size_t p = 0; p < order.size(); ++p) {
    std::memcpy(&out[p * recordLength], &table[order[p] * recordLength], recordLength);
  }
  return out;
}

inline bool InOrder(const Table& table, size_t recordLength, const std::vector<SortKey>& keys) {
  for (size_t i = 0; i + 1 < table.size() / recordLength; ++i) {
    if (ReferenceCompare(keys, &table[i * recordLength], &table[(i + 1) * recordLength]) == -1) {
      return false;
    }
  }
  return true;
}

inline std::vector<std::string> Records(const Table& table, size_t recordLength) {
  std::vector<std::string> records;
  for (size_t i = 0; i < table.size(); i += recordLength) {
    records.emplace_back(reinterpret_cast<const char*>(&table[i]), recordLength);
  }
  return records;
}

inline bool SameRecords(const Table& a, const Table& b, size_t recordLength) {
  auto x = Records(a, recordLength);
  auto y = Records(b, recordLength);
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// Stamps each record's index into its last four bytes (outside every key used with it),
// so a test can tell where each record went.
inline void StampIndices(Table& table, size_t recordLength) {
  for (uint32_t i = 0; i < table.size() / recordLength; ++i) {
    std::memcpy(&table[(i + 1) * recordLength - 4], &i, 4);
  }
}
inline uint32_t StampAt(const Table& table, size_t recordLength, size_t index) {
  uint32_t v;
  std::memcpy(&v, &table[(index + 1) * recordLength - 4], 4);
  return v;
}

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H
