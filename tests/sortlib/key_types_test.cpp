// The decoded key types: ladders of values in ascending order (hard values included) that
// the library's comparison, its normalized keys and an independent decoder must all
// agree on; every family sorting tables of them; bad fields refused before anything moves.
#include "sortlib/key_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

using Field = std::vector<uint8_t>;
using fixrec::sort::CompareKeyValues;
using fixrec::sort::CompareUnsignedBytes;
using fixrec::sort::IsGoodField;
using fixrec::sort::TransformKey;

// Copies the object bytes of value in the order the host stores them and, with bigEndian, reverses
// them. The reversed form is big-endian because the tests run on a little-endian host:
// BytesOf(256, true) gives 00 00 01 00. The bare literals passed as T are int, so they make
// four-byte fields, while a time field needs the explicit int64_t.
template <class T>
Field BytesOf(T value, bool bigEndian = false) {
  Field f(sizeof value);
  std::memcpy(f.data(), &value, sizeof value);
  if (bigEndian) std::reverse(f.begin(), f.end());
  return f;
}
// One byte per character and no terminator, so the blanks in a literal count towards the field
// length. Every text in a ladder must be padded to the length of its ladder.
Field Text(const std::string& s) { return Field(s.begin(), s.end()); }
// Hex digits, first byte first ("12 3C" -> 0x12, 0x3C); blanks are ignored.
Field Hex(const std::string& s) {
  // Blanks are dropped before the digits are paired, so the grouping in a literal has no effect:
  // "F9 F9 D9" and "F9F9D9" give the same three bytes.
  Field f;
  std::string digits;
  for (char c : s) {
    if (c != ' ') digits += c;
  }
  // The digits are taken two at a time, so their number must be even; a single digit left at the
  // end adds no byte. The strings built with std::string(31, '9') + "D" hold 32 digits and give 16
  // bytes.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    f.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return f;
}
// Zoned digits as text, then a last byte carrying digit and sign.
Field Zoned(const std::string& digits, uint8_t last) {
  // The field is one byte longer than digits. Zoned("12", 'J') has three bytes and reads as -121,
  // because the last byte holds the digit 1 and the minus sign together.
  Field f = Text(digits);
  f.push_back(last);
  return f;
}

constexpr double Inf = std::numeric_limits<double>::infinity();
// The smallest positive subnormal, whose bit pattern is 1. Next to zero in a ladder it shows that
// the keys neither flush subnormals to zero nor let -Tiny and Tiny meet the group that holds both
// zeros.
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr float TinyF = std::numeric_limits<float>::denorm_min();

// Fields of one type and length in ascending order; the fields of a group are equal.
struct Ladder {
  const char* name;
  int32_t type;
  // Every field in groups must have exactly this size, since the comparisons read that many bytes
  // through bare pointers. The first ladder test asserts it before anything else is called.
  int32_t length;
  // The position of a group is its rank. Fields within one group differ in their bytes but must
  // compare equal, so adding a group in the wrong place changes what the tests expect of all its
  // neighbours.
  std::vector<std::vector<Field>> groups;
};

