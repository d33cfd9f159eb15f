/*
 * Checks the stopwatch arithmetic with fixed tick counts, including wrapped products, a wrapped
 * counter and a zero frequency, then reads the real counter twice.
 */
#include "app/core/stopwatch.h"

#include <gtest/gtest.h>

namespace fixrec {
namespace {

TEST(StopwatchTest, ElapsedMilliseconds) {
  const struct {
    uint64_t delta, frequency, milliseconds;
  } cases[] = {
      {3579545, 3579545, 1000},
      {3579, 3579545, 0},  // below frequency / 1000
      {3580, 3579545, 1},
      {1000000, 1000000000, 1},
      {999999, 1000000000, 0},
      // delta * 1000 wraps modulo 2^64 before the division.
      {uint64_t{1} << 62, 1, (uint64_t{1} << 62) * 1000},
      {5, 0, 0},  // no counter: nothing to divide by
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedMilliseconds(c.delta, c.frequency), c.milliseconds)
        << c.delta << " / " << c.frequency;
  }
}

TEST(StopwatchTest, DeltaWrapsAroundTheCounter) {
  EXPECT_EQ(CounterDelta(5, 3), 2u);
  // Unsigned subtraction gives 1 - (2^64 - 1) = 2 modulo 2^64, the ticks counted across the wrap.
  EXPECT_EQ(CounterDelta(1, UINT64_MAX), 2u);
}

TEST(StopwatchTest, ElapsedSecondsTruncates) {
  EXPECT_EQ(ElapsedSeconds(2999, 1000), 2u);
  EXPECT_EQ(ElapsedSeconds(2999, 0), 0u);
}

TEST(StopwatchTest, SystemCounterRunsForwardInNanoseconds) {
  EXPECT_EQ(ReadCounterFrequency(), 1000000000u);
  const uint64_t start = ReadCounter();
  const uint64_t end = ReadCounter();
  EXPECT_NE(start, 0u);
  // Two reads may fall on the same tick, so equality is allowed.
  EXPECT_GE(end, start);
}

}  // namespace
}  // namespace fixrec
