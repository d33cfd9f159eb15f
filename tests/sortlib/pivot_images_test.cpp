// The quick sort's pivot images for the decoded key types: a mean of normalized keys goes
// into a record image as the nearest key that good fields carry. Checked against the
// numbers of every good field of small types (found by enumeration, not by the rules
// under test), through whole key lists, and by sorting tables whose means fall between
// the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sort_test_support.h"
#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

using Bytes = std::vector<uint8_t>;
using fixrec::test::InOrder;
using fixrec::test::SameRecords;
using fixrec::test::Table;

// Every field of n bytes drawn from the alphabet, in turn.
template <class Visit>
void EveryField(const Bytes& alphabet, size_t n, Visit visit) {
  std::vector<size_t> at(n, 0);
  Bytes field(n);
  for (;;) {
    for (size_t i = 0; i < n; ++i) field[i] = alphabet[at[i]];
    visit(field);
    size_t i = 0;
    while (i < n && ++at[i] == alphabet.size()) at[i++] = 0;
    if (i == n) return;
  }
}

Bytes AllBytes() {
  Bytes all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
  return all;
}
// Every byte a good decimal text field can hold.
Bytes DecimalBytes() {
  std::string s = " +-.0123456789";
  return Bytes(s.begin(), s.end());
}

// Numbers as EncodeKeyValue writes them (little-endian), ordered as numbers.
struct NumberOrder {
  bool operator()(const Bytes& a, const Bytes& b) const {
    return CompareUnsignedBytes(a.data(), b.data(), a.size()) < 0;
  }
};
using NumberSet = std::set<Bytes, NumberOrder>;

// Adds one to (or takes one from) an n-byte little-endian number; false when it wraps.
bool Step(Bytes& number, int by) {
  for (uint8_t& byte : number) {
    const bool wraps = by > 0 ? byte == 0xFF : byte == 0x00;
    byte = static_cast<uint8_t>(byte + by);
    if (!wraps) return true;
  }
  return false;
}

struct SmallType {
  const char* name;
  int32_t type;
  size_t length;
  Bytes alphabet;  // holds every byte a good field of the type can have
};

TEST(PivotImages, EachTypeMovesToTheNearestNumberOfAGoodFieldAndDecodesToIt) {
  const std::vector<SmallType> types = {
      {"float 2", SORT_KEY_FLOAT, 2, AllBytes()},
      {"float-be 2", SORT_KEY_FLOAT_BE, 2, AllBytes()},
      {"packed 1", SORT_KEY_PACKED, 1, AllBytes()},
      {"packed 2", SORT_KEY_PACKED, 2, AllBytes()},
      {"zoned 1", SORT_KEY_ZONED, 1, AllBytes()},
      {"zoned 2", SORT_KEY_ZONED, 2, AllBytes()},
      {"decimal 1", SORT_KEY_DECIMAL, 1, DecimalBytes()},
      {"decimal 2", SORT_KEY_DECIMAL, 2, DecimalBytes()},
      {"decimal 3", SORT_KEY_DECIMAL, 3, DecimalBytes()},
      {"decimal 4", SORT_KEY_DECIMAL, 4, DecimalBytes()},
  };
  std::mt19937 random(11);
  for (const SmallType& t : types) {
    const size_t n = t.length;
    NumberSet values;
    EveryField(t.alphabet, n, [&](const Bytes& field) {
      if (!IsGoodField(t.type, field.data(), n)) return;
      Bytes number(n);
      EncodeKeyValue(t.type, number.data(), field.data(), n);
      values.insert(number);
    });
    ASSERT_FALSE(values.empty()) << t.name;
    // The numbers to move: all of them for two bytes and less, else every value's
    // neighbours, the ends and a random sample.
    std::vector<Bytes> numbers;
    if (n <= 2) {
      EveryField(AllBytes(), n, [&](const Bytes& number) { numbers.push_back(number); });
    } else {
      for (const Bytes& v : values) {
        for (int by : {-1, 1}) {
          Bytes next = v;
          if (Step(next, by)) numbers.push_back(next);
        }
        numbers.push_back(v);
      }
      numbers.push_back(Bytes(n, 0x00));
      numbers.push_back(Bytes(n, 0xFF));
      for (int k = 0; k < 20000; ++k) {
        Bytes number(n);
        for (uint8_t& b : number) b = static_cast<uint8_t>(random());
        numbers.push_back(number);
      }
    }
    for (const Bytes& number : numbers) {
      for (bool up : {false, true}) {
        // The expectation: the nearest value's number on the side, from the set.
        auto at = values.lower_bound(number);  // the first not below
        const bool exact = at != values.end() && *at == number;
        const bool exists = up ? at != values.end() : exact || at != values.begin();
        if (!up && exists && !exact) --at;
        Bytes moved = number;
        const auto where = [&] {
          return std::string(t.name) + (up ? " up" : " down") + " from " +
                 testing::PrintToString(number);
        };
        ASSERT_EQ(MoveToValueNumber(t.type, moved.data(), n, up), exists) << where();
        if (!exists) {
          EXPECT_EQ(moved, number) << where();
          continue;
        }
        ASSERT_EQ(moved, *at) << where();
        Bytes field(n);
        DecodeKeyValue(t.type, field.data(), moved.data(), n);
        ASSERT_TRUE(IsGoodField(t.type, field.data(), n)) << where();
        Bytes again(n);
        EncodeKeyValue(t.type, again.data(), field.data(), n);
        ASSERT_EQ(again, moved) << where();
      }
    }
  }
}

