// Writes records of one of three forms to standard output, with the same 10-byte printable
// keys and, for fixed and VB records, the same total size, so that their sorts compare:
//   fixed  records of 100 bytes: the key, then filler
//   vb     VB records: a 4-byte descriptor word, the key, filler; lengths from 20 to 180
//          bytes in pairs that add up to 200, so COUNT (even) records take 100 x COUNT bytes
//   lines  text lines: the key, filler, a newline; lengths 12 to 108 in pairs adding to 120
// A share of the keys repeats an earlier key, so that the order of equal keys shows.
//
// Usage: make_variable_records fixed|vb|lines COUNT [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xorshift_random.h"

namespace {

constexpr size_t KeyLength = 10;
constexpr uint64_t RepeatPercent = 3;

using fixrec::bench::Random;

struct Form {
  size_t head;        // bytes before the key (the descriptor word)
  size_t tail;        // bytes after the filler (the newline)
  size_t pairLength;  // the lengths of two records in turn add up to it
  size_t shortest;
};

// The length of record `number`: a random length, then its complement in the pair.
size_t LengthOf(uint64_t number, const Form& form, Random& random, size_t& previous) {
  if (form.shortest * 2 == form.pairLength) return form.shortest;
  if (number % 2 == 1) return form.pairLength - previous;
  previous = form.shortest + random.Next() % (form.pairLength - 2 * form.shortest + 1);
  return previous;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_variable_records fixed|vb|lines COUNT [SEED]\n");
    return 2;
  }
  const std::string name = argv[1];
  Form form{};
  if (name == "fixed") {
    form = {0, 0, 200, 100};
  } else if (name == "vb") {
    form = {4, 0, 200, 20};
  } else if (name == "lines") {
    form = {0, 1, 120, 12};
  } else {
    std::fprintf(stderr, "make_variable_records: unknown form '%s'\n", argv[1]);
    return 2;
  }
  const uint64_t count = std::strtoull(argv[2], nullptr, 10);
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 88172645463325252ULL};
  static const char Filler[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<uint8_t> out;
  std::vector<uint8_t> earlierKeys;
  size_t previous = 0;
  for (uint64_t number = 0; number < count; ++number) {
    const size_t length = LengthOf(number, form, random, previous);
    const size_t start = out.size();
    out.resize(start + length);
    uint8_t* record = out.data() + start;
    if (form.head != 0) {
      record[0] = static_cast<uint8_t>(length >> 8);
      record[1] = static_cast<uint8_t>(length);
      record[2] = record[3] = 0;
    }
    uint8_t* key = record + form.head;
    if (!earlierKeys.empty() && random.Next() % 100 < RepeatPercent) {
      std::memcpy(key, &earlierKeys[(random.Next() % (earlierKeys.size() / KeyLength)) * KeyLength],
                  KeyLength);
    } else {
      for (size_t k = 0; k < KeyLength; ++k)
        key[k] = static_cast<uint8_t>(' ' + random.Next() % 95);
    }
    if (random.Next() % 64 == 0) earlierKeys.insert(earlierKeys.end(), key, key + KeyLength);
    for (size_t k = form.head + KeyLength; k < length - form.tail; ++k) {
      record[k] = static_cast<uint8_t>(Filler[(number + k) % (sizeof Filler - 1)]);
    }
    if (form.tail != 0) record[length - 1] = '\n';
    if (out.size() >= (size_t{1} << 20) || number + 1 == count) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
        std::perror("make_variable_records: standard output");
        return 1;
      }
      out.clear();
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
