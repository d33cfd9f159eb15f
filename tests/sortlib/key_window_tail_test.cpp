// The key window and the key tail read a record's normalized key straight from the record;
// what they read must be exactly the bytes and the order of the normalized key itself.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sort_test_support.h"
#include "sortlib/key_tail.h"
#include "sortlib/key_window.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

using sort::CompareNormalized;
using sort::KeyTail;
using sort::KeyWindow;
using sort::SortContext;

constexpr size_t RecordLength = 40;

// Random keys of every type, lengths fitting the type, anywhere in the record.
std::vector<SortKey> RandomKeys(std::mt19937& random) {
  std::vector<SortKey> keys(1 + random() % 4);
  for (SortKey& key : keys) {
    key.type = static_cast<int32_t>(random() % (SORT_KEY_MAX_TYPE + 1));
    switch (key.type) {
      case SORT_KEY_FLOAT:
      case SORT_KEY_FLOAT_BE:
        key.length = 2 << (random() % 3);
        break;
      case SORT_KEY_TIME:
        key.length = 8;
        break;
      default:
        key.length = 1 + static_cast<int32_t>(random() % 13);
    }
    key.position = static_cast<int32_t>(random() % (RecordLength - key.length + 1));
    key.direction = static_cast<int32_t>(random() % 2);
  }
  return keys;
}

// Makes every field of the keys that can be bad a value of its type, from its bytes.
void MakeFieldsGood(Table& table, const std::vector<SortKey>& keys) {
  for (size_t r = 0; r < table.size() / RecordLength; ++r) {
    for (const SortKey& key : keys) {
      uint8_t* f = &table[r * RecordLength + key.position];
      const int n = key.length;
      for (int i = 0; i < n; ++i) {
        switch (key.type) {
          case SORT_KEY_PACKED:
            f[i] = static_cast<uint8_t>((f[i] >> 4) % 10 << 4 | (f[i] & 15) % 10);
            if (i == n - 1) f[i] = static_cast<uint8_t>((f[i] & 0xF0) | (f[i] & 1 ? 0xD : 0xC));
            break;
          case SORT_KEY_ZONED:
            f[i] = static_cast<uint8_t>('0' + f[i] % 10);
            if (i == n - 1 && (f[i] & 1)) f[i] = static_cast<uint8_t>('J' + f[i] % 9);
            break;
          case SORT_KEY_DECIMAL:
            f[i] = static_cast<uint8_t>(f[i] % 3 == 0 ? ' ' : '0' + f[i] % 10);
            break;
          case SORT_KEY_DECIMAL_EBCDIC:
            f[i] = static_cast<uint8_t>(f[i] % 3 == 0 ? 0x40 : 0xF0 + f[i] % 10);
            break;
          default:
            break;
        }
      }
      if (key.type == SORT_KEY_DECIMAL || key.type == SORT_KEY_DECIMAL_EBCDIC) {
        // blanks, then digits only
        const uint8_t blank = key.type == SORT_KEY_DECIMAL ? ' ' : 0x40;
        int first = n;
        while (first > 0 && f[first - 1] != blank) --first;
        for (int i = 0; i < first; ++i) f[i] = blank;
      }
    }
  }
}

SortContext ContextOf(const std::vector<SortKey>& keys) {
  SortContext context;
  context.keyCount = static_cast<int32_t>(keys.size());
  context.keys = keys.data();
  context.keyWidth = sort::KeyWidth(keys.data(), context.keyCount);
  context.recordLength = RecordLength;
  return context;
}

TEST(KeyWindow, EveryWindowReadsTheNormalizedKeysBytes) {
  std::mt19937 random(31);
  for (int round = 0; round < 300; ++round) {
    const std::vector<SortKey> keys = RandomKeys(random);
    Table table = RandomTable(random, RecordLength, 8, round % 2 == 0 ? 3 : 256);
    MakeFieldsGood(table, keys);
    const SortContext context = ContextOf(keys);
    const size_t width = context.keyWidth;
    for (size_t fromTop = 0; fromTop < width; fromTop += 1 + random() % 8) {
      KeyWindow window;
      window.Plan(context, fromTop);
      for (size_t r = 0; r < 8; ++r) {
        const uint8_t* record = &table[r * RecordLength];
        std::vector<uint8_t> normalized(width);
        sort::NormalizeKeys(context, normalized.data(), record, width);
        uint64_t expected = 0;  // bytes from the top down, zeros past the key's end
        for (size_t k = 0; k < 8; ++k) {
          const size_t down = fromTop + k;
          expected = expected << 8 | (down < width ? normalized[width - 1 - down] : 0);
        }
        ASSERT_EQ(window.Read(record), expected) << "round " << round << " from " << fromTop;
        // One key's bytes straight from the record also read with one load, from the
        // first record whose eight bytes before the run's end lie in the table.
        if (window.IsOneRun() && r >= KeyWindow::EndingLoad(window).FirstRecord(RecordLength)) {
          ASSERT_EQ(KeyWindow::EndingLoad(window).Read(record), expected)
              << "round " << round << " from " << fromTop;
        }
      }
    }
  }
}

TEST(KeyTail, PrefixAndTailCompareAsTheNormalizedKeysDo) {
  std::mt19937 random(32);
  for (int round = 0; round < 300; ++round) {
    std::vector<SortKey> keys = RandomKeys(random);
    // A leading character key of equal bytes makes prefixes equal and tails decide.
    if (round % 2 == 0) keys.insert(keys.begin(), {0, 9, SORT_KEY_CHARACTERS, SORT_ASCENDING});
    Table table = RandomTable(random, RecordLength, 6, 3);
    for (size_t r = 0; r < 6; ++r) {
      if (round % 2 == 0) std::memset(&table[r * RecordLength], 'k', 9);
    }
    MakeFieldsGood(table, keys);
    const SortContext context = ContextOf(keys);
    const size_t width4 = sort::RoundUpToFour(std::max<size_t>(context.keyWidth, 8));
    std::vector<uint8_t> area(KeyTail::AreaSize(context.keyCount));
    KeyTail tail;
    tail.Plan(context, width4, area.data());
    std::vector<uint8_t> image(tail.ImageSize() + 1);
    for (size_t a = 0; a < 6; ++a) {
      for (size_t b = 0; b < 6; ++b) {
        const uint8_t* x = &table[a * RecordLength];
        const uint8_t* y = &table[b * RecordLength];
        std::vector<uint8_t> nx(width4), ny(width4);
        sort::NormalizeKeys(context, nx.data(), x, width4);
        sort::NormalizeKeys(context, ny.data(), y, width4);
        const int32_t expected = CompareNormalized(nx.data(), ny.data(), width4);
        const std::string where = "round " + std::to_string(round);
        ASSERT_EQ(tail.Prefix(x), tail.PrefixOfNormalized(nx.data())) << where;
        if (tail.Prefix(x) != tail.Prefix(y)) {
          ASSERT_EQ(tail.Prefix(x) > tail.Prefix(y) ? 1 : -1, expected) << where;
          continue;
        }
        ASSERT_EQ(tail.Compare(x, y), expected) << where;
        tail.MakeImage(image.data(), ny.data());
        ASSERT_EQ(tail.CompareToImage(x, image.data()), expected) << where;
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::test
