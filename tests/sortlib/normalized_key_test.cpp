// Normalized keys, their way back into record images, and the pivot arithmetic. The
// quick sort's pivot images for the decoded key types: a mean of normalized keys goes
// into a record image as the nearest key that good fields carry, checked against the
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
    // A greater normalized key sorts first: the opposite of the records' memcmp sign.
    EXPECT_EQ(CompareNormalized(na.data(), nb.data(), w4),
              -CompareRecords(context, &table[0], &table[64]));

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

// ---- Pivot images of the decoded key types ------------------------------------
using Bytes = std::vector<uint8_t>;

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
      {SORT_KEY_FLOAT, 4},           {SORT_KEY_FLOAT, 8},  {SORT_KEY_FLOAT_BE, 8},
      {SORT_KEY_PACKED, 16},         {SORT_KEY_ZONED, 31}, {SORT_KEY_DECIMAL, 11},
      {SORT_KEY_DECIMAL, 64},        {SORT_KEY_TIME, 8},   {SORT_KEY_DECIMAL_EBCDIC, 5},
      {SORT_KEY_DECIMAL_EBCDIC, 64},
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
    test::Table input(count * length, '0');
    for (size_t i = 0; i < count; ++i) {
      uint8_t* record = &input[i * length];
      const Bytes& field = c.fields[random() % c.fields.size()];
      std::copy(field.begin(), field.end(), record + c.keys.back().position);
      if (c.keys.size() > 1) record[c.keys[0].position] = static_cast<uint8_t>('0' + random() % 3);
    }
    test::StampIndices(input, length);
    const auto keyCount = static_cast<int32_t>(c.keys.size());
    const test::Table stable =
        test::Permute(input, length, test::StableOrder(input, length, c.keys));
    for (int32_t cutoff : {8, 32}) {
      test::Table table = input;
      int32_t mark = 77;
      ASSERT_EQ(
          QuickSortKeys(table.data(), static_cast<int32_t>(length), static_cast<int32_t>(count),
                        keyCount, c.keys.data(), 1, &mark, cutoff),
          SORT_OK)
          << c.name;
      EXPECT_TRUE(test::InOrder(table, length, c.keys)) << c.name;
      EXPECT_TRUE(test::SameRecords(table, input, length)) << c.name;
      EXPECT_EQ(test::StampAt(table, length, mark), 77u) << c.name;
      // Records of equal keys may stand in any order: compare the keys alone.
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(test::ReferenceCompare(c.keys, &table[i * length], &stable[i * length]), 0)
            << c.name << " record " << i;
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::sort
