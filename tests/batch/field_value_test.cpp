// Reading and writing numeric fields: what each format accepts, its value, and the
// bytes a sum is written back as.
#include "batch/field_value.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>

#include "filesort/key_text.h"

namespace fixrec::batch {
namespace {

// Feeds raw field bytes to the readers and writers of numbers and compares values, bytes or
// refusals with those spelled out in tables. Small integers go through ReadInteger, while
// ReadNumber fills a FieldNumber that CompareNumbers can set against one from another format,
// which is how decimal text and very long binary fields are checked. WriteInteger, AddBinary and
// WriteFloat report by their result whether a value fits the field. The remaining tests cover the
// facts about a format: its names, its permitted lengths and the sort key type that orders it.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

struct ReadCase {
  FieldFormat format;
  std::string bytes;
  bool valid;
  long long value;  // when valid
  const char* why;
};

TEST(FieldValueTest, ReadsIntegersOfEveryFormat) {
  // Two signs traced: X'123D' has the digits 1, 2, 3 and the sign nibble D, so it is -123. In the
  // zoned text 12J the last byte carries both a digit and the sign: J stands for 1 and minus,
  // which gives -121.
  const ReadCase cases[] = {
      {FieldFormat::Packed, Bytes({0x12, 0x3C}), true, 123, "positive sign C"},
      {FieldFormat::Packed, Bytes({0x12, 0x3D}), true, -123, "negative sign D"},
      {FieldFormat::Packed, Bytes({0x12, 0x3B}), true, -123, "negative sign B"},
      {FieldFormat::Packed, Bytes({0x12, 0x3F}), true, 123, "unsigned F"},
      {FieldFormat::Packed, Bytes({0x12, 0x3A}), true, 123, "positive A"},
      {FieldFormat::Packed, Bytes({0x1A, 0x3C}), false, 0, "digit nibble above 9"},
      {FieldFormat::Packed, Bytes({0x12, 0x39}), false, 0, "last nibble a digit, not a sign"},
      {FieldFormat::Zoned, "123", true, 123, "ASCII digits"},
      {FieldFormat::Zoned, Bytes({0xF1, 0xF2, 0xD3}), true, -123, "EBCDIC with D zone"},
      {FieldFormat::Zoned, Bytes({'1', '2', 0x73}), true, -123, "ASCII negative 0x7n"},
      {FieldFormat::Zoned, "12}", true, -120, "} is negative zero digit"},
      {FieldFormat::Zoned, "12J", true, -121, "J is negative 1"},
      {FieldFormat::Zoned, "12{", true, 120, "{ is positive 0"},
      {FieldFormat::Zoned, "12I", true, 129, "I is positive 9"},
      {FieldFormat::Zoned, Bytes({'1', 0x72, '3'}), false, 0, "a sign only in the last byte"},
      {FieldFormat::Zoned, "1 3", false, 0, "a blank is no digit"},
      {FieldFormat::UnsignedBe, Bytes({0x01, 0x00}), true, 256, "big-endian"},
      {FieldFormat::SignedBe, Bytes({0xFF, 0xFE}), true, -2, "big-endian two's complement"},
      {FieldFormat::UnsignedLe, Bytes({0x01, 0x00}), true, 1, "little-endian"},
      {FieldFormat::SignedLe, Bytes({0xFE, 0xFF, 0xFF}), true, -2, "3-byte little-endian"},
  };
  for (const ReadCase& c : cases) {
    const auto value =
        ReadInteger(c.format, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    // Fatal on a mismatch, so the dereference below happens only when there is a value.
    ASSERT_EQ(value.has_value(), c.valid) << c.why;
    if (c.valid) {
      EXPECT_EQ(static_cast<long long>(*value), c.value) << c.why;
    }
  }
}

struct TextCase {
  std::string text;
  bool valid;
  // Null exactly in the rows that are not valid.
  const char* comparedWith;  // a text of equal value
  const char* why;
};

TEST(FieldValueTest, ReadsDecimalTextByValue) {
  const TextCase cases[] = {
      {"  12  ", true, "12", "blanks around"},
      {" -12.50", true, "-12.5", "trailing fraction zeros"},
      {"12.5-", true, "-12.5", "sign after the digits"},
      {"+007", true, "7", "leading zeros and plus"},
      {"     ", true, "0", "all blank is zero"},
      {"-0", true, "0", "negative zero is zero"},
      {"1 2", false, nullptr, "blank inside"},
      {"- 12", false, nullptr, "sign not touching the digits"},
      {"1.2.3", false, nullptr, "two points"},
      {"-", false, nullptr, "a sign alone"},
      {"12a", false, nullptr, "a letter"},
  };
  for (const TextCase& c : cases) {
    FieldNumber number;
    const bool valid =
        ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(c.text.data()),
                   c.text.size(), number);
    ASSERT_EQ(valid, c.valid) << c.why;
    // Has to come before the next line, because a std::string cannot be made from the null
    // comparedWith of a refused text.
    if (!valid) continue;
    const std::string other = c.comparedWith;
    FieldNumber expected;
    ASSERT_TRUE(ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(other.data()),
                           other.size(), expected));
    // Equality is by value, not by spelling: 12.5- equals -12.5, and an all-blank field equals 0.
    EXPECT_EQ(CompareNumbers(number, expected), 0) << c.why;
  }
}

TEST(FieldValueTest, ComparesAcrossFormatsByValue) {
  FieldNumber half;
  const std::string text = "0.5";
  ASSERT_TRUE(ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(text.data()),
                         text.size(), half));
  // Together with the next line this puts 0.5 strictly between 0 and 1; a comparison that dropped
  // the fraction would find it equal to 0.
  EXPECT_LT(CompareNumbers(FieldNumber::FromInteger(0), half), 0);
  EXPECT_GT(CompareNumbers(FieldNumber::FromInteger(1), half), 0);
  EXPECT_LT(CompareNumbers(FieldNumber::FromInteger(-3), FieldNumber::FromInteger(2)), 0);
  // For two negative numbers the larger magnitude is the smaller value, which a comparison of
  // magnitudes alone would get wrong.
  EXPECT_GT(CompareNumbers(FieldNumber::FromInteger(-3), FieldNumber::FromInteger(-4)), 0);
}

