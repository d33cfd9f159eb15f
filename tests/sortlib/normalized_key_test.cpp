// Normalized keys, their way back into record images, and the pivot arithmetic.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

SortContext ContextFor(const std::vector<SortKey>& keys) {
  SortContext context;
  context.keyCount = static_cast<int32_t>(keys.size());
  context.keys = keys.data();
  context.keyWidth = KeyWidth(keys.data(), context.keyCount);
  return context;
}

std::vector<uint8_t> Normalize(const std::vector<SortKey>& keys, std::vector<uint8_t> record) {
  const auto context = ContextFor(keys);
  std::vector<uint8_t> out(RoundUpToFour(context.keyWidth), 0xAA);
  NormalizeKeys(context, out.data(), record.data(), out.size());
  return out;
}

TEST(NormalizeKeys, TransformsOfEachTypeAndDirection) {
  struct Case {
    const char* what;
    SortKey key;
    std::vector<uint8_t> record, expected;
  };
  const std::vector<Case> cases = {
      {"u4 asc 1", {0, 4, 0, 0}, {1, 0, 0, 0}, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"u4 asc 2", {0, 4, 0, 0}, {2, 0, 0, 0}, {0xFD, 0xFF, 0xFF, 0xFF}},
      {"s1 desc -128", {0, 1, 1, 1}, {0x80}, {0x00, 0, 0, 0}},
      {"s1 desc -1", {0, 1, 1, 1}, {0xFF}, {0x7F, 0, 0, 0}},
      {"s1 desc 0", {0, 1, 1, 1}, {0x00}, {0x80, 0, 0, 0}},
      {"s1 desc 127", {0, 1, 1, 1}, {0x7F}, {0xFF, 0, 0, 0}},
      {"s2 asc offset on top byte", {0, 2, 1, 0}, {0x01, 0x00}, {0xFE, 0x7F, 0, 0}},
      {"c2 desc AB", {0, 2, 2, 1}, {'A', 'B'}, {'B', 'A', 0, 0}},
      {"c2 asc AB", {0, 2, 2, 0}, {'A', 'B'}, {0xFF - 'B', 0xFF - 'A', 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Normalize({c.key}, c.record), c.expected) << c.what;
  }
}

TEST(NormalizeKeys, LastKeyLowestFirstKeyHighestThenPadding) {
  // Key 1: one byte at 0, key 2: two bytes at 1; W = 3, W4 = 4.
  const std::vector<SortKey> keys = {{0, 1, 0, 1}, {1, 2, 0, 1}};
  EXPECT_EQ(Normalize(keys, {0x11, 0x22, 0x33}), (std::vector<uint8_t>{0x22, 0x33, 0x11, 0}));
}

TEST(NormalizeKeys, OrderEqualsRecordOrderAndRestoreRoundTrips) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    // Disjoint keys of mixed types, widths and directions in a 64-byte record.
    std::vector<SortKey> keys;
    int32_t position = 0;
    const int count = 1 + trial % 4;
    for (int k = 0; k < count; ++k) {
      const int32_t length = 1 + static_cast<int32_t>(random() % 12);
      keys.push_back({position, length, static_cast<int32_t>(random() % 3),
                      static_cast<int32_t>(random() % 2)});
      position += length + static_cast<int32_t>(random() % 3);
    }
    const auto context = ContextFor(keys);
    const size_t w4 = RoundUpToFour(context.keyWidth);
    auto table = test::RandomTable(random, 64, 2, trial % 3 ? 3 : 256);
    std::vector<uint8_t> na(w4), nb(w4);
    NormalizeKeys(context, na.data(), &table[0], w4);
    NormalizeKeys(context, nb.data(), &table[64], w4);
    EXPECT_EQ(CompareNormalized(na.data(), nb.data(), w4),
              CompareRecords(context, &table[0], &table[64]));

    std::vector<uint8_t> image(64, 0x5A), back(w4);
    RestoreKeys(context, image.data(), na.data());
    NormalizeKeys(context, back.data(), image.data(), w4);
    EXPECT_EQ(back, na);
    EXPECT_EQ(CompareRecords(context, image.data(), &table[0]), 0);
  }
}

