// Writes 100-byte records for the batch step's benchmark to standard output:
//   bytes  1-10  key: a decimal number below COUNT / 4, so keys repeat about four times
//   byte  11     'Y' or 'N', about half each (the selection)
//   bytes 12-20  the amount: 9 ASCII digits (text) or, from byte 12, a 5-byte packed
//                number with sign C followed by blanks (packed)
//   bytes 21-99  filler text; byte 100 a line feed
// so the text form is lines that GNU tools can select, sort, sum and cut.
//
// Usage: make_batch_records COUNT text|packed [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xorshift_random.h"

namespace {

constexpr size_t RecordLength = 100;
constexpr size_t RecordsPerWrite = 4096;

using fixrec::bench::Random;

void FillRecord(uint8_t* record, uint64_t keys, bool packed, Random& random) {
  char text[24];
  std::snprintf(text, sizeof text, "%010llu",
                static_cast<unsigned long long>(random.Next() % keys));
  std::memcpy(record, text, 10);
  record[10] = random.Next() % 2 ? 'Y' : 'N';
  const uint64_t amount = random.Next() % 100000;  // sums of a group stay far below 10^9
  if (packed) {
    uint64_t rest = amount;
    uint8_t digits[9];  // 9 digits and the sign in 5 bytes
    for (int d = 8; d >= 0; --d) {
      digits[d] = static_cast<uint8_t>(rest % 10);
      rest /= 10;
    }
    for (int b = 0; b < 4; ++b)
      record[11 + b] = static_cast<uint8_t>(digits[2 * b] << 4 | digits[2 * b + 1]);
    record[15] = static_cast<uint8_t>(digits[8] << 4 | 0xC);
    std::memset(record + 16, ' ', 4);
  } else {
    std::snprintf(text, sizeof text, "%09llu", static_cast<unsigned long long>(amount));
    std::memcpy(record + 11, text, 9);
  }
  for (size_t k = 20; k < RecordLength - 1; ++k) record[k] = static_cast<uint8_t>('a' + k % 26);
  record[RecordLength - 1] = '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[2], "text") != 0 && std::strcmp(argv[2], "packed") != 0)) {
    std::fprintf(stderr, "usage: make_batch_records COUNT text|packed [SEED]\n");
    return 2;
  }
  const uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const bool packed = std::strcmp(argv[2], "packed") == 0;
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 88172645463325252ULL};
  const uint64_t keys = count / 4 > 0 ? count / 4 : 1;
  std::vector<uint8_t> buffer(RecordsPerWrite * RecordLength);
  for (uint64_t done = 0; done < count;) {
    const size_t n =
        static_cast<size_t>(count - done < RecordsPerWrite ? count - done : RecordsPerWrite);
    for (size_t i = 0; i < n; ++i)
      FillRecord(buffer.data() + i * RecordLength, keys, packed, random);
    if (std::fwrite(buffer.data(), RecordLength, n, stdout) != n) return 1;
    done += n;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