struct WriteCase {
  FieldFormat format;
  size_t length;
  long long value;
  bool fits;
  std::string bytes;  // when it fits
  const char* why;
};

TEST(FieldValueTest, WritesSumsInTheFieldsOwnFormat) {
  // Capacity traced: a packed field of n bytes holds 2n - 1 digits, because the last nibble is the
  // sign, so two bytes take 999 but not 1000. A zoned field holds one digit per byte, and a
  // negative value changes the last one: the 2 of -42 becomes 0x72.
  const WriteCase cases[] = {
      {FieldFormat::Packed, 2, 123, true, Bytes({0x12, 0x3C}), "packed positive"},
      {FieldFormat::Packed, 2, -5, true, Bytes({0x00, 0x5D}), "packed negative"},
      {FieldFormat::Packed, 2, 999, true, Bytes({0x99, 0x9C}), "the largest of 3 digits"},
      {FieldFormat::Packed, 2, 1000, false, "", "four digits in a 2-byte field"},
      {FieldFormat::Zoned, 3, 42, true, "042", "zoned positive, ASCII digits"},
      {FieldFormat::Zoned, 3, -42, true, Bytes({'0', '4', 0x72}), "zoned negative 0x7n"},
      {FieldFormat::Zoned, 2, 100, false, "", "three digits in two bytes"},
      {FieldFormat::UnsignedBe, 1, 255, true, Bytes({0xFF}), "unsigned byte"},
      {FieldFormat::UnsignedBe, 1, 256, false, "", "past an unsigned byte"},
      {FieldFormat::UnsignedBe, 2, -1, false, "", "negative in unsigned"},
      {FieldFormat::SignedBe, 2, -2, true, Bytes({0xFF, 0xFE}), "signed big-endian"},
      {FieldFormat::SignedBe, 1, 128, false, "", "past a signed byte"},
      {FieldFormat::SignedLe, 2, -2, true, Bytes({0xFE, 0xFF}), "signed little-endian"},
  };
  for (const WriteCase& c : cases) {
    // Filled with a byte that none of the expected results contains, so that an untouched field
    // can be recognised.
    std::string out(c.length, 'x');
    const bool fits =
        WriteInteger(c.format, c.value, reinterpret_cast<uint8_t*>(out.data()), c.length);
    ASSERT_EQ(fits, c.fits) << c.why;
    // A refused value must leave the field as it was, all x; a partly written field would fail
    // here.
    EXPECT_EQ(out, c.fits ? c.bytes : std::string(c.length, 'x')) << c.why;
  }
}

