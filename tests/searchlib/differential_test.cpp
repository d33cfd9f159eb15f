// Random tables with many repeated keys: every search must give exactly the records
// a linear scan finds, in table order, and a packed index must hold exactly the
// records of the list it was built from, bucket by bucket.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "search_test_support.h"

namespace {

using fixrec::test::FindAll;
using fixrec::test::RecordTable;
using fixrec::test::WalkBucket;

struct Shape {
  int32_t recordLength, recordCount, keyPosition, keyLength;
};

// Fills the table with random bytes and then gives every key one of a few values,
// so that most keys repeat; a small alphabet also makes keys of equal bytes
// except one common.
RecordTable RandomTable(std::mt19937& random, const Shape& shape) {
  RecordTable table(shape.recordLength, shape.recordCount);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : table.bytes) b = static_cast<uint8_t>(byte(random));
  const int distinct = std::uniform_int_distribution<int>(1, shape.recordCount)(random) / 3 + 1;
  std::vector<std::string> values(static_cast<size_t>(distinct));
  std::uniform_int_distribution<int> letter('a', 'c');
  for (auto& v : values) {
    for (int32_t i = 0; i < shape.keyLength; ++i) v += static_cast<char>(letter(random));
  }
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  for (int32_t k = 0; k < shape.recordCount; ++k)
    table.setKey(k, shape.keyPosition, values[pick(random)]);
  return table;
}

std::vector<void*> LinearScan(RecordTable& table, const Shape& shape, const uint8_t* key) {
  std::vector<void*> found;
  for (int32_t k = 0; k < shape.recordCount; ++k) {
    if (std::memcmp(table.record(k) + shape.keyPosition, key, shape.keyLength) == 0) {
      found.push_back(table.record(k));
    }
  }
  return found;
}

Shape RandomShape(std::mt19937& random) {
  Shape s{};
  s.recordLength = std::uniform_int_distribution<int32_t>(1, 40)(random);
  s.recordCount = std::uniform_int_distribution<int32_t>(1, 3000)(random);
  s.keyLength = std::uniform_int_distribution<int32_t>(1, s.recordLength)(random);
  s.keyPosition = std::uniform_int_distribution<int32_t>(0, s.recordLength - s.keyLength)(random);
  return s;
}

TEST(Differential, HashSearchFindsWhatALinearScanFinds) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 60; ++round) {
    const Shape shape = RandomShape(random);
    RecordTable table = RandomTable(random, shape);
    HashSearch* search = HashSearchBuild(table.bytes.data(), shape.recordLength, shape.recordCount,
                                         shape.keyPosition, shape.keyLength);
    ASSERT_NE(search, nullptr) << round;

    // Every key has the table's key length: compared byte for byte.
    auto keyLess = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
      return std::memcmp(a.data(), b.data(), static_cast<size_t>(shape.keyLength)) < 0;
    };
    std::set<std::vector<uint8_t>, decltype(keyLess)> keys(keyLess);
    for (int32_t k = 0; k < shape.recordCount; ++k) {
      const uint8_t* key = table.record(k) + shape.keyPosition;
      keys.emplace(key, key + shape.keyLength);
    }
    // Plus keys that are absent (most of them) drawn from the same alphabet.
    std::uniform_int_distribution<int> letter('a', 'd');
    for (int extra = 0; extra < 50; ++extra) {
      std::vector<uint8_t> key(static_cast<size_t>(shape.keyLength));
      for (auto& b : key) b = static_cast<uint8_t>(letter(random));
      keys.insert(key);
    }
    for (const auto& key : keys) {
      ASSERT_EQ(FindAll(search, key.data(), shape.keyLength), LinearScan(table, shape, key.data()))
          << "round " << round << " length " << shape.recordLength << " count " << shape.recordCount
          << " key at " << shape.keyPosition << "+" << shape.keyLength;
    }
    ASSERT_EQ(HashSearchFree(search), 1);
  }
}

// Distinct keys filling the index as far as its sizing allows (just over 5 records
// in 7 slots), so that many groups overflow into the next and the last group's
// probes wrap around to the first: every key still finds its own record and nothing
// else, and keys one byte away from a stored one find nothing.
TEST(Differential, AFullIndexOfDistinctKeysFindsEachKeyAndNoOther) {
  constexpr int32_t Count = 93000;  // 130,201 slots wanted, 131,072 taken
  RecordTable table(6, Count);
  for (int32_t k = 0; k < Count; ++k) {
    // Key bytes 1..4: the record number scrambled, so that the keys are distinct.
    const uint32_t value = static_cast<uint32_t>(k) * 2654435761u;
    std::memcpy(table.record(k) + 1, &value, 4);
  }
  HashSearch* search = HashSearchBuild(table.bytes.data(), 6, Count, 1, 4);
  ASSERT_NE(search, nullptr);
  for (int32_t k = 0; k < Count; ++k) {
    uint8_t key[4];
    std::memcpy(key, table.record(k) + 1, 4);
    ASSERT_EQ(FindAll(search, key, 4), std::vector<void*>{table.record(k)}) << k;
    key[3] ^= 0x40;  // k * 2654435761 mod 2^32 is a bijection, so this may be stored
    const std::vector<void*> near = FindAll(search, key, 4);
    ASSERT_LE(near.size(), 1u) << k;
    if (!near.empty()) {
      ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(near[0]) + 1, key, 4), 0) << k;
    }
  }
  ASSERT_EQ(HashSearchFree(search), 1);
}

TEST(Differential, PackedIndexHoldsExactlyTheListsRecords) {
  std::mt19937 random(4);
  for (int round = 0; round < 8; ++round) {
    const Shape shape = RandomShape(random);
    RecordTable table = RandomTable(random, shape);
    HashList list;
    ASSERT_EQ(HashListInit(&list, shape.recordCount), 1);
    for (int32_t k = 0; k < shape.recordCount; ++k) {
      const uint16_t bucket = KeyHash(table.record(k) + shape.keyPosition, shape.keyLength);
      ASSERT_EQ(HashListAdd(&list, bucket, table.record(k)), 1);
    }
    PackedIndex* index = PackedIndexBuild(&list);
    ASSERT_NE(index, nullptr);
    size_t total = 0;
    for (int b = 0; b < HASH_BUCKET_COUNT; ++b) {
      const auto bucket = static_cast<uint16_t>(b);
      int32_t count = -1;
      void* const* slot = PackedIndexBucket(index, bucket, &count);
      ASSERT_EQ(std::vector<void*>(slot, slot + count), WalkBucket(list, bucket)) << b;
      ASSERT_EQ(slot[count], nullptr) << b;
      total += static_cast<size_t>(count);
    }
    EXPECT_EQ(total, static_cast<size_t>(shape.recordCount));
    PackedIndexFree(index);
    HashListFree(&list);
  }
}

}  // namespace