TEST(NormalizeKeys, OverlappingKeysRestoreWithKeyOneWinning) {
  const std::vector<SortKey> keys = {{0, 2, 0, 1}, {1, 2, 0, 1}};  // share byte 1
  const auto context = ContextFor(keys);
  const std::vector<uint8_t> normalized = {0xB1, 0xB2, 0xA1, 0xA2};  // key 2, then key 1
  std::vector<uint8_t> image(3, 0);
  RestoreKeys(context, image.data(), normalized.data());
  EXPECT_EQ(image, (std::vector<uint8_t>{0xA1, 0xA2, 0xB2}));
}

std::vector<uint8_t> Slots(std::initializer_list<uint64_t> values, size_t width4) {
  std::vector<uint8_t> slots;
  for (uint64_t v : values) {
    for (size_t k = 0; k < width4; ++k)
      slots.push_back(k < 8 ? static_cast<uint8_t>(v >> (8 * k)) : 0);
  }
  return slots;
}

TEST(PivotArithmetic, MeansAndAddOne) {
  auto ones = std::vector<uint8_t>(8 * 12, 0xFF);
  MeanOfEight(ones.data(), 12);
  EXPECT_EQ(std::vector<uint8_t>(ones.begin(), ones.begin() + 12), std::vector<uint8_t>(12, 0xFF));

  auto seven = Slots({0, 0, 0, 0, 0, 0, 0, 0x123456789ull}, 8);
  MeanOfEight(seven.data(), 8);
  EXPECT_EQ(std::vector<uint8_t>(seven.begin(), seven.begin() + 8), Slots({0x123456789ull / 8}, 8));

  // Carries across words: eight values just below 2^32 in an 8-byte slot.
  auto carry = Slots({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                      0xFFFFFFFF, 0x100000007ull},
                     8);
  MeanOfEight(carry.data(), 8);
  EXPECT_EQ(std::vector<uint8_t>(carry.begin(), carry.begin() + 8),
            Slots({(7 * 0xFFFFFFFFull + 0x100000007ull) / 8}, 8));

  auto two = Slots({1, 2}, 4);
  MeanOfTwo(two.data(), 4);
  EXPECT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + 4), Slots({1}, 4));

  for (size_t width : {1, 2, 3, 4, 5, 7, 9}) {
    std::vector<uint8_t> allOnes(width, 0xFF);
    AddOne(allOnes.data(), width);
    EXPECT_EQ(allOnes, std::vector<uint8_t>(width, 0)) << width;
  }
  std::vector<uint8_t> word = {0xFF, 0x00};
  AddOne(word.data(), 2);
  EXPECT_EQ(word, (std::vector<uint8_t>{0x00, 0x01}));
  std::vector<uint8_t> stop = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x07};
  AddOne(stop.data(), 6);  // the seventh byte lies outside the width
  EXPECT_EQ(stop, (std::vector<uint8_t>{0, 0, 0, 0, 0x02, 0xFF, 0x07}));
}

TEST(CopyRoutines, ReverseAndComplement) {
  const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<uint8_t> out(source.size());
  CopyReversed(out.data(), source.data(), source.size());
  EXPECT_EQ(out, (std::vector<uint8_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  CopyReversedComplement(out.data(), source.data(), 3);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3),
            (std::vector<uint8_t>{0xFC, 0xFD, 0xFE}));
  CopyComplement(out.data(), source.data(), source.size());
  for (size_t k = 0; k < source.size(); ++k) EXPECT_EQ(out[k], static_cast<uint8_t>(~source[k]));
}

}  // namespace
}  // namespace fixrec::sort