// Lengths as the key types take them: binary integers any length, float 2, 4 or 8 bytes,
// packed 1 to 16, zoned 1 to 31, decimal text 1 to 64.
TEST(FieldValueTest, TakesTheLengthsOfTheKeyTypes) {
  const struct {
    FieldFormat format;
    size_t length;
    bool fits;
  } cases[] = {
      {FieldFormat::UnsignedBe, 40, true},  {FieldFormat::SignedLe, 17, true},
      {FieldFormat::Float, 2, true},        {FieldFormat::FloatBe, 3, false},
      {FieldFormat::Packed, 16, true},      {FieldFormat::Packed, 17, false},
      {FieldFormat::Zoned, 31, true},       {FieldFormat::Zoned, 32, false},
      {FieldFormat::DecimalText, 64, true}, {FieldFormat::DecimalText, 65, false},
  };
  for (const auto& c : cases) {
    // CheckValueLength answers with an empty text if the length fits, and otherwise with the
    // message to show.
    EXPECT_EQ(CheckValueLength(c.format, c.length).empty(), c.fits)
        << FieldFormatName(c.format) << " " << c.length;
  }
  EXPECT_EQ(CheckValueLength(FieldFormat::Packed, 17), "a PD field is 1 to 16 bytes long, not 17");
}

// For fields the caller expects to be readable. A refusal is recorded as a failure but does not
// end the test, since a function that returns a value cannot use the fatal form of the check.
FieldNumber Read(FieldFormat format, const std::string& bytes) {
  FieldNumber number;
  EXPECT_TRUE(
      ReadNumber(format, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), number));
  return number;
}

// Values past 128 bits compare exactly, across formats.
TEST(FieldValueTest, ComparesLongFieldsExactly) {
  // The first of 20 big-endian bytes has the weight 2^(8*19) = 2^152, and the last adds the 1.
  std::string big(20, '\0');  // 2^152 + 1, big-endian
  big[0] = 0x01;
  big[19] = 0x01;
  std::string bigger = big;
  bigger[19] = 0x02;
  // Negation traced from the big-endian bytes 01 00 ... 00 01: inverted they are FE FF ... FF FE,
  // and adding one gives FE FF ... FF FF. In little-endian order the FE therefore stands last, at
  // index 19.
  std::string minusBig(20, '\xFF');  // -(2^152 + 1) as 20-byte two's complement, little-endian
  minusBig[0] = '\xFF';
  minusBig[19] = '\xFE';
  // 2^152 + 1 = 5708990770823839524233143877797980545530986497
  const std::string text = "   5708990770823839524233143877797980545530986497.000";
  const FieldNumber a = Read(FieldFormat::UnsignedBe, big);
  EXPECT_LT(CompareNumbers(a, Read(FieldFormat::UnsignedBe, bigger)), 0);
  EXPECT_EQ(CompareNumbers(a, Read(FieldFormat::DecimalText, text)), 0);
  // The right side is 2^127 - 1, the largest Int128, so a value cut down to 128 bits could not be
  // greater.
  EXPECT_GT(CompareNumbers(a, FieldNumber::FromInteger(~(Int128(1) << 127))), 0);
  const FieldNumber negative = Read(FieldFormat::SignedLe, minusBig);
  // The right side is -2^127 + 1, next to the smallest Int128; the field lies far below it.
  EXPECT_LT(CompareNumbers(negative, FieldNumber::FromInteger(Int128(1) << 127 | 1)), 0);
  // Copying from index 3 skips the three leading blanks, so that the minus touches the digits;
  // with blanks in between, decimal text is refused.
  EXPECT_EQ(
      CompareNumbers(negative, Read(FieldFormat::DecimalText, std::string(1, '-').append(text, 3))),
      0);
}

