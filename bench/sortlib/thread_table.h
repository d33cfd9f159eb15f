// The table of the thread benchmarks: records of 64 bytes keyed by an 8-byte text of
// letters and a 4-byte little-endian integer, the rest filler, from a fixed xorshift seed.
#ifndef FIXREC_BENCH_SORTLIB_THREAD_TABLE_H
#define FIXREC_BENCH_SORTLIB_THREAD_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::bench {

constexpr size_t ThreadRecordLength = 64;
inline constexpr SortKey ThreadKeys[] = {{0, 8, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                                         {8, 4, SORT_KEY_SIGNED, SORT_ASCENDING}};

inline std::vector<uint8_t> MakeThreadTable(size_t count) {
  std::vector<uint8_t> t(ThreadRecordLength * count, 0x20);
  uint64_t state = 88172645463325252u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = &t[i * ThreadRecordLength];
    const uint64_t r = next();
    for (int k = 0; k < 8; ++k) record[k] = static_cast<uint8_t>('a' + ((r >> (5 * k)) % 26));
    const auto value = static_cast<uint32_t>(next());
    std::memcpy(record + 8, &value, 4);
  }
  return t;
}

}  // namespace fixrec::bench

#endif  // FIXREC_BENCH_SORTLIB_THREAD_TABLE_H