// Wide types whose fields cannot all be listed: every number moved lies on its side,
// is a good field's, and the values nearest a good field's own number stay put.
TEST(PivotImages, WideTypesMoveToGoodFieldsOnTheirSide) {
  const std::vector<std::pair<int32_t, size_t>> types = {
      {SORT_KEY_FLOAT, 4},  {SORT_KEY_FLOAT, 8},    {SORT_KEY_FLOAT_BE, 8}, {SORT_KEY_PACKED, 16},
      {SORT_KEY_ZONED, 31}, {SORT_KEY_DECIMAL, 11}, {SORT_KEY_DECIMAL, 64}, {SORT_KEY_TIME, 8},
  };
  std::mt19937 random(3);
  for (const auto& [type, n] : types) {
    for (int k = 0; k < 3000; ++k) {
      Bytes number(n);
      for (uint8_t& b : number) b = static_cast<uint8_t>(random());
      if (k % 3 == 1) std::fill(number.begin() + n / 2, number.end(), 0);  // small numbers
      Bytes down = number;
      Bytes up = number;
      const bool hasDown = MoveToValueNumber(type, down.data(), n, false);
      const bool hasUp = MoveToValueNumber(type, up.data(), n, true);
      const auto where = [&] {
        return "type " + std::to_string(type) + " length " + std::to_string(n) + " from " +
               testing::PrintToString(number);
      };
      ASSERT_TRUE(hasDown || hasUp) << where();
      for (const auto& [has, moved] : {std::pair{hasDown, down}, std::pair{hasUp, up}}) {
        if (!has) continue;
        Bytes field(n), again(n);
        DecodeKeyValue(type, field.data(), moved.data(), n);
        ASSERT_TRUE(IsGoodField(type, field.data(), n)) << where();
        EncodeKeyValue(type, again.data(), field.data(), n);
        ASSERT_EQ(again, moved) << where();
        Bytes still = moved;  // a value's number moves nowhere
        EXPECT_TRUE(MoveToValueNumber(type, still.data(), n, !hasDown));
        EXPECT_EQ(still, moved) << where();
      }
      if (hasDown) {
        EXPECT_LE(CompareUnsignedBytes(down.data(), number.data(), n), 0) << where();
      }
      if (hasUp) {
        EXPECT_GE(CompareUnsignedBytes(up.data(), number.data(), n), 0) << where();
      }
    }
  }
}

SortContext ContextFor(const std::vector<SortKey>& keys) {
  SortContext context;
  context.keyCount = static_cast<int32_t>(keys.size());
  context.keys = keys.data();
  context.keyWidth = KeyWidth(keys.data(), context.keyCount);
  return context;
}