// Sums of binary fields of any length carry across every byte; a total past the field is
// refused, never wrapped.
TEST(FieldValueTest, AddsBinaryFieldsOfAnyLength) {
  // Both operands and the sum share one length. The first row carries out of three FF bytes into
  // the fourth from the end. The third is -2 + 1 = -1 in 17 little-endian bytes. The last two rows
  // step over the limits of a signed field, the largest value plus 1 and the smallest plus -1.
  const struct {
    FieldFormat format;
    std::string a, b;
    bool fits;
    std::string sum;
  } cases[] = {
      {FieldFormat::UnsignedBe, std::string(17, '\0') + Bytes({0xFF, 0xFF, 0xFF}),
       std::string(19, '\0') + Bytes({0x01}), true, std::string(16, '\0') + Bytes({1, 0, 0, 0})},
      {FieldFormat::UnsignedBe, std::string(20, '\xFF'), std::string(19, '\0') + Bytes({0x01}),
       false, ""},
      {FieldFormat::SignedLe, Bytes({0xFE}) + std::string(16, '\xFF'),
       Bytes({0x01}) + std::string(16, '\0'), true, std::string(17, '\xFF')},
      {FieldFormat::SignedBe, Bytes({0x7F}) + std::string(16, '\xFF'),
       std::string(16, '\0') + Bytes({0x01}), false, ""},
      {FieldFormat::SignedBe, Bytes({0x80}) + std::string(16, '\0'), std::string(17, '\xFF'), false,
       ""},
  };
  for (const auto& c : cases) {
    std::string sum(c.a.size(), 'x');
    EXPECT_EQ(AddBinary(c.format, reinterpret_cast<const uint8_t*>(c.a.data()),
                        reinterpret_cast<const uint8_t*>(c.b.data()),
                        reinterpret_cast<uint8_t*>(sum.data()), sum.size()),
              c.fits)
        << FieldFormatName(c.format);
    // After a refusal the contents of sum are not checked, so this test promises nothing about
    // them.
    if (c.fits) {
      EXPECT_EQ(sum, c.sum) << FieldFormatName(c.format);
    }
  }
}

// Every key type the program names is a format, in any letter case, beside the dialect's
// own names; an unknown name is none.
TEST(FieldValueTest, EveryKeyTypeNameIsAFormat) {
  for (const filesort::KeyTypeName& entry : filesort::KeyTypeNames) {
    std::string upper = entry.name;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& name : {std::string(entry.name), upper}) {
      const auto format = ParseFieldFormat(name);
      ASSERT_TRUE(format.has_value()) << name;
      // Checks the way through the program's own format: from name to FieldFormat and back to the
      // key type listed beside that name.
      EXPECT_EQ(SortKeyType(*format), entry.type) << name;
    }
  }
  // These names are mixed in case on purpose of coverage, with ac and pd in small letters, and
  // several names may share a type, as CH with AC and CSF with FS.
  const struct {
    const char* name;
    int32_t type;
  } dialect[] = {
      {"CH", SORT_KEY_CHARACTERS}, {"ac", SORT_KEY_CHARACTERS}, {"BI", SORT_KEY_UNSIGNED_BE},
      {"FI", SORT_KEY_SIGNED_BE},  {"pd", SORT_KEY_PACKED},     {"ZD", SORT_KEY_ZONED},
      {"CSF", SORT_KEY_DECIMAL},   {"FS", SORT_KEY_DECIMAL},
  };
  for (const auto& d : dialect) {
    const auto format = ParseFieldFormat(d.name);
    ASSERT_TRUE(format.has_value()) << d.name;
    EXPECT_EQ(SortKeyType(*format), d.type) << d.name;
  }
  EXPECT_EQ(FieldFormatName(FieldFormat::Time), "time");
  EXPECT_EQ(FieldFormatName(FieldFormat::Packed), "PD");
  // A near miss is no match either: times has one letter too many, and flo at has a blank inside.
  for (const char* unknown : {"XX", "", "times", "flo at"}) {
    EXPECT_FALSE(ParseFieldFormat(unknown).has_value()) << unknown;
  }
}