// New rungs must keep ascending order. Two ends are less obvious: the NaN group stands after
// positive infinity whatever the NaN sign, and for SORT_KEY_TIME the value INT64_MIN stands after
// INT64_MAX, while INT32_MIN in the signed big-endian ladder comes first as usual.
std::vector<Ladder> Ladders() {
  const Field nan = BytesOf(std::nan(""));
  const Field negativeNan = BytesOf(-std::nan(""));
  // Written as bytes (0x7FF0000000000001 in little-endian order) because passing a signalling NaN
  // around as a double may turn it into a quiet one. The exponent bits are all set, the quiet bit
  // is clear and one low fraction bit keeps it from being infinity.
  const Field signallingNan = Hex("01 00 00 00 00 00 F0 7F");
  // In packed fields the last half-byte is the sign: 00 12 3B and 00 12 3D are both -123, while A,
  // C, E and F mark positive numbers. In decimal text an entirely blank field equals zero, and a
  // sign may stand on either side of the number but must touch it.
  return {
      {"uint-be 3",
       SORT_KEY_UNSIGNED_BE,
       3,
       {{Hex("000000")}, {Hex("0000FF")}, {Hex("000100")}, {Hex("7FFFFF")}, {Hex("FF0000")}}},
      {"int-be 4",
       SORT_KEY_SIGNED_BE,
       4,
       {{BytesOf(INT32_MIN, true)},
        {BytesOf(-256, true)},
        {BytesOf(-1, true)},
        {BytesOf(0, true)},
        {BytesOf(255, true)},
        {BytesOf(256, true)},
        {BytesOf(INT32_MAX, true)}}},
      {"float 8",
       SORT_KEY_FLOAT,
       8,
       {{BytesOf(-Inf)},
        {BytesOf(-1e300)},
        {BytesOf(-1.0)},
        {BytesOf(-Tiny)},
        {BytesOf(-0.0), BytesOf(0.0)},
        {BytesOf(Tiny)},
        {BytesOf(2 * Tiny)},
        {BytesOf(1.0)},
        {BytesOf(1.5)},
        {BytesOf(Inf)},
        {nan, negativeNan, signallingNan}}},
      {"float 4",
       SORT_KEY_FLOAT,
       4,
       {{BytesOf(-std::numeric_limits<float>::infinity())},
        {BytesOf(-3.5f)},
        {BytesOf(-TinyF)},
        {BytesOf(-0.0f), BytesOf(0.0f)},
        {BytesOf(TinyF)},
        {BytesOf(3.5f)},
        {BytesOf(std::numeric_limits<float>::infinity())},
        {BytesOf(std::nanf("")), BytesOf(-std::nanf(""))}}},
      {"float 2 (binary16)",
       SORT_KEY_FLOAT,
       2,
       {{Hex("00FC")},  // -inf
        {Hex("00C0")},  // -2
        {Hex("0180")},  // the negative subnormal nearest zero
        {Hex("0080"), Hex("0000")},
        {Hex("0100")},
        {Hex("003C")},  // 1
        {Hex("007C")},  // +inf
        {Hex("017C"), Hex("01FE"), Hex("00FE")}}},
      {"float-be 8",
       SORT_KEY_FLOAT_BE,
       8,
       {{BytesOf(-Inf, true)},
        {BytesOf(-2.0, true)},
        {BytesOf(-0.0, true), BytesOf(0.0, true)},
        {BytesOf(Tiny, true)},
        {BytesOf(0.5, true)},
        {BytesOf(Inf, true)},
        {BytesOf(std::nan(""), true), BytesOf(-std::nan(""), true)}}},
      {"packed 3",
       SORT_KEY_PACKED,
       3,
       {{Hex("99 99 9D")},  // the most negative: -99999
        {Hex("00 12 3B"), Hex("00 12 3D")},
        {Hex("00 00 1D")},
        {Hex("00 00 0D"), Hex("00 00 0C"), Hex("00 00 0F"), Hex("00 00 0A")},
        {Hex("00 00 1C"), Hex("00 00 1F"), Hex("00 00 1E"), Hex("00 00 1A")},
        {Hex("00 10 0C")},
        {Hex("99 99 9C")}}},
      {"packed 16",
       SORT_KEY_PACKED,
       16,
       {{Hex(std::string(31, '9') + "D")},  // the most negative
        {Hex(std::string(30, '0') + "1D")},
        {Hex(std::string(31, '0') + "C")},
        {Hex(std::string(1, '1') + std::string(30, '0') + "C")},
        {Hex(std::string(31, '9') + "F")}}},
      {"zoned 3",
       SORT_KEY_ZONED,
       3,
       {{Zoned("99", 0x79), Zoned("99", 'R'), Zoned("99", 0xD9), Hex("F9 F9 D9")},
        {Zoned("12", 0x73), Zoned("12", 'L'), Hex("F1 32 D3")},
        {Zoned("00", 0x70), Zoned("00", '}'), Zoned("00", '{'), Zoned("00", 0x30),
         Zoned("00", 0xC0), Hex("F0 F0 F0"), Zoned("00", 0xD0)},
        {Zoned("00", 'A'), Zoned("00", 0x31), Zoned("00", 0xC1), Hex("30 F0 F1")},
        {Zoned("12", 'C'), Zoned("12", 0x33)},
        {Zoned("99", 'I'), Zoned("99", 0xF9)}}},
      {"decimal 8",
       SORT_KEY_DECIMAL,
       8,
       {{Text("-9999999")},
        {Text("  -12.5 "), Text("   12.5-"), Text("-12.5000")},
        {Text("-.000001")},
        {Text("        "), Text("0       "), Text("   -0.00"), Text("   +.0  ")},
        {Text(".0000001")},
        {Text("0.5     "), Text("     +.5"), Text("   0.500")},
        {Text("1.5     "), Text(" +1.50  "), Text("   1.500"), Text("1.5+    ")},
        {Text("10      "), Text("  10.   "), Text("00000010")},
        {Text("99999999")}}},
      {"decimal 1", SORT_KEY_DECIMAL, 1, {{Text(" "), Text("0")}, {Text("1")}, {Text("9")}}},
      {"time",
       SORT_KEY_TIME,
       8,
       {{BytesOf(INT64_MIN + 1)},
        {BytesOf(int64_t{-1})},
        {BytesOf(int64_t{0})},
        {BytesOf(INT64_MAX)},
        {BytesOf(INT64_MIN)}}},
  };
}

// Each field meets every field of its ladder, itself included and in both argument orders, so a
// comparison that is not antisymmetric or that tells equal encodings apart fails here. The
// expected result comes from the group positions alone and not from any decoding.
TEST(KeyTypes, LaddersOrderAlikeInTheLibraryItsNormalizedKeysAndTheDecoder) {
  for (const Ladder& ladder : Ladders()) {
    for (size_t gi = 0; gi < ladder.groups.size(); ++gi) {
      for (const Field& x : ladder.groups[gi]) {
        // An assertion rather than an expectation, because a field of the wrong size would make
        // the calls below read past its end.
        ASSERT_EQ(x.size(), static_cast<size_t>(ladder.length)) << ladder.name;
        EXPECT_TRUE(IsGoodField(ladder.type, x.data(), x.size())) << ladder.name << " " << gi;
        for (size_t gj = 0; gj < ladder.groups.size(); ++gj) {
          for (const Field& y : ladder.groups[gj]) {
            // Negative, zero or positive as the first group lies before, at or after the second.
            // The checks below compare with this value itself, so the library and the reference
            // must return the same -1, 0 or 1 and not just a number of the right sign.
            const int expected = Sign(gi, gj);
            const std::string where = std::string(ladder.name) + " groups " + std::to_string(gi) +
                                      " and " + std::to_string(gj);
            EXPECT_EQ(CompareKeyValues(ladder.type, x.data(), y.data(), x.size()), expected)
                << where;
            EXPECT_EQ(ReferenceCompareValues(ladder.type, x.data(), y.data(), ladder.length),
                      expected)
                << where;
            for (int32_t direction : {SORT_ASCENDING, SORT_DESCENDING}) {
              const SortKey key{0, ladder.length, ladder.type, direction};
              // A normalized key takes as many bytes as the field it comes from, so both buffers
              // have the field's size. For -1.0 against 1.0 the expected value is -1: the
              // ascending key of -1.0 must then be the larger one, and the descending key the
              // smaller one.
              Field nx(x.size()), ny(y.size());
              TransformKey(key, nx.data(), x.data());
              TransformKey(key, ny.data(), y.data());
              // A larger normalized key sorts first.
              EXPECT_EQ(CompareUnsignedBytes(nx.data(), ny.data(), nx.size()),
                        direction == SORT_DESCENDING ? expected : -expected)
                  << where << " direction " << direction;
            }
          }
        }
      }
    }
  }
}