// Key lists of small types, each with the good fields of its keys.
struct SmallList {
  const char* name;
  std::vector<SortKey> keys;
  size_t recordLength;
};

// One good field of each value of a key's type, by enumeration.
std::vector<Bytes> GoodFields(const SortKey& key) {
  std::vector<Bytes> fields;
  NumberSet seen;
  const Bytes alphabet = key.type == SORT_KEY_DECIMAL ? DecimalBytes() : AllBytes();
  const auto n = static_cast<size_t>(key.length);
  EveryField(alphabet, n, [&](const Bytes& field) {
    if (!IsGoodField(key.type, field.data(), n)) return;
    Bytes number(n);
    if (LayoutOf(key.type) == KeyLayout::Encoded) {
      EncodeKeyValue(key.type, number.data(), field.data(), n);
    } else {
      number = field;
    }
    if (seen.insert(number).second) fields.push_back(field);
  });
  return fields;
}

TEST(PivotImages, AKeyListMovesToTheNearestKeyOfAGoodRecordAndTheImagePartsAsTheMean) {
  const std::vector<SmallList> lists = {
      {"uint 1, packed 1 descending",
       {{0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}, {1, 1, SORT_KEY_PACKED, SORT_DESCENDING}},
       2},
      {"packed 1, char 1, zoned 1",
       {{2, 1, SORT_KEY_PACKED, SORT_ASCENDING},
        {0, 1, SORT_KEY_CHARACTERS, SORT_DESCENDING},
        {1, 1, SORT_KEY_ZONED, SORT_ASCENDING}},
       3},
      {"decimal 2, zoned 1 descending, decimal 1",
       {{0, 2, SORT_KEY_DECIMAL, SORT_DESCENDING},
        {2, 1, SORT_KEY_ZONED, SORT_DESCENDING},
        {3, 1, SORT_KEY_DECIMAL, SORT_ASCENDING}},
       4},
  };
  std::mt19937 random(17);
  for (const SmallList& list : lists) {
    const SortContext context = ContextFor(list.keys);
    const size_t width = context.keyWidth;
    // The normalized keys of every good record, from every combination of good fields.
    std::vector<Bytes> records(1, Bytes(list.recordLength, 0));
    for (const SortKey& key : list.keys) {
      std::vector<Bytes> longer;
      for (const Bytes& field : GoodFields(key)) {
        for (Bytes record : records) {
          std::copy(field.begin(), field.end(), record.begin() + key.position);
          longer.push_back(record);
        }
      }
      records.swap(longer);
    }
    NumberSet keysOfRecords;
    for (const Bytes& record : records) {
      Bytes normalized(width);
      NormalizeKeys(context, normalized.data(), record.data(), width);
      keysOfRecords.insert(normalized);
    }
    std::vector<Bytes> means;
    for (const Bytes& k : keysOfRecords) {
      if (random() % 8 != 0) continue;
      for (int by : {-1, 1}) {
        Bytes next = k;
        if (Step(next, by)) means.push_back(next);
      }
    }
    for (int k = 0; k < 3000; ++k) {
      Bytes mean(width);
      for (uint8_t& b : mean) b = static_cast<uint8_t>(random());
      means.push_back(mean);
    }
    means.push_back(Bytes(width, 0x00));
    means.push_back(Bytes(width, 0xFF));
    for (const Bytes& mean : means) {
      for (Rounding rounding : {Rounding::Down, Rounding::Up}) {
        auto at = keysOfRecords.lower_bound(mean);
        const bool exact = at != keysOfRecords.end() && *at == mean;
        // The nearest key on the side, else the nearest on the other.
        Bytes expected;
        if (rounding == Rounding::Up) {
          expected = at != keysOfRecords.end() ? *at : *keysOfRecords.rbegin();
        } else {
          expected = exact || at == keysOfRecords.begin() ? *at : *std::prev(at);
        }
        Bytes moved = mean;
        MoveToFieldValues(context, moved.data(), rounding);
        const auto where = [&] {
          return std::string(list.name) + (rounding == Rounding::Up ? " up" : " down") + " from " +
                 testing::PrintToString(mean);
        };
        ASSERT_EQ(moved, expected) << where();
        // The image holds good fields and carries the moved key.
        Bytes image(list.recordLength, 0);
        RestoreKeys(context, image.data(), moved.data());
        int64_t badRecord = -1;
        int32_t badKey = -1;
        ASSERT_EQ(SortFindBadField(image.data(), static_cast<int32_t>(list.recordLength), 1,
                                   list.keys.data(), context.keyCount, &badRecord, &badKey),
                  SORT_OK)
            << where();
        Bytes again(width);
        NormalizeKeys(context, again.data(), image.data(), width);
        EXPECT_EQ(again, moved) << where();
      }
    }
  }
}

