// The reproducible random source of the benchmarks' record generators.
#ifndef FIXREC_BENCH_FILESORT_XORSHIFT_RANDOM_H
#define FIXREC_BENCH_FILESORT_XORSHIFT_RANDOM_H

#include <cstdint>

namespace fixrec::bench {

// xorshift64*: fast, reproducible from its seed (which must not be 0).
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
};

}  // namespace fixrec::bench

#endif  // FIXREC_BENCH_FILESORT_XORSHIFT_RANDOM_H