// Decimal texts up to 16 bytes are read as a whole, longer ones byte by byte: random
// texts of every length, near-numbers most of them, against a pattern for the rules and
// the independent decoder.
TEST(KeyTypes, DecimalTextOfEveryLengthAgreesWithThePatternAndTheDecoder) {
  // The group between the blanks is optional, which is what lets an all-blank field match. Its two
  // alternatives carry the sign in front or behind, so "+1-" matches neither. A point needs a
  // digit on at least one side: "10." and ".5" match and "." does not.
  const std::regex number(
      R"( *([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)|([0-9]+\.?[0-9]*|\.[0-9]+)[+-])? *)");
  // The fixed seed makes each run test the same texts, because the sequence of std::mt19937 is
  // laid down by the standard. Adding or removing a draw changes all the texts that follow it.
  std::mt19937 random(7);
  const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  for (int n = 1; n <= 24; ++n) {
    std::vector<Field> good;
    for (int t = 0; t < 2000; ++t) {
      std::string text(random() % 4, ' ');
      if (random() % 3 == 0) text += pick("+-");
      const int digits = static_cast<int>(random() % 20);
      // Either no point (-1, which the loop below never reaches) or a position from 0 to digits
      // inclusive.
      const int pointAt = random() % 2 == 0 ? static_cast<int>(random() % (digits + 1)) : -1;
      // Runs one step past the last digit so that a point can also end the number: with two digits
      // and pointAt 2 the text becomes "12.".
      for (int d = 0; d <= digits; ++d) {
        if (d == pointAt) text += '.';
        // A third of the digits are forced to zero, and the rest can draw one as well, so that
        // leading and trailing zeros, which must not affect the comparison, turn up often.
        if (d < digits) text += random() % 3 == 0 ? '0' : pick("0123456789");
      }
      if (random() % 4 == 0) text += pick("+-");
      // Brings the text to exactly n bytes, by blanks on the right or by cutting. The parts can
      // add up to 25 characters (three blanks, a sign, 19 digits, a point, a sign), so cut texts
      // occur at every length tried, and a cut can leave a lone sign or point.
      text.resize(static_cast<size_t>(n), ' ');
      // One text in four gets a single byte replaced, which may or may not spoil it; the pattern
      // decides. The byte 0xB0 is '0' with the top bit set, and the tab is white space but not a
      // blank.
      if (random() % 4 == 0) text[random() % text.size()] = pick(" .+-0\t\xB0");
      const Field field = Text(text);
      const bool expected = std::regex_match(text, number);
      ASSERT_EQ(IsGoodField(SORT_KEY_DECIMAL, field.data(), field.size()), expected)
          << "'" << text << "'";
      if (expected) good.push_back(field);
    }
    // Only accepted fields are compared, each with the accepted one before it, since the order of
    // a bad field is not defined by these rules. Starting at 1 also covers lengths that yield no
    // pair.
    for (size_t i = 1; i < good.size(); ++i) {
      const Field& x = good[i - 1];
      const Field& y = good[i];
      ASSERT_EQ(CompareKeyValues(SORT_KEY_DECIMAL, x.data(), y.data(), x.size()),
                ReferenceCompareValues(SORT_KEY_DECIMAL, x.data(), y.data(), n))
          << "'" << std::string(x.begin(), x.end()) << "' and '" << std::string(y.begin(), y.end())
          << "'";
    }
  }
}

// Records of ladder fields behind a 10-byte character prefix, with an index stamp.
struct LadderTable {
  Table table;
  int32_t recordLength;
};
// The record is ten prefix bytes, the field at offset 10 and a four-byte stamp, so float 8 gives
// 22 bytes. With varyPrefix the byte at offset 9 becomes a, b or c; otherwise the whole prefix
// stays 'k' and ties every record. The key lists of the callers rely on these offsets.
LadderTable MakeLadderTable(const Ladder& ladder, size_t count, bool varyPrefix, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Field> fields;
  // The groups are flattened, so equal values with different bytes land in the same table. No
  // ladder has as many as 100 fields, hence the tables of 100 and 300 records are sure to contain
  // ties, and the order of ties becomes visible.
  for (const auto& group : ladder.groups) fields.insert(fields.end(), group.begin(), group.end());
  const int32_t length = 10 + ladder.length + 4;
  Table table(count * static_cast<size_t>(length), 'k');
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = &table[i * length];
    if (varyPrefix) record[9] = static_cast<uint8_t>('a' + random() % 3);
    const Field& f = fields[random() % fields.size()];
    std::memcpy(record + 10, f.data(), f.size());
  }
  StampIndices(table, static_cast<size_t>(length));
  return {table, length};
}

