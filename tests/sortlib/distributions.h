// Named key distributions shared by the sort tests: each gives the key value of record i
// of n, so that one table of cases covers shuffled, repeated, equal and presorted input.
#ifndef FIXREC_TESTS_SORTLIB_DISTRIBUTIONS_H
#define FIXREC_TESTS_SORTLIB_DISTRIBUTIONS_H

#include <cstdint>
#include <functional>
#include <vector>

namespace fixrec::test {

struct Distribution {
  const char* name;
  std::function<uint32_t(uint32_t i, uint32_t n)> value;
};

// A fixed scramble of 0 .. n-1 when n is odd (multiplying by an odd number mod 2^32 is
// a bijection; the low bits that survive the modulo keep the values spread).
inline uint32_t Scrambled(uint32_t i, uint32_t n) { return (i * 2654435761u) % n; }

inline const std::vector<Distribution>& Distributions() {
  static const std::vector<Distribution> all = {
      {"shuffled", [](uint32_t i, uint32_t n) { return Scrambled(i, n) * 2654435761u; }},
      {"few distinct", [](uint32_t i, uint32_t n) { return Scrambled(i, n) % 5; }},
      {"all equal", [](uint32_t, uint32_t) { return 7u; }},
      {"ascending", [](uint32_t i, uint32_t) { return i; }},
      {"ascending with equal neighbours", [](uint32_t i, uint32_t) { return i / 3; }},
      {"descending", [](uint32_t i, uint32_t n) { return n - i; }},
      {"descending with equal neighbours", [](uint32_t i, uint32_t n) { return (n - i) / 3; }},
      {"pipe organ", [](uint32_t i, uint32_t n) { return i < n / 2 ? i : n - i; }},
      {"ascending but the last", [](uint32_t i, uint32_t n) { return i + 1 == n ? 0 : i + 1; }},
  };
  return all;
}

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SORTLIB_DISTRIBUTIONS_H
