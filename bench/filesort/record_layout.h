// The layout of the benchmarks' 100-byte records after their 10-byte key: two blanks, the
// record number as 32 hex digits, two blanks, 52 bytes of filler and CR LF.
#ifndef FIXREC_BENCH_FILESORT_RECORD_LAYOUT_H
#define FIXREC_BENCH_FILESORT_RECORD_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fixrec::bench {

constexpr size_t RecordLength = 100;
constexpr size_t KeyLength = 10;

// Fills bytes 10-99 of the record numbered `number`.
inline void FillRecordTail(uint8_t* record, uint64_t number) {
  std::memcpy(record + 10, "  ", 2);
  static const char Hex[] = "0123456789ABCDEF";
  for (int d = 0; d < 32; ++d) {
    const int shift = 4 * (31 - d);
    record[12 + d] = shift >= 64 ? '0' : Hex[(number >> shift) & 15];
  }
  std::memcpy(record + 44, "  ", 2);
  for (size_t k = 0; k < 52; ++k) record[46 + k] = Hex[(number + k / 4) & 15];
  std::memcpy(record + 98, "\r\n", 2);
}

}  // namespace fixrec::bench

#endif  // FIXREC_BENCH_FILESORT_RECORD_LAYOUT_H