// Each key list gets one input table and one stable reference order, and every sort then starts
// from its own copy of that input. The order, the set of records, the mark and the library's own
// check are tested separately, so a failure shows which promise was broken.
TEST(KeyTypes, EveryFamilySortsLadderTablesOnEveryPath) {
  for (const Ladder& ladder : Ladders()) {
    const int32_t n = ladder.length;
    // Alone (narrow normalized keys), behind a key that varies (packing, partition), and
    // behind ten equal bytes (wide keys whose tail is compared from the records).
    const std::vector<std::pair<bool, std::vector<SortKey>>> keyLists = {
        {false, {{10, n, ladder.type, SORT_ASCENDING}}},
        {true,
         {{9, 1, SORT_KEY_CHARACTERS, SORT_DESCENDING}, {10, n, ladder.type, SORT_ASCENDING}}},
        {false,
         {{0, 10, SORT_KEY_CHARACTERS, SORT_ASCENDING}, {10, n, ladder.type, SORT_DESCENDING}}},
    };
    for (const auto& [varyPrefix, keys] : keyLists) {
      const LadderTable input = MakeLadderTable(ladder, 300, varyPrefix, 7);
      const int32_t length = input.recordLength;
      const int32_t count = static_cast<int32_t>(input.table.size() / length);
      const auto keyCount = static_cast<int32_t>(keys.size());
      // The expected table for the runs that keep the input order of ties. It is also what the
      // order returned by SortOrderKeys with tie order -1 must produce.
      const Table stable = Permute(input.table, length, StableOrder(input.table, length, keys));
      const std::string where = std::string(ladder.name) + ", " + std::to_string(keyCount) +
                                " keys, first of length " + std::to_string(keys[0].length);
      struct Run {
        const char* name;
        // True only where equal records must keep their input order, which allows a comparison of
        // whole tables. Tie order 1 is false because it takes ties from the reversed input, and
        // tie order 0 because it only promises a sorted result here.
        bool stable;
        // A plain function pointer, which the lambdas convert to because they capture nothing.
        // They bring the differing parameter lists of the sort families to one signature with a
        // single mark.
        int32_t (*sort)(Table&, int32_t, int32_t, const std::vector<SortKey>&, int32_t*);
      };
      const Run runs[] = {
          {"quick", false,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return QuickSortKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(), 1,
                                  m, 8);
           }},
          {"fast tie -1", true,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return QuickSortFastKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(),
                                      1, m, -1, 8);
           }},
          {"fast tie 0", false,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return QuickSortFastKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(),
                                      1, m, 0, 8);
           }},
          {"fast tie 1", false,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return QuickSortFastKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(),
                                      1, m, 1, 8);
           }},
          {"pickup", false,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return PicUpSortKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(), 1,
                                  m);
           }},
          {"bubble", true,
           [](Table& t, int32_t len, int32_t cnt, const std::vector<SortKey>& k, int32_t* m) {
             return BubleSortKeys(t.data(), len, cnt, static_cast<int32_t>(k.size()), k.data(), 1,
                                  m);
           }},
      };
      for (const Run& run : runs) {
        Table table = input.table;
        // A mark goes in as a record index and comes back as the index where that record now lies.
        // The stamp holds the original index, so the record found at the returned mark must still
        // carry 123.
        int32_t mark = 123;
        ASSERT_EQ(run.sort(table, length, count, keys, &mark), SORT_OK) << where << run.name;
        EXPECT_TRUE(InOrder(table, length, keys)) << where << " " << run.name;
        EXPECT_TRUE(SameRecords(table, input.table, length)) << where << " " << run.name;
        EXPECT_EQ(StampAt(table, length, mark), 123u) << where << " " << run.name;
        if (run.stable) {
          EXPECT_EQ(table, stable) << where << " " << run.name;
        }
        EXPECT_EQ(SortCheckKeys(table.data(), length, count, keyCount, keys.data()), 1)
            << where << " " << run.name;
      }
      // SortOrderKeys takes the untouched input and only fills order; applying that order to the
      // input must give the same bytes as the stable sort.
      std::vector<int32_t> order(count);
      ASSERT_EQ(
          SortOrderKeys(input.table.data(), length, count, keyCount, keys.data(), -1, order.data()),
          SORT_OK);
      EXPECT_EQ(Permute(input.table, length, order), stable) << where << " order";
    }
  }
}

TEST(KeyTypes, ShortFormsTakeTheNewTypes) {
  // Taken by position, so a ladder inserted before the third one would change the type under the
  // fixed offset 10, length 8 and SORT_KEY_FLOAT used below.
  const Ladder ladder = Ladders()[2];  // float 8
  const LadderTable input = MakeLadderTable(ladder, 100, false, 3);
  const int32_t length = input.recordLength;
  Table table = input.table;
  int32_t mark = 42;
  ASSERT_EQ(QuickSortFast1(table.data(), length, 100, 10, 8, SORT_KEY_FLOAT, SORT_DESCENDING, &mark,
                           -1, 32),
            SORT_OK);
  const std::vector<SortKey> keys = {{10, 8, SORT_KEY_FLOAT, SORT_DESCENDING}};
  EXPECT_EQ(table, Permute(input.table, length, StableOrder(input.table, length, keys)));
  EXPECT_EQ(StampAt(table, length, mark), 42u);
  EXPECT_EQ(SortCheck1(table.data(), length, 100, 10, 8, SORT_KEY_FLOAT, SORT_DESCENDING), 1);
  // The ascending check must answer 0 because the table, now in descending order, holds more than
  // one distinct value. A table of equal keys would pass both checks and prove nothing about the
  // direction.
  EXPECT_EQ(SortCheck1(table.data(), length, 100, 10, 8, SORT_KEY_FLOAT, SORT_ASCENDING), 0);
}

// ---- Bad fields ----------------------------------------------------------------------
struct BadField {
  int32_t type;
  Field good;  // a field of the same length for the other records
  // Must have the size of good: the record length is computed from good, and this field is copied
  // over the same place with its own size.
  Field bad;
  const char* why;
};

// Each bad field breaks one rule and keeps the others, so that one missing test in the library
// cannot hide behind another. In 00 FC, for instance, the sign C is valid and only the digit F
// before it is wrong.
std::vector<BadField> BadFields() {
  return {
      {SORT_KEY_PACKED, Hex("00 1C"), Hex("0A 1C"), "a digit half-byte above 9"},
      {SORT_KEY_PACKED, Hex("00 1C"), Hex("A0 1C"), "a high digit half-byte above 9"},
      {SORT_KEY_PACKED, Hex("00 1C"), Hex("00 19"), "a digit where the sign belongs"},
      {SORT_KEY_PACKED, Hex("00 1C"), Hex("00 FC"), "a last digit above 9"},
      {SORT_KEY_ZONED, Text("123"), Text("1 3"), "a blank among the digits"},
      {SORT_KEY_ZONED, Text("123"), Hex("31 C2 33"), "a signed zone before the last byte"},
      {SORT_KEY_ZONED, Text("123"), Text("12S"), "a letter past R"},
      {SORT_KEY_ZONED, Text("123"), Hex("31 32 3A"), "a digit above 9"},
      {SORT_KEY_ZONED, Text("123"), Hex("31 32 B3"), "an unknown zone"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("  1 5"), "a blank inside the number"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("+1.5-"), "a sign on both sides"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("  -  "), "a sign alone"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("  .  "), "a point alone"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("- 1.5"), "a sign apart from the digits"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("1.5 -"), "a trailing sign apart"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("1.2.3"), "two points"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("\t 1.5"), "a tab is no blank"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text(" 1e5 "), "an exponent"},
      {SORT_KEY_DECIMAL, Text("  1.5"), Text("--1.5"), "two signs"},
  };
}

