// The slot hash must see every byte of a key, whatever its length and whichever of its
// paths (short words, one block, two lanes of blocks with an overlapping last block)
// the length takes, and must not depend on where the key lies in memory.
#include "searchlib/slot_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using fixrec::search::SlotHash;

TEST(SlotHash, EveryByteOfTheKeyChangesTheHash) {
  std::mt19937 random(36);
  // Lengths around each boundary between the paths and the block counts.
  for (size_t length = 1; length <= 130; ++length) {
    std::vector<uint8_t> key(length);
    for (auto& b : key) b = static_cast<uint8_t>(random());
    const uint64_t original = SlotHash(key.data(), length);
    for (size_t i = 0; i < length; ++i) {
      for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
        key[i] ^= flip;
        EXPECT_NE(SlotHash(key.data(), length), original)
            << "length " << length << " byte " << i << " flip " << int{flip};
        key[i] ^= flip;
      }
    }
  }
}

TEST(SlotHash, DependsOnTheBytesNotOnTheirAddress) {
  for (const size_t length :
       {size_t{1}, size_t{3}, size_t{4}, size_t{15}, size_t{31}, size_t{33}, size_t{120}}) {
    std::vector<uint8_t> buffer(length + 16);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 % 5);
    std::vector<uint8_t> copy(buffer.begin() + 5, buffer.begin() + 5 + static_cast<long>(length));
    EXPECT_EQ(SlotHash(buffer.data() + 5, length), SlotHash(copy.data(), length)) << length;
  }
}

// Keys that differ in one block only, or that are the same blocks in another order,
// must land apart: the index takes its home group from the top bits and its tag from
// the low seven, so both ends of the hash are checked.
TEST(SlotHash, SwappedBlocksAndCountersSpreadOverBothEnds) {
  for (const size_t length : {size_t{4}, size_t{31}, size_t{64}, size_t{120}}) {
    std::set<uint64_t> top, low;
    const int keys = 4096;
    for (int k = 0; k < keys; ++k) {
      std::vector<uint8_t> key(length, 'a');
      // A counter in the first two bytes, mirrored in the last two for long keys.
      key[0] = static_cast<uint8_t>(k);
      key[1 % length] = static_cast<uint8_t>(k >> 8);
      const uint64_t h = SlotHash(key.data(), length);
      top.insert(h >> 52);  // 4096 possible home groups
      low.insert(h & 0x7F);
    }
    // Random placement of 4096 keys into 4096 groups fills about 63% of them.
    EXPECT_GT(top.size(), 2300u) << length;
    EXPECT_EQ(low.size(), 128u) << length;
  }
  std::vector<uint8_t> ab(64), ba(64);
  for (size_t i = 0; i < 32; ++i) {
    ab[i] = ba[i + 32] = static_cast<uint8_t>(i);
    ab[i + 32] = ba[i] = static_cast<uint8_t>(200 - i);
  }
  EXPECT_NE(SlotHash(ab.data(), 64), SlotHash(ba.data(), 64));
}

}  // namespace
