/*
 * Checks table generation by replaying the random stream beside it. Generate runs the pointer form
 * of GenerateTable on a fresh source and can hand back that source as it stood afterwards.
 * AfterDraws steps a second source a known number of draws, so equal states show how many draws
 * were consumed. The copy tests generate the same seed again at percentage 0 and compare the two
 * tables, which works because the records are drawn first and copying comes after them.
 */
#include "table/generate_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace fixrec {
namespace {

// NextRandom calls per record: 4 each for sinInt and usinInt, 23 * 4 = 92 for sin23, 31 * 4 = 124
// for usin31, 4 for sin3 and 125 letters at one each, 353 in all. A change to how a field is drawn
// must change this number too.
constexpr int32_t DrawsPerRecord = 353;

// The count must be positive, since GenerateTable refuses 0 and the check inside would fail.
// EXPECT is used because gtest's ASSERT macros need a function that returns void.
std::vector<TableRecord> Generate(uint32_t seed, int32_t count, int32_t percent,
                                  RandomSource* after = nullptr) {
  RandomSource source{seed};
  std::vector<TableRecord> table(static_cast<size_t>(count));
  EXPECT_EQ(GenerateTable(source, table.data(), count, percent), 1);
  if (after != nullptr) *after = source;
  return table;
}

RandomSource AfterDraws(uint32_t seed, int64_t draws) {
  RandomSource source{seed};
  for (int64_t i = 0; i < draws; ++i) NextRandom(source);
  return source;
}

const uint8_t* FieldBytes(const TableRecord& record, FieldNumber field) {
  return reinterpret_cast<const uint8_t*>(&record) + FieldCatalogue[field].position;
}

// Compares raw bytes over the catalogue length, so signed, unsigned and text fields need no
// separate handling.
bool SameField(const TableRecord& a, const TableRecord& b, FieldNumber field) {
  return std::memcmp(FieldBytes(a, field), FieldBytes(b, field),
                     static_cast<size_t>(FieldCatalogue[field].length)) == 0;
}

TEST(GenerateTableTest, FirstRecordFromTheInitialStateFollowsTheDraws) {
  RandomSource draws;  // state 1, the same sequence the generator sees
  const uint32_t sinInt = NextRandom32(draws);
  const uint32_t usinInt = NextRandom32(draws);
  const std::vector<TableRecord> table = Generate(1, 1, 0);
  const TableRecord& record = table[0];
  EXPECT_EQ(record.id, 0u);
  EXPECT_EQ(static_cast<uint32_t>(record.sinInt), sinInt);
  EXPECT_EQ(record.usinInt, usinInt);
  // One 32-bit value is spent per byte and just its low 8 bits are kept. sin3 below differs: a
  // single value supplies its three bytes, lowest first.
  for (int k = 0; k < 23; ++k) EXPECT_EQ(record.sin23[k], NextRandom32(draws) & 0xFF);
  for (int k = 0; k < 31; ++k) EXPECT_EQ(record.usin31[k], NextRandom32(draws) & 0xFF);
  const uint32_t sin3 = NextRandom32(draws);
  EXPECT_EQ(record.sin3[0], sin3 & 0xFF);
  EXPECT_EQ(record.sin3[1], (sin3 >> 8) & 0xFF);
  EXPECT_EQ(record.sin3[2], (sin3 >> 16) & 0xFF);
  const char* letters = record.char1;  // char1, char2, char3 and char120 follow each other
  // 1 + 2 + 3 + 119 = 125 letters; the last byte of char120 gets no draw and holds the terminator.
  for (int k = 0; k < 125; ++k) EXPECT_EQ(letters[k], RandomLetter(draws)) << k;
  EXPECT_EQ(record.char120[119], '\0');
  EXPECT_EQ(record.padding, 0);
}

TEST(GenerateTableTest, SameSeedGivesTheSameTable) {
  for (int32_t percent : {0, 20, 100}) {
    const std::vector<TableRecord> a = Generate(99, 300, percent);
    const std::vector<TableRecord> b = Generate(99, 300, percent);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(TableRecord)), 0) << percent;
  }
}

TEST(GenerateTableTest, IdsAreTheRecordNumbersWithOrWithoutCopies) {
  for (int32_t percent : {0, 50, 100}) {
    const std::vector<TableRecord> table = Generate(5, 1000, percent);
    for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i].id, i) << percent;
  }
}

TEST(GenerateTableTest, PercentageZeroDrawsNothingAfterTheRecords) {
  RandomSource after;
  Generate(3, 40, 0, &after);
  EXPECT_EQ(after.state, AfterDraws(3, 40 * DrawsPerRecord).state);
}

TEST(GenerateTableTest, PercentageOneDrawsThePermutationAndShareButCopiesNothing) {
  RandomSource after;
  const std::vector<TableRecord> copied = Generate(3, 40, 1, &after);
  const std::vector<TableRecord> plain = Generate(3, 40, 0);
  EXPECT_EQ(std::memcmp(copied.data(), plain.data(), plain.size() * sizeof(TableRecord)), 0);
  // 40 * 353 = 14120 draws for the records, 160 for the permutation and 1 for the share make
  // 14281, with none left over for copying.
  EXPECT_EQ(after.state, AfterDraws(3, 40 * DrawsPerRecord + 40 * 4 + 1).state);
}