// What each format is: its name in messages, whether it holds a number, whether SUM adds
// it, the library's key type that orders it, and the lengths it takes.
TEST(FieldValueTest, EachFormatSaysWhatItHoldsAndWhetherItAdds) {
  const struct {
    const char* name;
    const char* shown;
    bool numeric;
    bool summable;
    int32_t type;
    // Where a format has a greatest length, this is the first one past it: 17 for PD, 32 for ZD,
    // 65 for FS. For float and time it is a width they do not have.
    size_t badLength;  // 0: every length fits
  } cases[] = {
      {"CH", "CH", false, false, SORT_KEY_CHARACTERS, 0},
      {"AQ", "AQ", false, false, SORT_KEY_CHARACTERS, 0},  // mapped bytes, ordered as CH
      {"BI", "BI", true, true, SORT_KEY_UNSIGNED_BE, 0},
      {"FI", "FI", true, true, SORT_KEY_SIGNED_BE, 0},
      {"PD", "PD", true, true, SORT_KEY_PACKED, 17},
      {"ZD", "ZD", true, true, SORT_KEY_ZONED, 32},
      {"FS", "CSF", true, false, SORT_KEY_DECIMAL, 65},  // CSF and FS are one format
      {"float", "float", true, true, SORT_KEY_FLOAT, 3},
      {"time", "time", true, false, SORT_KEY_TIME, 4},
  };
  for (const auto& c : cases) {
    const auto format = ParseFieldFormat(c.name);
    ASSERT_TRUE(format.has_value()) << c.name;
    EXPECT_EQ(FieldFormatName(*format), c.shown) << c.name;
    EXPECT_EQ(IsNumeric(*format), c.numeric) << c.name;
    // Holding a number is not enough to be summed: FS and time are numeric, yet SUM does not add
    // them.
    EXPECT_EQ(IsSummable(*format), c.summable) << c.name;
    EXPECT_EQ(SortKeyType(*format), c.type) << c.name;
    // Probes with 1000 bytes, far past every limit in the table, so it fits exactly the formats
    // that take any length.
    EXPECT_EQ(CheckValueLength(*format, 1000).empty(), c.badLength == 0) << c.name;
    if (c.badLength != 0) {
      EXPECT_FALSE(CheckValueLength(*format, c.badLength).empty()) << c.name;
    }
    // Characters are no number, whatever their bytes.
    FieldNumber number;
    const uint8_t digits[] = {'1', '2'};
    // The bytes spell 12, which a numeric text format would accept; CH and AQ must refuse them all
    // the same.
    if (!c.numeric) {
      EXPECT_FALSE(ReadNumber(*format, digits, 2, number)) << c.name;
    }
  }
}

