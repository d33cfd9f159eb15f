#include "table/random_source.h"

#include <gtest/gtest.h>

namespace fixrec {
namespace {

constexpr uint32_t Multiplier = 214013u;
constexpr uint32_t Increment = 2531011u;

// A state whose next draw is the given value (the draw is bits 16 to 30 of the next state).
uint32_t StateBeforeDraw(int32_t draw) {
  // Inverse of the odd multiplier modulo 2^32 by Newton's iteration.
  uint32_t inverse = Multiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - Multiplier * inverse;
  const uint32_t next = static_cast<uint32_t>(draw) << 16;
  return (next - Increment) * inverse;
}

TEST(RandomSourceTest, FirstDrawsFromTheInitialState) {
  RandomSource source;
  for (int32_t expected : {41, 18467, 6334, 26500, 19169}) {
    EXPECT_EQ(NextRandom(source), expected);
  }
}

TEST(RandomSourceTest, SeedingRestartsTheSequence) {
  RandomSource source;
  SeedRandom(source, 7);
  const int32_t first = NextRandom(source);
  const int32_t second = NextRandom(source);
  SeedRandom(source, 7);
  EXPECT_EQ(NextRandom(source), first);
  EXPECT_EQ(NextRandom(source), second);
  SeedRandom(source, 1);
  EXPECT_EQ(NextRandom(source), 41);
}

TEST(RandomSourceTest, NextRandom32JoinsFourDraws) {
  // Draws 41 (odd), 18467, 6334 (even), 26500: high half 18467 + 32768, low half 26500.
  RandomSource source;
  EXPECT_EQ(NextRandom32(source), ((18467u + 32768u) << 16) | 26500u);
  EXPECT_EQ(NextRandom(source), 19169);  // exactly four draws were taken
}

TEST(RandomSourceTest, StateBeforeDrawHelperHitsItsTarget) {
  for (int32_t draw : {0, 1, 32766, 32767}) {
    RandomSource source{StateBeforeDraw(draw)};
    EXPECT_EQ(NextRandom(source), draw);
  }
}

TEST(RandomSourceTest, LettersSpreadOverAToYAndOnlyTheLargestDrawGivesZ) {
  const struct {
    int32_t draw;
    char letter;
  } cases[] = {{0, 'a'}, {1310, 'a'}, {1311, 'b'}, {16383, 'm'}, {32766, 'y'}, {32767, 'z'}};
  for (const auto& c : cases) {
    RandomSource source{StateBeforeDraw(c.draw)};
    EXPECT_EQ(RandomLetter(source), c.letter) << "draw " << c.draw;
  }
  for (int32_t draw = 0; draw < 32767; ++draw) {
    RandomSource source{StateBeforeDraw(draw)};
    ASSERT_NE(RandomLetter(source), 'z') << "draw " << draw;
  }
}

}  // namespace
}  // namespace fixrec