// Passes are count * share / 100 in integers and the share stays below 100, so one record gives at
// most 99 / 100 = 0 passes.
TEST(GenerateTableTest, OneRecordNeverReceivesCopies) {
  for (int32_t percent : {1, 50, 100}) {
    const std::vector<TableRecord> copied = Generate(11, 1, percent);
    const std::vector<TableRecord> plain = Generate(11, 1, 0);
    EXPECT_EQ(std::memcmp(copied.data(), plain.data(), sizeof(TableRecord)), 0);
  }
}

TEST(GenerateTableTest, CopiedFieldsComeFromTheTableItself) {
  // With 200 records and up to 99 percent, passes reach 198: 9 * 198 copies wrap around the
  // permutation many times. Every field still holds a value some record was generated with.
  const std::vector<TableRecord> plain = Generate(21, 200, 0);
  const std::vector<TableRecord> copied = Generate(21, 200, 100);
  int changedFields = 0;
  for (size_t r = 0; r < copied.size(); ++r) {
    // Starts at 2 because field 1 is the id, which is not copied.
    for (FieldNumber f = 2; f <= LastFieldNumber; ++f) {
      if (SameField(copied[r], plain[r], f)) continue;
      ++changedFields;
      bool found = false;
      for (const TableRecord& source : plain) found = found || SameField(copied[r], source, f);
      EXPECT_TRUE(found) << "record " << r << " field " << f;
    }
  }
  // With no changed field the loop above would have skipped everything and proved nothing.
  EXPECT_GT(changedFields, 0);
}

TEST(GenerateTableTest, TwoRecordsAtOneHundredPercentRunOnePassWhenTheShareIsHalf) {
  // Find a seed whose share draw is 50 or more, which makes passes = 2 * share / 100 = 1.
  for (uint32_t seed = 1; seed < 1000; ++seed) {
    // Two records use 706 draws and the permutation 8, so the probe's next draw is the share.
    RandomSource probe = AfterDraws(seed, 2 * DrawsPerRecord + 2 * 4);
    if (NextRandom(probe) % 100 < 50) continue;
    RandomSource after;
    const std::vector<TableRecord> copied = Generate(seed, 2, 100, &after);
    const std::vector<TableRecord> plain = Generate(seed, 2, 0);
    EXPECT_EQ(after.state, AfterDraws(seed, 2 * DrawsPerRecord + 2 * 4 + 1 + 36).state);
    for (size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(copied[r].id, r);
      for (FieldNumber f = 2; f <= LastFieldNumber; ++f) {
        EXPECT_TRUE(SameField(copied[r], plain[0], f) || SameField(copied[r], plain[1], f));
      }
    }
    return;
  }
  FAIL() << "no seed with a share of 50 or more";
}

TEST(GenerateTableTest, RefusesBadArgumentsWithoutDrawing) {
  std::vector<TableRecord> table(2);
  const struct {
    TableRecord* table;
    int32_t count, percent;
  } cases[] = {
      {nullptr, 2, 0}, {table.data(), 0, 0}, {table.data(), 2, -1}, {table.data(), 2, 101}};
  for (const auto& c : cases) {
    RandomSource source{8};
    EXPECT_EQ(GenerateTable(source, c.table, c.count, c.percent), 0);
    EXPECT_EQ(source.state, 8u);
  }
  RandomSource source{8};
  EXPECT_TRUE(GenerateTable(source, 0, 20).empty());
}

TEST(GenerateTableTest, BlockFormHoldsTheRequestedRecords) {
  RandomSource source{4};
  const TableBlock block = GenerateTable(source, 25, 20);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.recordCount(), 25);
  const std::vector<TableRecord> expected = Generate(4, 25, 20);
  EXPECT_EQ(std::memcmp(block.data(), expected.data(), block.byteCount()), 0);
}

TEST(RandomPermutationTest, HoldsEveryIndexOnceAndDrawsFourPerElement) {
  RandomSource source{17};
  const PermutationArray perm = RandomPermutation(source, 500);
  ASSERT_TRUE(perm);
  std::vector<bool> seen(500);
  for (int32_t i = 0; i < 500; ++i) {
    // The range checks are ASSERTs because the value indexes seen next. 500 values in range
    // without a repeat must be each index exactly once.
    ASSERT_GE(perm[i], 0);
    ASSERT_LT(perm[i], 500);
    EXPECT_FALSE(seen[static_cast<size_t>(perm[i])]);
    seen[static_cast<size_t>(perm[i])] = true;
  }
  EXPECT_EQ(source.state, AfterDraws(17, 500 * 4).state);
  EXPECT_FALSE(RandomPermutation(source, 0));
}

}  // namespace
}  // namespace fixrec