TEST(KeyTypes, ABadFieldIsNamedAndRefusedBeforeAnythingMoves) {
  for (const BadField& c : BadFields()) {
    const auto n = static_cast<int32_t>(c.good.size());
    const int32_t length = 2 + n;
    const int32_t count = 40;
    Table input(static_cast<size_t>(length * count));
    for (int32_t i = 0; i < count; ++i) {
      // The first key runs from 40 down to 1, so the input is in reverse order and a sort that
      // moved records before it looked at the fields would leave a changed table.
      input[i * length] = static_cast<uint8_t>(count - i);
      input[i * length + 1] = 'x';
      // Two records are bad so that the report can be checked for the first of them: 17 and not
      // 30. The key reported is the position in the key list, here 1, and not an offset in the
      // record.
      const Field& f = i == 17 || i == 30 ? c.bad : c.good;
      std::memcpy(&input[i * length + 2], f.data(), f.size());
    }
    const std::vector<SortKey> keys = {{0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING},
                                       {2, n, c.type, SORT_ASCENDING}};
    int64_t record = 0;
    int32_t key = 0;
    EXPECT_EQ(SortFindBadField(input.data(), length, count, keys.data(), 2, &record, &key),
              SORT_BAD_FIELD)
        << c.why;
    EXPECT_EQ(record, 17) << c.why;
    EXPECT_EQ(key, 1) << c.why;
    EXPECT_FALSE(IsGoodField(c.type, c.bad.data(), c.bad.size())) << c.why;
    EXPECT_EQ(SortCheckKeys(input.data(), length, count, 2, keys.data()), 0) << c.why;

    // All the calls below share this one copy. That works because each of them must refuse without
    // moving anything, and the single comparison at the end then covers them all.
    Table table = input;
    int32_t marks[2] = {3, 17};
    EXPECT_EQ(QuickSortKeys(table.data(), length, count, 2, keys.data(), 2, marks, 8),
              SORT_BAD_FIELD);
    EXPECT_EQ(QuickSortFastKeys(table.data(), length, count, 2, keys.data(), 2, marks, -1, 8),
              SORT_BAD_FIELD);
    EXPECT_EQ(QuickSortFastKeys(table.data(), length, count, 2, keys.data(), 2, marks, 0, 8),
              SORT_BAD_FIELD);
    EXPECT_EQ(PicUpSortKeys(table.data(), length, count, 2, keys.data(), 2, marks), SORT_BAD_FIELD);
    EXPECT_EQ(BubleSortKeys(table.data(), length, count, 2, keys.data(), 2, marks), SORT_BAD_FIELD);
    // The value -5 is no record index, so finding it in every place afterwards shows that nothing
    // was written to the order.
    std::vector<int32_t> order(count, -5);
    EXPECT_EQ(SortOrderKeys(table.data(), length, count, 2, keys.data(), 1, order.data()),
              SORT_BAD_FIELD);
    EXPECT_EQ(table, input) << c.why;
    EXPECT_EQ(marks[0], 3);
    EXPECT_EQ(marks[1], 17);
    EXPECT_EQ(order, std::vector<int32_t>(count, -5));
  }
}

