// Writes records in the sort-benchmark layout to standard output: a 10-byte printable
// key, two blanks, the record number as 32 hex digits, two blanks, 52 bytes of filler and
// CR LF, 100 bytes in all. A share of the keys repeats an earlier key so that the order of
// equal keys (stability) shows in the output.
//
// Usage: make_records COUNT [REPEAT_PERCENT] [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "record_layout.h"
#include "xorshift_random.h"

namespace {

using fixrec::bench::KeyLength;
using fixrec::bench::Random;
using fixrec::bench::RecordLength;

void FillRecord(uint8_t* record, uint64_t number, Random& random, const uint8_t* repeatedKey) {
  if (repeatedKey != nullptr) {
    std::memcpy(record, repeatedKey, KeyLength);
  } else {
    for (size_t k = 0; k < KeyLength; ++k)
      record[k] = static_cast<uint8_t>(' ' + random.Next() % 95);
  }
  fixrec::bench::FillRecordTail(record, number);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: make_records COUNT [REPEAT_PERCENT] [SEED]\n");
    return 2;
  }
  const uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const uint64_t repeatPercent = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3;
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 88172645463325252ULL};
  constexpr size_t Batch = 10000;
  std::vector<uint8_t> batch(Batch * RecordLength);
  std::vector<uint8_t> earlierKeys;  // a sample of keys already written, to repeat
  for (uint64_t written = 0; written < count;) {
    const size_t n = static_cast<size_t>(count - written < Batch ? count - written : Batch);
    for (size_t i = 0; i < n; ++i) {
      uint8_t* record = batch.data() + i * RecordLength;
      const uint8_t* repeated = nullptr;
      if (!earlierKeys.empty() && random.Next() % 100 < repeatPercent) {
        repeated =
            earlierKeys.data() + (random.Next() % (earlierKeys.size() / KeyLength)) * KeyLength;
      }
      FillRecord(record, written + i, random, repeated);
      if (random.Next() % 64 == 0)
        earlierKeys.insert(earlierKeys.end(), record, record + KeyLength);
    }
    if (std::fwrite(batch.data(), RecordLength, n, stdout) != n) {
      std::perror("make_records: standard output");
      return 1;
    }
    written += n;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
