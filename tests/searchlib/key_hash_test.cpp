/*
 * Pins down KeyHash, which turns a key of a given length into a 16-bit bucket number, by fixed
 * results and by what must not influence them: the key's address, the bytes around it and
 * HashLastError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_test_support.h"

namespace {

struct HashCase {
  // A std::string keeps its own length, so keys with zero bytes work when built with an explicit
  // size.
  std::string key;
  uint16_t expected;
};

const HashCase HashCases[] = {
    {"", 0},
    {"a", 194},
    {"ab", 50370},
    {"abc", 35403},
    {"abcd", 36232},
    {"abcde", 7132},
    {"abcdef", 59357},
    {std::string("\x01\x00\x00\x00", 4), 2},
    {std::string("\xFF\xFF\xFF\xFF", 4), 65534},
};

TEST(KeyHash, GivesTheDocumentedBucketNumbers) {
  for (const HashCase& c : HashCases) {
    EXPECT_EQ(KeyHash(c.key.data(), static_cast<int32_t>(c.key.size())), c.expected)
        << "key \"" << c.key << "\"";
  }
}

TEST(KeyHash, ReadsKeysAtAnyAddress) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  for (size_t length = 0; length <= 13; ++length) {
    const std::string key = text.substr(0, length);
    const uint16_t aligned = KeyHash(key.data(), static_cast<int32_t>(length));
    for (size_t shift = 1; shift < 8; ++shift) {
      // The filler before and after the key exposes a read outside it: shift 3 and length 5 give
      // three filler bytes, the key and one more filler byte.
      std::vector<char> buffer(shift + length + 1, '\x5A');
      std::memcpy(buffer.data() + shift, key.data(), length);
      EXPECT_EQ(KeyHash(buffer.data() + shift, static_cast<int32_t>(length)), aligned)
          << "length " << length << " shift " << shift;
    }
  }
}

TEST(KeyHash, ReadsNoByteBeyondTheKey) {
  // The two keys differ only after their end.
  const char a[] = "abcdeX";
  const char b[] = "abcdeY";
  // The strings first differ at index 5, so a length of 5 still covers equal bytes.
  for (int32_t length = 0; length <= 5; ++length) {
    EXPECT_EQ(KeyHash(a, length), KeyHash(b, length)) << length;
  }
}

TEST(KeyHash, NegativeLengthOrNullKeyGivesZeroAndLeavesTheCode) {
  HashLastError = HASH_LIST_FULL;
  // Zero is also the result for an empty key, so it cannot serve as an error signal.
  EXPECT_EQ(KeyHash("abc", -1), 0);
  EXPECT_EQ(KeyHash(nullptr, 4), 0);
  EXPECT_EQ(KeyHash("abc", 3), 35403);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
}

}  // namespace
