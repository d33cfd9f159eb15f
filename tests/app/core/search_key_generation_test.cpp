/*
 * Tests how GenerateSearchKey makes one key for a field, either copied from a record in a given
 * range or drawn at random, depending on the hit percentage. The fixture builds one table from a
 * fixed seed, and the tests compare generated keys with its raw field bytes. They also follow the
 * state of the random source, because a run can be repeated from its seed only if the number of
 * draws per key stays the same.
 */
#include "app/core/search_key_generation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "table/generate_table.h"

namespace fixrec::testing {
namespace {

class SearchKeyGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(random, 99);
    table = GenerateTable(random, Records, 30);
    // A fatal failure in SetUp keeps the test body from running, so no test reads from an empty
    // table.
    ASSERT_TRUE(table);
  }

  // The record index is applied before the cast, so it steps by whole records, while the catalogue
  // position is then added in bytes.
  const uint8_t* FieldOf(int32_t record, int32_t field) const {
    return reinterpret_cast<const uint8_t*>(table.data() + record) +
           FieldCatalogue[static_cast<size_t>(field)].position;
  }
  int32_t MatchingRecords(const uint8_t* key, int32_t field, int32_t range) const {
    int32_t matches = 0;
    const size_t length = static_cast<size_t>(FieldCatalogue[static_cast<size_t>(field)].length);
    for (int32_t r = 0; r < range; ++r) matches += std::memcmp(FieldOf(r, field), key, length) == 0;
    return matches;
  }

  static constexpr int32_t Records = 300;
  RandomSource random;
  TableBlock table;
};

TEST_F(SearchKeyGeneration, EmptyRangeWritesAndDrawsNothing) {
  // The 7 is a marker: if the call wrote a key, the first byte would most likely change.
  uint8_t key[MaxSearchKeyLength] = {7};
  const uint32_t before = random.state;
  EXPECT_EQ(GenerateSearchKey(random, key, 3, 0, 100, table.data()), 0);
  EXPECT_EQ(random.state, before);
  EXPECT_EQ(key[0], 7);
}

TEST_F(SearchKeyGeneration, EveryCopiedKeyComesFromTheRange) {
  // Just the first 40 of the 300 records may supply keys. At least one match is required instead
  // of exactly one, because records can share a value.
  constexpr int32_t range = 40;
  for (int32_t field = 1; field <= 10; ++field) {
    for (int i = 0; i < 50; ++i) {
      uint8_t key[MaxSearchKeyLength];
      ASSERT_EQ(GenerateSearchKey(random, key, field, range, 100, table.data()), 1);
      EXPECT_GE(MatchingRecords(key, field, range), 1) << "field " << field;
    }
  }
}

TEST_F(SearchKeyGeneration, IdKeysAlwaysNameOneRecord) {
  // Even at 0 percent an ID key names an existing record, so the hit percentage does not lower the
  // matches for this field.
  for (int32_t hit : {0, 50, 100}) {
    for (int i = 0; i < 100; ++i) {
      uint8_t key[4];
      GenerateSearchKey(random, key, 1, Records, hit, table.data());
      EXPECT_EQ(MatchingRecords(key, 1, Records), 1);
    }
  }
}

TEST_F(SearchKeyGeneration, RandomLongTextHasTheFieldsForm) {
  uint8_t key[MaxSearchKeyLength];
  GenerateSearchKey(random, key, 10, Records, 0, table.data());
  // The field is 120 bytes long: 119 letters and a terminating zero.
  for (int i = 0; i < 119; ++i) EXPECT_TRUE(key[i] >= 'a' && key[i] <= 'z') << i;
  EXPECT_EQ(key[119], 0);
}

// Reproducing a run from its seed needs exactly the same draws: the test draw, then four per
// NextRandom32 and one per letter.
TEST_F(SearchKeyGeneration, DrawsPerKey) {
  // Field 10 at 0 percent takes 1 + 119 = 120 draws and field 7 takes 1 + 1 = 2. A copied key
  // takes 1 + 4 = 5 whatever its length, since the four draws pick the record.
  const struct {
    int32_t field;
    int32_t hitPercent;
    int draws;
  } cases[] = {{1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 93},   {5, 0, 125},  {6, 0, 5},
               {7, 0, 2}, {8, 0, 3}, {9, 0, 4}, {10, 0, 120}, {10, 100, 5}, {4, 100, 5}};
  for (const auto& c : cases) {
    // The copy starts from the current state in each round, because the generator is not reseeded
    // between cases.
    RandomSource expected = random;
    for (int i = 0; i < c.draws; ++i) NextRandom(expected);
    uint8_t key[MaxSearchKeyLength];
    GenerateSearchKey(random, key, c.field, Records, c.hitPercent, table.data());
    EXPECT_EQ(random.state, expected.state) << "field " << c.field << " hit " << c.hitPercent;
  }
}

}  // namespace
}  // namespace fixrec::testing