// The last decimal digit of a magnitude, on either side of 64 bits.
TEST(FieldValueTest, TakesTheLastDigitOfAnyMagnitude) {
  // Built as 2^64 * 10 + 7, so the last digit is 7 and what remains is 2^64, which does not fit in
  // 64 bits either. Division limited to the low half would lose it.
  const UInt128 big = (UInt128{1} << 64) * 10 + 7;  // past 64 bits
  const struct {
    UInt128 magnitude;
    unsigned digit;
    UInt128 rest;
  } cases[] = {
      {0, 0, 0},
      {9, 9, 0},
      {1234, 4, 123},
      {UINT64_MAX, 5, UINT64_MAX / 10},
      {big, 7, UInt128{1} << 64},
  };
  for (const auto& c : cases) {
    // A copy is needed because TakeLastDigit returns the digit and also changes its argument to
    // the rest: 1234 gives 4 and leaves 123.
    UInt128 magnitude = c.magnitude;
    EXPECT_EQ(TakeLastDigit(magnitude), c.digit);
    EXPECT_TRUE(magnitude == c.rest);
  }
}

// A NaN total is written as the positive quiet NaN of each width.
TEST(FieldValueTest, WritesANaNAsThePositiveQuietOne) {
  // The sign is set so that the test can see it dropped: the expected first bytes are 7E and 7F,
  // with the top bit clear.
  const double negativeNaN = -std::numeric_limits<double>::quiet_NaN();
  const struct {
    size_t length;
    std::string bits;  // big-endian
  } cases[] = {
      {2, Bytes({0x7E, 0x00})},
      {4, Bytes({0x7F, 0xC0, 0x00, 0x00})},
      {8, Bytes({0x7F, 0xF8, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    uint8_t out[8] = {};
    // Writes into the first length bytes of an eight-byte buffer, which is big enough for the
    // widest case; only those bytes are compared.
    ASSERT_TRUE(WriteFloat(FieldFormat::FloatBe, negativeNaN, out, c.length)) << c.length;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), c.length), c.bits) << c.length;
  }
  // Past the largest float, by half an ulp: an overflow, not an infinity.
  uint8_t out[4];
  EXPECT_FALSE(WriteFloat(FieldFormat::Float, 0x1.ffffffp127, out, 4));
  // This is the next double below the halfway point, so it rounds down to the largest float and
  // fits.
  EXPECT_TRUE(WriteFloat(FieldFormat::Float, 0x1.fffffefffffffp127, out, 4));
}

TEST(FieldValueTest, ReadsAndWritesHalfPrecisionFloats) {
  // The largest half is 65504 and the steps there are 32 wide, so 65519 still rounds down to it,
  // while 65520 is the halfway point and counts as an overflow. An infinity given as input is
  // different: it is written as such. Near 1 the step is 1/1024, so 1 + 1/2048 lies exactly
  // between two values.
  const struct {
    double value;
    bool fits;
    uint16_t bits;
  } cases[] = {
      {1.5, true, 0x3E00},
      {-2.0, true, 0xC000},
      {65504.0, true, 0x7BFF},
      {65519.0, true, 0x7BFF},
      {65520.0, false, 0},
      {0.0, true, 0x0000},
      {5.960464477539063e-08, true, 0x0001},  // the smallest subnormal
      {1.0 + 1.0 / 2048, true, 0x3C00},       // a tie goes to the even significand
      {std::numeric_limits<double>::infinity(), true, 0x7C00},  // a carried infinity
      {-std::numeric_limits<double>::infinity(), true, 0xFC00},
  };
  for (const auto& c : cases) {
    uint8_t out[2] = {0xAA, 0xAA};
    ASSERT_EQ(WriteFloat(FieldFormat::FloatBe, c.value, out, 2), c.fits) << c.value;
    // A refused value has neither bits to compare nor anything to read back.
    if (!c.fits) continue;
    // Joins the two bytes with the first as the high one, as FloatBe stores them.
    EXPECT_EQ(out[0] << 8 | out[1], c.bits) << c.value;
    // Reading back gives what was stored, not what was asked for, so the two rounded cases expect
    // 65504 and 1; the others return unchanged.
    EXPECT_EQ(ReadFloat(FieldFormat::FloatBe, out, 2), c.value == 65519.0            ? 65504.0
                                                       : c.value == 1.0 + 1.0 / 2048 ? 1.0
                                                                                     : c.value);
  }
}

}  // namespace
}  // namespace fixrec::batch