// The fast sort and the sort order check fields as they read the keys: a bad field is
// found in input already in order, reversed or neither, on one thread or several, with
// more keys that can be bad than are checked while reading, and when memory fails.
TEST(KeyTypes, ABadFieldIsFoundOnEveryPathOfTheFastSort) {
  const int32_t count = 70000;  // enough records for two threads
  const int32_t fields = 9;     // packed fields of two bytes
  const int32_t length = 4 + 2 * fields;
  // These enumerators hide the InOrder function of the test support inside this test, so the name
  // means the arrangement here.
  enum Arrangement { InOrder, Reversed, Neither };
  for (const Arrangement arrangement : {InOrder, Reversed, Neither}) {
    for (const int32_t keyCount : {1, fields}) {
      Table input(static_cast<size_t>(length) * count);
      for (int32_t i = 0; i < count; ++i) {
        // The third arrangement is a permutation: 7919 is prime and does not divide 70000, so each
        // value from 0 to 69999 appears once. Record 9 gets 71271 % 70000 = 1271. The largest
        // product is about 554 million and fits in int32_t.
        const int32_t at = arrangement == InOrder    ? i
                           : arrangement == Reversed ? count - 1 - i
                                                     : i * 7919 % count;
        uint8_t* record = &input[static_cast<size_t>(i) * length];
        Store32(record, static_cast<uint32_t>(at));
        for (int32_t f = 0; f < fields; ++f) {
          record[4 + 2 * f] = 0x00;
          record[5 + 2 * f] = 0x1C;
        }
      }
      // Spoils the last record in the last packed key that is in use, the place a check in reading
      // order reaches last. With nine packed keys this is offset 20 and with one it is offset 4;
      // the byte 0x0A holds the half-byte A where a digit belongs.
      input[static_cast<size_t>(count - 1) * length + 4 + 2 * (keyCount - 1)] = 0x0A;  // bad
      // The first key alone orders the records, so the bad field leaves the arrangement.
      std::vector<SortKey> keys = {{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
      for (int32_t f = 0; f < keyCount; ++f) {
        keys.push_back({4 + 2 * f, 2, SORT_KEY_PACKED, SORT_ASCENDING});
      }
      const auto k = static_cast<int32_t>(keys.size());
      for (const int32_t threads : {1, 2}) {
        for (int failure = 0; failure <= 3; ++failure) {
          const std::string where = "arrangement " + std::to_string(arrangement) + ", " +
                                    std::to_string(keyCount) + " packed keys, " +
                                    std::to_string(threads) + " threads, allocation " +
                                    std::to_string(failure) + " fails";
          // The allocator keeps its state in static members, so it is set anew for each
          // combination before the hooks are installed. Both calls below then run under the same
          // setting, without a reset between them.
          FailingAllocator::callsUntilFailure = failure;
          FailingAllocator::alsoFailing = 0;
          FailingAllocator::calls = 0;
          sort::SetAllocationHooks(FailingAllocator::Allocate, FailingAllocator::Release);
          Table table = input;
          int32_t mark = 5;
          std::vector<int32_t> order(count, -5);
          const int32_t sortStatus = QuickSortFastKeysThreads(
              table.data(), length, count, k, keys.data(), 1, &mark, -1, 8, threads);
          const int32_t orderStatus = SortOrderKeysThreads(table.data(), length, count, k,
                                                           keys.data(), 0, order.data(), threads);
          // The default allocation is restored before the checks, so a failing expectation cannot
          // leave the hooks in place for later tests.
          sort::SetAllocationHooks(nullptr, nullptr);
          EXPECT_TRUE(FailingAllocator::live.empty()) << where;
          // The bad field must be reported whichever allocation fails: a shortage of memory may
          // change the way the sort takes but neither the status nor the untouched table, mark and
          // order.
          EXPECT_EQ(sortStatus, SORT_BAD_FIELD) << where;
          EXPECT_EQ(orderStatus, SORT_BAD_FIELD) << where;
          EXPECT_TRUE(table == input) << where;
          EXPECT_EQ(mark, 5) << where;
          EXPECT_EQ(order, std::vector<int32_t>(count, -5)) << where;
        }
      }
    }
  }
}

// The same six bytes are read as two records of three under different key types, so good and bad
// results come from the key alone. The outputs start at values the function would not report,
// which shows when it writes them: -1 for a good table, nothing when an argument is refused.
TEST(KeyTypes, FindBadFieldReportsGoodTablesAndChecksItsArguments) {
  const Table table = {'1', '2', ' ', '3', '4', '-'};  // good decimal text, bad zoned fields
  const SortKey decimal{0, 3, SORT_KEY_DECIMAL, SORT_ASCENDING};
  int64_t record = 5;
  int32_t key = 5;
  EXPECT_EQ(SortFindBadField(table.data(), 3, 2, &decimal, 1, &record, &key), SORT_OK);
  EXPECT_EQ(record, -1);
  EXPECT_EQ(key, -1);
  // Both output pointers may be null, for a good table as well as for a bad field; the status
  // alone then carries the answer.
  EXPECT_EQ(SortFindBadField(table.data(), 3, 2, &decimal, 1, nullptr, nullptr), SORT_OK);
  const SortKey zoned{0, 3, SORT_KEY_ZONED, SORT_ASCENDING};
  EXPECT_EQ(SortFindBadField(table.data(), 3, 2, &zoned, 1, nullptr, nullptr), SORT_BAD_FIELD);
  const SortKey tooLong{0, 3, SORT_KEY_TIME, SORT_ASCENDING};
  record = 9;
  EXPECT_EQ(SortFindBadField(table.data(), 3, 2, &tooLong, 1, &record, &key),
            SORT_BAD_KEY_TYPE_LENGTH);
  EXPECT_EQ(record, 9);  // untouched on a check's code
  EXPECT_EQ(SortFindBadField(nullptr, 3, 2, &decimal, 1, &record, &key), SORT_NULL_TABLE);
  EXPECT_NE(SortErrorText(SORT_BAD_FIELD), nullptr);
  EXPECT_NE(SortErrorText(SORT_BAD_KEY_TYPE_LENGTH), nullptr);
}

// EBCDIC numeric text is the same numbers as the ASCII text of the same characters: good
// and bad alike, equal numbers, equal order, and sorted tables in the same order.
TEST(KeyTypes, EbcdicDecimalTextIsTheAsciiTextOfTheSameCharacters) {
  const auto ebcdic = [](const Field& ascii) {
    Field out;
    for (const uint8_t c : ascii) {
      out.push_back(c >= '0' && c <= '9' ? static_cast<uint8_t>(0xF0 + c - '0')
                    : c == ' '           ? 0x40
                    : c == '+'           ? 0x4E
                    : c == '-'           ? 0x60
                    : c == '.'           ? 0x4B
                                         : c);  // a tab or 'A': no numeric text in EBCDIC
    }
    return out;
  };
  std::mt19937 random(11);
  const auto pick = [&](const char* set) { return set[random() % std::strlen(set)]; };
  // The lengths 16 and 17 lie on the two sides of the limit up to which decimal text is read as a
  // whole, and the others reach from a single byte to well beyond it.
  for (const size_t n : {1, 2, 7, 16, 17, 40, 64}) {
    Table ascii, other;
    int goodCount = 0;
    for (int t = 0; t < 600; ++t) {
      std::string text(random() % 3, ' ');
      if (random() % 3 == 0) text += pick("+-");
      for (int d = static_cast<int>(random() % (n + 1)); d > 0; --d) text += pick("0123456789");
      // The point may land anywhere, even among the leading blanks or before the sign, so this
      // step makes good numbers and bad fields alike.
      if (random() % 3 == 0) text.insert(random() % (text.size() + 1), ".");
      if (random() % 4 == 0) text += pick("+-");
      text.resize(n, ' ');
      if (random() % 5 == 0) text[random() % n] = pick(" .+-0A\t");
      const Field a = Text(text);
      const Field e = ebcdic(a);
      const bool good = IsGoodField(SORT_KEY_DECIMAL, a.data(), n);
      ASSERT_EQ(IsGoodField(SORT_KEY_DECIMAL_EBCDIC, e.data(), n), good) << "'" << text << "'";
      Field aNumber(n), eNumber(n);
      // The checked form reports whether the field is good and encodes it in the same call. The
      // unchecked EncodeKeyValue for the ASCII side returns no verdict, so it is called only after
      // the bad fields have been skipped.
      EXPECT_EQ(sort::EncodeCheckedKeyValue(SORT_KEY_DECIMAL_EBCDIC, eNumber.data(), e.data(), n),
                good);
      if (!good) continue;
      sort::EncodeKeyValue(SORT_KEY_DECIMAL, aNumber.data(), a.data(), n);
      ASSERT_EQ(eNumber, aNumber) << "'" << text << "'";
      // Decoding need not give back the original text, since " 1.50" and "1.5  " are one number.
      // The two decoded texts are therefore compared with each other, after translation, and not
      // with a and e.
      Field aBack(n), eBack(n);  // the way back writes the same text in each
      sort::DecodeKeyValue(SORT_KEY_DECIMAL, aBack.data(), aNumber.data(), n);
      sort::DecodeKeyValue(SORT_KEY_DECIMAL_EBCDIC, eBack.data(), eNumber.data(), n);
      ASSERT_EQ(eBack, ebcdic(aBack)) << "'" << text << "'";
      ascii.insert(ascii.end(), a.begin(), a.end());
      other.insert(other.end(), e.begin(), e.end());
      ++goodCount;
    }
    // Sorting the two tables gives records of the same places (the table order is the
    // stamp: the ASCII table after the sort, translated, is the EBCDIC table after it).
    const SortKey asciiKey{0, static_cast<int32_t>(n), SORT_KEY_DECIMAL, SORT_DESCENDING};
    const SortKey ebcdicKey{0, static_cast<int32_t>(n), SORT_KEY_DECIMAL_EBCDIC, SORT_DESCENDING};
    // Input order for ties is essential here: records such as "1 " and " 1" are equal numbers with
    // different bytes, and the comparison of whole tables below holds only if both sorts leave
    // them in the same order.
    ASSERT_EQ(QuickSortFastKeys(ascii.data(), static_cast<int32_t>(n), goodCount, 1, &asciiKey, 0,
                                nullptr, SORT_TIE_INPUT_ORDER, 32),
              SORT_OK);
    ASSERT_EQ(QuickSortFastKeys(other.data(), static_cast<int32_t>(n), goodCount, 1, &ebcdicKey, 0,
                                nullptr, SORT_TIE_INPUT_ORDER, 32),
              SORT_OK);
    EXPECT_EQ(other, ebcdic(ascii)) << n;
  }
  // A known field: " -12.5" in EBCDIC is below "   -12" and equals "-12.50".
  const Field a = Hex("40 60 F1 F2 4B F5"), b = Hex("40 40 40 60 F1 F2"),
              c = Hex("60 F1 F2 4B F5 F0");
  EXPECT_LT(CompareKeyValues(SORT_KEY_DECIMAL_EBCDIC, a.data(), b.data(), 6), 0);
  EXPECT_EQ(CompareKeyValues(SORT_KEY_DECIMAL_EBCDIC, a.data(), c.data(), 6), 0);
}

}  // namespace
}  // namespace fixrec::test