// Tables of few distinct values far apart, so that the sampled means fall between them;
// a record of every value, with its index stamped after the keys.
TEST(PivotImages, QuickSortOfValuesWithGapsBetweenThem) {
  struct Case {
    const char* name;
    std::vector<SortKey> keys;
    std::vector<Bytes> fields;  // of the last key; earlier keys take a few bytes
  };
  const auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
  const std::vector<Case> cases = {
      {"float 8",
       {{0, 8, SORT_KEY_FLOAT, SORT_ASCENDING}},
       {Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, Bytes{1, 0, 0, 0, 0, 0, 0, 0},
        Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0xFF}, Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0xFF},
        Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x7F}}},
      {"packed 5 descending behind a byte",
       {{8, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}, {0, 5, SORT_KEY_PACKED, SORT_DESCENDING}},
       {Bytes{0x99, 0x99, 0x99, 0x99, 0x9D}, Bytes{0, 0, 0, 0, 0x1C},
        Bytes{0x99, 0x99, 0x99, 0x99, 0x9C}, Bytes{0, 0, 0, 0, 0x0D}}},
      {"zoned 4",
       {{0, 4, SORT_KEY_ZONED, SORT_ASCENDING}},
       {text("999R"), text("000{"), text("9999"), text("123}"), text("0001")}},
      {"decimal 11 descending behind a decimal",
       {{11, 1, SORT_KEY_DECIMAL, SORT_ASCENDING}, {0, 11, SORT_KEY_DECIMAL, SORT_DESCENDING}},
       {text("-9999999999"), text("   .0000001"), text("99999999999"), text("      -1.5 "),
        text("           "), text("  1.5000000")}},
      {"time",
       {{0, 8, SORT_KEY_TIME, SORT_DESCENDING}},
       {Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
        Bytes{1, 0, 0, 0, 0, 0, 0, 0}}},
  };
  std::mt19937 random(23);
  for (const Case& c : cases) {
    const size_t keysEnd = 12;
    const size_t length = keysEnd + 4;
    const size_t count = 500;
    Table input(count * length, '0');
    for (size_t i = 0; i < count; ++i) {
      uint8_t* record = &input[i * length];
      const Bytes& field = c.fields[random() % c.fields.size()];
      std::copy(field.begin(), field.end(), record + c.keys.back().position);
      if (c.keys.size() > 1) record[c.keys[0].position] = static_cast<uint8_t>('0' + random() % 3);
    }
    fixrec::test::StampIndices(input, length);
    const auto keyCount = static_cast<int32_t>(c.keys.size());
    const Table stable =
        fixrec::test::Permute(input, length, fixrec::test::StableOrder(input, length, c.keys));
    for (int32_t cutoff : {8, 32}) {
      Table table = input;
      int32_t mark = 77;
      ASSERT_EQ(
          QuickSortKeys(table.data(), static_cast<int32_t>(length), static_cast<int32_t>(count),
                        keyCount, c.keys.data(), 1, &mark, cutoff),
          SORT_OK)
          << c.name;
      EXPECT_TRUE(InOrder(table, length, c.keys)) << c.name;
      EXPECT_TRUE(SameRecords(table, input, length)) << c.name;
      EXPECT_EQ(fixrec::test::StampAt(table, length, mark), 77u) << c.name;
      // Records of equal keys may stand in any order: compare the keys alone.
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(fixrec::test::ReferenceCompare(c.keys, &table[i * length], &stable[i * length]),
                  0)
            << c.name << " record " << i;
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::sort
