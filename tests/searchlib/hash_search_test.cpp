/*
 * Checks the search index that HashSearchBuild lays over a caller's table of fixed-length records.
 * Matches come back as pointers to the start of records in that table, so the tests compare
 * addresses, and the outcome of a call is read from HashLastError. The handle carries one search
 * at a time: HashFind starts it and returns the first match, HashFindNext continues it in table
 * order until HASH_END_OF_LIST, and HashSearchFree ends the handle's life. The tests cover
 * argument checks, calls that keep or end a search, keys sharing a bucket, and large or repeated
 * data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_test_support.h"

namespace {

using fixrec::test::FindAll;
using fixrec::test::RecordTable;

// One call of HashSearchBuild and the code it must leave in HashLastError. Several rows break more
// than one rule to fix the order of the checks: position 9 with length 0 in an 8-byte record must
// report the position, and position 3 with length 9 must report the length.
struct BuildCase {
  bool nullTable;
  int32_t recordLength, recordCount, keyPosition, keyLength;
  int32_t expected;
  const char* reason;
};

// recordLength up to the largest accepted one is covered by a table of one record.
const BuildCase BuildCases[] = {
    {true, 0, 0, -1, 0, HASH_NULL_TABLE, "null table decides before every other rule"},
    {false, 0, 1, 0, 1, HASH_BAD_RECORD_LENGTH, "record length 0"},
    {false, -5, 1, 0, 1, HASH_BAD_RECORD_LENGTH, "negative record length"},
    {false, 1048576, 1, 0, 1, HASH_BAD_RECORD_LENGTH, "record length 2^20"},
    {false, 8, 0, 0, 1, HASH_BAD_RECORD_COUNT, "record count 0"},
    {false, 8, -1, -1, 0, HASH_BAD_RECORD_COUNT, "record count before key rules"},
    {false, 8, 1, -1, 1, HASH_KEY_OUTSIDE_RECORD, "negative key position"},
    {false, 8, 1, 8, 1, HASH_KEY_OUTSIDE_RECORD, "key position = record length"},
    {false, 8, 1, 9, 0, HASH_KEY_OUTSIDE_RECORD, "position rule before length rule"},
    {false, 8, 1, 0, 0, HASH_BAD_KEY_LENGTH, "key length 0"},
    {false, 8, 1, 0, 9, HASH_BAD_KEY_LENGTH, "key length = record length + 1"},
    {false, 8, 1, 3, 9, HASH_BAD_KEY_LENGTH, "length rule before key end rule"},
    {false, 8, 1, 5, 4, HASH_KEY_OUTSIDE_RECORD, "key end beyond record end"},
    {false, 8, 1, 4, 4, HASH_OK, "key ending at the record end"},
    {false, 8, 1, 0, 8, HASH_OK, "key = whole record"},
    {false, 1048575, 1, 1048571, 4, HASH_OK, "largest record length"},
};

TEST(HashSearchBuild, ChecksItsArgumentsInOrder) {
  // 1048575 bytes hold one record of the largest accepted length; the other accepted rows use only
  // the first 8 bytes.
  std::vector<uint8_t> table(1048575, 0);
  for (const BuildCase& c : BuildCases) {
    // A new probe for each row restarts the counters at 0. It must outlive the search, because its
    // destructor takes the allocation hooks away again.
    fixrec::test::AllocationProbe probe;
    HashSearch* search = HashSearchBuild(c.nullTable ? nullptr : table.data(), c.recordLength,
                                         c.recordCount, c.keyPosition, c.keyLength);
    EXPECT_EQ(HashLastError, c.expected) << c.reason;
    EXPECT_EQ(search != nullptr, c.expected == HASH_OK) << c.reason;
    // A refused build must have made no allocation call at all, not merely have released what it
    // took.
    if (c.expected != HASH_OK) {
      EXPECT_EQ(probe.calls(), 0) << c.reason << ": nothing obtained";
    }
    if (search != nullptr) {
      // The table is all zeros, so the key bytes of the single record find that record. The result
      // is the record's start even when the key lies at position 1048571.
      EXPECT_EQ(HashFind(search, table.data() + c.keyPosition, c.keyLength), table.data())
          << c.reason;
      EXPECT_EQ(HashSearchFree(search), 1);
      EXPECT_EQ(probe.live(), 0) << c.reason;
    }
  }
}

// Ten records of 12 bytes with a 5-byte key at position 3; records 2, 5 and 9
// carry "KKKKK", the others distinct keys.
class HashSearchTest : public ::testing::Test {
 protected:
  // Each record is filled exactly: "pre" in bytes 0 to 2, the key in 3 to 7, "post" in 8 to 11.
  // The keys "key_0" to "key_9" are 5 bytes long only because k stays a single digit.
  void SetUp() override {
    for (int32_t k = 0; k < table_.recordCount; ++k) {
      table_.setKey(k, 0, "pre");
      table_.setKey(k, 3, "key_" + std::to_string(k));
      table_.setKey(k, 8, "post");
    }
    // This must follow the loop above, which gave these three records distinct keys as well.
    for (int32_t k : {2, 5, 9}) table_.setKey(k, 3, Key);
    search_ = HashSearchBuild(table_.bytes.data(), 12, 10, 3, 5);
    ASSERT_NE(search_, nullptr);
    ASSERT_EQ(HashLastError, HASH_OK);
  }
  // GoogleTest also runs this when an assertion in SetUp fails; search_ may then still be null,
  // which HashSearchFree answers with 0.
  void TearDown() override { HashSearchFree(search_); }

  // The array has a sixth byte, the terminator, which the length 5 passed with it leaves out.
  static constexpr char Key[] = "KKKKK";
  RecordTable table_{12, 10};
  HashSearch* search_ = nullptr;
};

TEST_F(HashSearchTest, FindsEveryEqualKeyInTableOrder) {
  EXPECT_EQ(HashFind(search_, Key, 5), table_.record(2));
  EXPECT_EQ(HashLastError, HASH_OK);
  EXPECT_EQ(HashFindNext(search_), table_.record(5));
  EXPECT_EQ(HashLastError, HASH_OK);
  EXPECT_EQ(HashFindNext(search_), table_.record(9));
  // Asking twice shows that the end is a lasting state: a further call neither wraps round to
  // record 2 nor changes the code.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(HashFindNext(search_), nullptr);
    EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  }
}

TEST_F(HashSearchTest, EachOtherKeyFindsItsOneRecord) {
  for (int32_t k : {0, 1, 3, 4, 6, 7, 8}) {
    const std::string key = "key_" + std::to_string(k);
    // FindAll goes on until the code is no longer HASH_OK, so a surplus match would make the
    // vector longer and fail the comparison.
    EXPECT_EQ(FindAll(search_, key.data(), 5), (std::vector<void*>{table_.record(k)})) << k;
  }
}

TEST_F(HashSearchTest, AnAbsentKeyFindsNothingEvenInAnOccupiedBucket) {
  // Records 5 and 9 are still to come here, so the failed find that follows has a search to end.
  ASSERT_EQ(HashFind(search_, Key, 5), table_.record(2));
  EXPECT_EQ(HashFind(search_, "key_A", 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  EXPECT_EQ(HashFindNext(search_), nullptr);  // the earlier search is over
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  // Another key of the bucket that holds records 2, 5 and 9.
  std::string other;
  // Tries up to 2^24 keys for one with the hash of "KKKKK". The three bytes of x go to positions
  // 0, 1 and 4: x = 0x030201 gives 01 02 'z' 'z' 03. The fixed 'z' bytes keep a candidate from
  // ever equalling Key.
  for (int x = 0; x < (1 << 24) && other.empty(); ++x) {
    std::string candidate = "..zz.";
    candidate[0] = static_cast<char>(x & 0xFF);
    candidate[1] = static_cast<char>((x >> 8) & 0xFF);
    candidate[4] = static_cast<char>(x >> 16);
    if (candidate != Key && KeyHash(candidate.data(), 5) == KeyHash(Key, 5)) other = candidate;
  }
  // Without a colliding key the checks below would prove nothing, so the test stops here.
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(HashFind(search_, other.data(), 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  // Bytes outside the key field do not take part.
  EXPECT_EQ(HashFind(search_, "prek", 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
}

TEST_F(HashSearchTest, TheKeyIsCopiedAtFind) {
  // A writable local array, so that the caller's bytes can change between the two calls.
  // HashFindNext must still look for "KKKKK" and reach record 5.
  char key[] = "KKKKK";
  ASSERT_EQ(HashFind(search_, key, 5), table_.record(2));
  key[0] = 'x';
  EXPECT_EQ(HashFindNext(search_), table_.record(5));
}

TEST_F(HashSearchTest, AWrongKeyLengthKeepsTheSearchUnderWay) {
  ASSERT_EQ(HashFind(search_, Key, 5), table_.record(2));
  // The index was built for 5-byte keys. Unlike a find for an absent key, which ends the search, a
  // find refused for its length leaves the position alone, so records 5 and 9 still follow.
  for (int32_t length : {4, 6, 0, -1}) {
    EXPECT_EQ(HashFind(search_, Key, length), nullptr) << length;
    EXPECT_EQ(HashLastError, HASH_KEY_LENGTH_MISMATCH) << length;
  }
  EXPECT_EQ(HashFindNext(search_), table_.record(5));
  EXPECT_EQ(HashFindNext(search_), table_.record(9));
}

TEST_F(HashSearchTest, NullArgumentsAreRefusedAndKeepTheSearch) {
  ASSERT_EQ(HashFind(search_, Key, 5), table_.record(2));
  EXPECT_EQ(HashFind(search_, nullptr, 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  EXPECT_EQ(HashFind(nullptr, Key, 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  EXPECT_EQ(HashFindNext(nullptr), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  EXPECT_EQ(HashSearchFree(nullptr), 0);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  // After all the refused calls the search stands where the first find left it, just past record
  // 2.
  EXPECT_EQ(HashFindNext(search_), table_.record(5));
}

TEST_F(HashSearchTest, ANewFindAbandonsTheSearchUnderWay) {
  ASSERT_EQ(HashFind(search_, Key, 5), table_.record(2));
  EXPECT_EQ(FindAll(search_, "key_4", 5), (std::vector<void*>{table_.record(4)}));
  // The search for Key starts over at record 2; it does not resume at record 5, where the
  // abandoned one would have gone on.
  EXPECT_EQ(FindAll(search_, Key, 5),
            (std::vector<void*>{table_.record(2), table_.record(5), table_.record(9)}));
}

TEST(HashSearch, FindNextBeforeAnyFindReportsTheEnd) {
  // All three records hold the same zero key, so there would be matches to return if a search were
  // wrongly taken as started.
  RecordTable table(4, 3);
  HashSearch* search = HashSearchBuild(table.bytes.data(), 4, 3, 0, 4);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(HashFindNext(search), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  HashSearchFree(search);
}

TEST(HashSearch, AOneRecordTableIsIndexedAndFound) {
  RecordTable table(3, 1);
  table.setKey(0, 0, "xyz");
  HashSearch* search = HashSearchBuild(table.bytes.data(), 3, 1, 1, 2);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(FindAll(search, "yz", 2), (std::vector<void*>{table.record(0)}));
  // "xy" does occur in the record, but at position 0, while the key field covers bytes 1 and 2.
  EXPECT_TRUE(FindAll(search, "xy", 2).empty());
  // A leftover error is planted first, so the HASH_OK read below must have been written by
  // HashSearchFree.
  HashLastError = HASH_BAD_PARAMETER;
  EXPECT_EQ(HashSearchFree(search), 1);
  EXPECT_EQ(HashLastError, HASH_OK);
}

TEST(HashSearch, KeysOfOneBucketAreToldApartByTheirBytes) {
  // 8-byte keys (w0, w1) = (0x10, 0x20) and (0x11, 0x1E) have the same full
  // 32-bit hash word, hence the same bucket; (0x12, 0x1C) too.
  RecordTable table(8, 5);
  // In the first four rows 2 * w0 + w1 is 0x40, for example 0x22 + 0x1E: raising w0 by 1 is offset
  // by lowering w1 by 2. Rows 0 and 2 are true duplicates and must be found together.
  const uint32_t words[][2] = {{0x10, 0x20}, {0x11, 0x1E}, {0x10, 0x20}, {0x12, 0x1C}, {0, 0}};
  for (int32_t k = 0; k < 5; ++k) std::memcpy(table.record(k), words[k], 8);
  // These assertions guard the premise: if the keys stopped colliding, the test would fail here
  // instead of passing without testing anything.
  ASSERT_EQ(KeyHash(table.record(0), 8), KeyHash(table.record(1), 8));
  ASSERT_EQ(KeyHash(table.record(0), 8), KeyHash(table.record(3), 8));
  HashSearch* search = HashSearchBuild(table.bytes.data(), 8, 5, 0, 8);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(FindAll(search, table.record(0), 8),
            (std::vector<void*>{table.record(0), table.record(2)}));
  EXPECT_EQ(FindAll(search, table.record(1), 8), (std::vector<void*>{table.record(1)}));
  EXPECT_EQ(FindAll(search, table.record(3), 8), (std::vector<void*>{table.record(3)}));
  // The same pattern once more, 0x26 + 0x1A = 0x40, but held by no record: a hash match alone must
  // not count as a find.
  const uint32_t absent[2] = {0x13, 0x1A};
  ASSERT_EQ(KeyHash(absent, 8), KeyHash(table.record(0), 8));
  EXPECT_TRUE(FindAll(search, absent, 8).empty());
  HashSearchFree(search);
}

TEST(HashSearch, KeysThatDifferInOneByteAreToldApartAtEveryLength) {
  // For each key length around the sizes an index may keep in its slots: a base key, and
  // keys that differ from it in one byte, at each position, by the lowest or highest bit,
  // each twice in the table; the base key's own changes at each position are absent.
  for (int32_t length = 1; length <= 12; ++length) {
    // Two filler bytes stand before the key and one after it.
    const int32_t recordLength = length + 3;
    std::vector<std::vector<uint8_t>> keys;
    std::vector<uint8_t> base(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
      base[static_cast<size_t>(i)] = static_cast<uint8_t>(0x5A + i);
    keys.push_back(base);
    for (int32_t i = 0; i < length; ++i) {
      for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
        keys.push_back(base);
        keys.back()[static_cast<size_t>(i)] ^= flip;
      }
    }
    // There are 1 + 2 * length keys, each stored twice: length 12 gives 25 keys and 50 records.
    // Key k lies in records k and k + keys.size().
    const auto count = static_cast<int32_t>(2 * keys.size());
    RecordTable table(recordLength, count);
    for (int32_t k = 0; k < count; ++k) {
      std::memset(table.record(k), 0xEE, static_cast<size_t>(recordLength));
      std::memcpy(table.record(k) + 2, keys[static_cast<size_t>(k) % keys.size()].data(),
                  static_cast<size_t>(length));
    }
    HashSearch* search = HashSearchBuild(table.bytes.data(), recordLength, count, 2, length);
    ASSERT_NE(search, nullptr);
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(FindAll(search, keys[k].data(), length),
                (std::vector<void*>{table.record(static_cast<int32_t>(k)),
                                    table.record(static_cast<int32_t>(k + keys.size()))}))
          << "length " << length << " key " << k;
    }
    for (int32_t i = 0; i < length; ++i) {
      std::vector<uint8_t> absent = base;
      // No stored key differs from the base by bit 0x02, so this one is certain to be absent.
      absent[static_cast<size_t>(i)] ^= 0x02;
      EXPECT_TRUE(FindAll(search, absent.data(), length).empty())
          << "length " << length << " byte " << i;
    }
    HashSearchFree(search);
  }
}

TEST(HashSearch, TheTableIsNeverChanged) {
  RecordTable table(6, 50);
  for (size_t i = 0; i < table.bytes.size(); ++i) table.bytes[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> before = table.bytes;
  HashSearch* search = HashSearchBuild(table.bytes.data(), 6, 50, 1, 3);
  ASSERT_NE(search, nullptr);
  // The result is dropped on purpose; only the effect on the table matters. The key pointer itself
  // points into the table.
  FindAll(search, table.record(17) + 1, 3);
  HashSearchFree(search);
  EXPECT_EQ(table.bytes, before);
}

TEST(HashSearch, LongRunsOfOneKeyAmongDistinctKeysComeBackInTableOrder) {
  // Every third record carries the same key, the others a key of their own: one long
  // chain beside many single records, in a structure sized to the table.
  const int32_t count = 30000;
  RecordTable table(8, count);
  for (int32_t k = 0; k < count; ++k) {
    // 0xABCDEF is far above 29999, so the shared key cannot equal a record's own number.
    const uint32_t value = k % 3 == 0 ? 0xABCDEFu : static_cast<uint32_t>(k);
    std::memcpy(table.record(k) + 2, &value, 4);
  }
  HashSearch* search = HashSearchBuild(table.bytes.data(), 8, count, 2, 4);
  ASSERT_NE(search, nullptr);
  const uint32_t same = 0xABCDEFu;
  const std::vector<void*> found = FindAll(search, &same, 4);
  ASSERT_EQ(found.size(), 10000u);
  // The matches are records 0, 3, up to 29997. ASSERT stops at the first wrong one instead of
  // reporting thousands.
  for (size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], table.record(3 * i)) << i;
  for (int32_t k : {1, 2, 4, 29999, 29998}) {
    EXPECT_EQ(FindAll(search, table.record(k) + 2, 4), (std::vector<void*>{table.record(k)})) << k;
  }
  // The record numbers used as keys end at 29999, so 30000 occurs nowhere.
  const uint32_t absent = count;
  EXPECT_TRUE(FindAll(search, &absent, 4).empty());
  HashSearchFree(search);
}

}  // namespace