namespace fixrec::test {
namespace {

using fixrec::sort::ReadDecimalInteger;
using fixrec::sort::ReadDecimalValue;

// A 128-bit integer holds magnitudes up to about 1.7 * 10^38, so 31 digits with a sign fit. The
// __extension__ keyword keeps GCC and Clang from complaining about the non-standard type in
// pedantic builds.
__extension__ typedef __int128 Integer;

// Integer from decimal text, for values past 64 bits.
Integer IntegerOf(const std::string& text) {
  // Expects an optional minus followed by digits only, with no check of its own. The empty text of
  // the bad cases never gets here, because the value is compared only for good fields.
  Integer value = 0;
  for (char c : text.substr(text[0] == '-' ? 1 : 0)) value = value * 10 + (c - '0');
  return text[0] == '-' ? -value : value;
}

TEST(KeyTypes, DecimalIntegerReadsEachSignAndRefusesBadBytes) {
  struct Case {
    const char* name;
    int32_t type;
    Field field;
    bool good;
    // Kept as text because the longest values have 31 digits, more than any standard integer
    // literal can hold. It is empty for bad fields.
    std::string value;
  };
  const std::string nines(31, '9');
  const Case cases[] = {
      {"packed C", SORT_KEY_PACKED, Hex("12 3C"), true, "123"},
      {"packed D", SORT_KEY_PACKED, Hex("12 3D"), true, "-123"},
      {"packed B is negative", SORT_KEY_PACKED, Hex("00 5B"), true, "-5"},
      {"packed F is positive", SORT_KEY_PACKED, Hex("00 5F"), true, "5"},
      {"packed negative zero", SORT_KEY_PACKED, Hex("00 0D"), true, "0"},
      {"packed one byte", SORT_KEY_PACKED, Hex("7C"), true, "7"},
      {"packed digit A inside", SORT_KEY_PACKED, Hex("1A 2C"), false, ""},
      {"packed digit sign", SORT_KEY_PACKED, Hex("12 34"), false, ""},
      {"packed sign inside", SORT_KEY_PACKED, Hex("1C 2C"), false, ""},
      {"packed 10 bytes, 19 digits", SORT_KEY_PACKED, Hex("99 99 99 99 99 99 99 99 99 9D"), true,
       "-9999999999999999999"},
      {"packed 11 bytes, 21 digits", SORT_KEY_PACKED, Hex("12 34 56 78 90 12 34 56 78 90 1C"), true,
       "123456789012345678901"},
      {"packed 16 bytes, 31 nines", SORT_KEY_PACKED,
       Hex("99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 9D"), true, "-" + nines},
      {"zoned ASCII", SORT_KEY_ZONED, Text("0042"), true, "42"},
      {"zoned ASCII negative", SORT_KEY_ZONED, Zoned("004", 0x72), true, "-42"},
      {"zoned EBCDIC C", SORT_KEY_ZONED, Hex("F4 C2"), true, "42"},
      {"zoned EBCDIC D", SORT_KEY_ZONED, Hex("F4 D2"), true, "-42"},
      {"zoned overpunch J", SORT_KEY_ZONED, Zoned("12", 'J'), true, "-121"},
      {"zoned overpunch {", SORT_KEY_ZONED, Zoned("12", '{'), true, "120"},
      {"zoned blank inside", SORT_KEY_ZONED, Text("1 2"), false, ""},
      {"zoned letter last", SORT_KEY_ZONED, Text("12Z"), false, ""},
      {"zoned 20 digits", SORT_KEY_ZONED, Text("12345678901234567890"), true,
       "12345678901234567890"},
      {"zoned 31 nines, negative", SORT_KEY_ZONED, Zoned(std::string(30, '9'), 'R'), true,
       "-" + nines},
      {"packed of 17 bytes, longer than any", SORT_KEY_PACKED, Hex(std::string(32, '0') + "0C"),
       false, ""},
      {"zoned of 32 digits, longer than any", SORT_KEY_ZONED, Field(32, '1'), false, ""},
  };
  for (const Case& c : cases) {
    // None of the cases has 99 as its value, so finding it afterwards means the reader stored
    // nothing, and any other number in a bad case means it wrote before it had checked the whole
    // field.
    Integer value = 99;
    const bool good = ReadDecimalInteger(c.type, c.field.data(), c.field.size(), value);
    EXPECT_EQ(good, c.good) << c.name;
    const size_t longest =
        c.type == SORT_KEY_PACKED ? SORT_MAX_PACKED_LENGTH : SORT_MAX_ZONED_LENGTH;
    // ReadDecimalInteger refuses fields over the longest length by itself, as the 17-byte packed
    // and 32-byte zoned cases show. IsGoodField is asked only about lengths that a key of the type
    // may have.
    if (c.field.size() <= longest) {
      EXPECT_EQ(good, IsGoodField(c.type, c.field.data(), c.field.size())) << c.name;
    }
    if (c.good) {
      EXPECT_TRUE(value == IntegerOf(c.value)) << c.name;
    } else {
      EXPECT_TRUE(value == 99) << c.name << ": a bad field leaves the value as it was";
    }
  }
}

// Random fields of every length, most of them good, against the digits-and-exponent
// reader of the same rules.
TEST(KeyTypes, DecimalIntegerAgreesWithTheDigitReaderOnRandomFields) {
  std::mt19937_64 random(35);
  for (int32_t type : {SORT_KEY_PACKED, SORT_KEY_ZONED}) {
    const size_t longest = type == SORT_KEY_PACKED ? SORT_MAX_PACKED_LENGTH : SORT_MAX_ZONED_LENGTH;
    for (size_t n = 1; n <= longest; ++n) {
      for (int round = 0; round < 300; ++round) {
        Field field(n);
        for (size_t i = 0; i < n; ++i) {
          const unsigned digits = static_cast<unsigned>(random() % 100);
          // Two digits fill a packed byte, so 47 becomes 0x47. A zoned byte takes the last digit
          // under zone 3 or zone F, chosen for each byte separately, so one field may mix the two.
          field[i] = type == SORT_KEY_PACKED
                         ? static_cast<uint8_t>((digits / 10) << 4 | digits % 10)
                         : static_cast<uint8_t>((random() % 2 != 0 ? 0x30 : 0xF0) | digits % 10);
        }
        const uint8_t signs[] = {0xC, 0xD, 0xF, 0xB, 0xA, 0xE};
        if (type == SORT_KEY_PACKED) {
          // Only the low half of the last byte is replaced, which keeps its digit. The list holds
          // all six half-bytes above 9, so no choice of sign makes the field bad.
          field[n - 1] = static_cast<uint8_t>((field[n - 1] & 0xF0) | signs[random() % 6]);
        } else if (random() % 3 == 0) {
          // The first ten characters are the digits 0 to 9 with a plus sign, the next ten the same
          // digits with a minus: index 12 picks 'K', a last digit 2 in a negative number.
          field[n - 1] = static_cast<uint8_t>("{ABCDEFGHI}JKLMNOPQR"[random() % 20]);
        }
        // The random byte may happen to be valid in its place, so whether the field is good is
        // taken from IsGoodField below and not from this draw.
        if (random() % 8 == 0) field[random() % n] = static_cast<uint8_t>(random());
        const std::string where = "type " + std::to_string(type) + " length " + std::to_string(n) +
                                  " round " + std::to_string(round);
        Integer value = 0;
        const bool good = ReadDecimalInteger(type, field.data(), n, value);
        ASSERT_EQ(good, IsGoodField(type, field.data(), n)) << where;
        if (!good) continue;
        uint8_t digits[64];
        bool negative = false;
        int exponent = 0;
        const size_t count = ReadDecimalValue(type, field.data(), n, negative, exponent, digits);
        Integer expected = 0;
        // The exponent is the number of digits before the decimal point, and places beyond count
        // are zeros that the reader does not list. Digits 1 and 2 with count 2 and exponent 4
        // build 1, 12, 120, 1200. A zero field with exponent 0 skips the loop and stays 0.
        for (int i = 0; i < exponent; ++i) {
          expected = expected * 10 + (static_cast<size_t>(i) < count ? digits[i] : 0);
        }
        if (negative) expected = -expected;
        ASSERT_TRUE(value == expected) << where;
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::test
