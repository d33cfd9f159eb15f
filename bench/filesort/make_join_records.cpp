// Writes one input of the join benchmark to standard output: 100-byte records in the
// layout of make_records (a 10-byte key of digits, two blanks, the record number as 32 hex
// digits, two blanks, 52 bytes of filler, CR LF), each key once, in a scattered order.
// Side 1 holds the keys 0 to COUNT-1, side 2 the keys COUNT/2 to COUNT/2+COUNT-1: half
// of each side's keys are on the other side too.
//
// Usage: make_join_records COUNT 1|2
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "record_layout.h"

namespace {

using fixrec::bench::KeyLength;
using fixrec::bench::RecordLength;
// A prime above any COUNT used: i * Scatter mod COUNT visits every key once.
constexpr uint64_t Scatter = 1000000007;

void FillRecord(uint8_t* record, uint64_t number, uint64_t key) {
  for (size_t k = KeyLength; k-- > 0; key /= 10) record[k] = static_cast<uint8_t>('0' + key % 10);
  fixrec::bench::FillRecordTail(record, number);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "1") != 0 && std::strcmp(argv[2], "2") != 0)) {
    std::fprintf(stderr, "usage: make_join_records COUNT 1|2\n");
    return 2;
  }
  const uint64_t count = std::strtoull(argv[1], nullptr, 10);
  if (count == 0 || count >= Scatter) {
    std::fprintf(stderr, "make_join_records: COUNT is from 1 to %llu\n",
                 static_cast<unsigned long long>(Scatter - 1));
    return 2;
  }
  const uint64_t first = argv[2][0] == '1' ? 0 : count / 2;
  constexpr size_t Batch = 10000;
  std::vector<uint8_t> batch(Batch * RecordLength);
  for (uint64_t written = 0; written < count;) {
    const size_t n = static_cast<size_t>(count - written < Batch ? count - written : Batch);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t number = written + i;
      const uint64_t key =
          first + static_cast<uint64_t>((static_cast<unsigned __int128>(number) * Scatter) % count);
      FillRecord(batch.data() + i * RecordLength, number, key);
    }
    if (std::fwrite(batch.data(), RecordLength, n, stdout) != n) {
      std::perror("make_join_records: standard output");
      return 1;
    }
    written += n;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
