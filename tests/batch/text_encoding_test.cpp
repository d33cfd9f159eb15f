// The records' character sets: known bytes of each code page, the characters every EBCDIC
// page shares, the names --charset takes, and the ETOA/ATOE tables.
#include "batch/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec::batch {
namespace {

const std::vector<int> AllPages = {37,   273,  277,  278,  280,  284,  285,  290,
                                   297,  500,  871,  875,  1027, 1047, 1140, 1141,
                                   1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149};

const TextEncoding& Page(int number) {
  const TextEncoding* page = TextEncoding::Named(std::to_string(number));
  EXPECT_NE(page, nullptr) << number;
  return page != nullptr ? *page : TextEncoding::Ascii();
}

std::string Encode(const TextEncoding& text, const std::string& utf8) {
  std::string bytes;
  std::string problem;
  EXPECT_TRUE(text.EncodeText(utf8, bytes, problem)) << utf8 << ": " << problem;
  return bytes;
}

TEST(TextEncodingTest, KnownCharactersOfEachPage) {
  struct Case {
    int page;
    const char* text;  // UTF-8
    std::string bytes;
  };
  // From the code pages' published charts: the characters each national page moves.
  const Case cases[] = {
      {37, "[]!|\xC2\xA2\xC2\xAC", "\xBA\xBB\x5A\x4F\x4A\x5F"},  // [ ] ! | cent not
      {500, "[]!", "\x4A\x5A\x4F"},
      {1047, "[]^\xC2\xAC", "\xAD\xBD\x5F\xB0"},
      {273, "\xC2\xA7@\xC3\x84\xC3\x9C\xC3\x96\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
       "\x7C\xB5\x4A\x5A\xE0\xC0\x6A\xD0\xA1"},  // section @ A: U: O: a: o: u: sz
      {277, "\xC3\x86\xC3\x98\xC3\x85\xC3\xA6\xC3\xB8\xC3\xA5", "\x7B\x7C\x5B\xC0\x6A\xD0"},
      {278, "\xC3\x84\xC3\x96\xC3\x85\xC3\xA4\xC3\xB6\xC3\xA5", "\x7B\x7C\x5B\xC0\x6A\xD0"},
      {284, "\xC3\x91\xC3\xB1[]", "\x7B\x6A\x4A\x5A"},  // N~ n~ [ ]
      {285, "\xC2\xA3$", "\x5B\x4A"},                   // pound dollar
      {297, "\xC3\xA0\xC3\xA9\xC3\xA8\xC3\xA7\xC2\xA3\xC3\xB9", "\x7C\xC0\xD0\xE0\x7B\x6A"},
      {875, "\xCE\x91\xCE\x92\xCE\xA9", "\x41\x42\x67"},  // Alpha Beta Omega
      {290,
       "\xEF\xBD\xB1"
       "A0",
       "\x81\xC1\xF0"},  // half-width katakana a
      {1027, "aA0", "\x81\xC1\xF0"},
      // The euro sign of the 114x pages: where their base page had the currency sign.
      {1140, "\xE2\x82\xAC", "\x9F"},
      {1141, "\xE2\x82\xAC", "\x9F"},
      {1142, "\xE2\x82\xAC", "\x5A"},
      {1143, "\xE2\x82\xAC", "\x5A"},
      {1144, "\xE2\x82\xAC", "\x9F"},
      {1145, "\xE2\x82\xAC", "\x9F"},
      {1146, "\xE2\x82\xAC", "\x9F"},
      {1147, "\xE2\x82\xAC", "\x9F"},
      {1148, "\xE2\x82\xAC", "\x9F"},
      {1149, "\xE2\x82\xAC", "\x9F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(Page(c.page), c.text), c.bytes) << "code page " << c.page;
  }
}

TEST(TextEncodingTest, EveryPageSharesTheInvariantCharacters) {
  // Upper-case letters, digits, blank and the signs of numeric text stand at the same
  // bytes in every EBCDIC page, so that numbers and names read alike in all of them.
  const std::string text = "AIJRSZ09 .+-";
  const std::string bytes = "\xC1\xC9\xD1\xD9\xE2\xE9\xF0\xF9\x40\x4B\x4E\x60";
  for (const int number : AllPages) {
    const TextEncoding& page = Page(number);
    EXPECT_EQ(Encode(page, text), bytes) << number;
    EXPECT_EQ(page.blank(), 0x40);
    EXPECT_EQ(page.Digit(7), 0xF7);
    EXPECT_EQ(page.minus(), 0x60);
    EXPECT_EQ(page.point(), 0x4B);
    EXPECT_EQ(page.plus(), 0x4E);
  }
}

TEST(TextEncodingTest, AsciiKeepsTheBytesAsWritten) {
  const TextEncoding& ascii = TextEncoding::Ascii();
  EXPECT_FALSE(ascii.ebcdic());
  EXPECT_EQ(ascii.blank(), ' ');
  EXPECT_EQ(Encode(ascii, "NY \xC3\xA9\xFF"), "NY \xC3\xA9\xFF");  // no UTF-8 check either
}

TEST(TextEncodingTest, NamesTheCharsetTakes) {
  struct Case {
    const char* name;
    int page;  // -1: no such charset
  };
  const Case cases[] = {
      {"ascii", 0},     {"ASCII", 0},     {"ebcdic", 37}, {"037", 37},    {"37", 37},
      {"cp1047", 1047}, {"IBM-273", 273}, {"1149", 1149}, {"1027", 1027}, {"utf-8", -1},
      {"", -1},         {"1150", -1},     {"cp", -1},     {"37x", -1},    {"ebcdic037", -1},
  };
  for (const Case& c : cases) {
    const TextEncoding* text = TextEncoding::Named(c.name);
    if (c.page < 0) {
      EXPECT_EQ(text, nullptr) << c.name;
    } else {
      ASSERT_NE(text, nullptr) << c.name;
      EXPECT_EQ(text->codePage(), c.page) << c.name;
    }
  }
  EXPECT_EQ(Page(37).Describe(), "EBCDIC code page 037");
}

TEST(TextEncodingTest, CharactersAPageLacksAreRefusedByName) {
  struct Case {
    int page;
    const char* text;
    const char* named;  // in the problem
  };
  const Case cases[] = {
      {37, "\xE2\x82\xAC", "U+20AC"},    // the euro sign came with 1140
      {875, "\xC3\x84", "U+00C4"},       // no A-umlaut in Greek
      {37, "a\xC3", "no UTF-8"},         // a cut sequence
      {37, "\xC0\x80", "no UTF-8"},      // an overlong zero
      {37, "\xED\xA0\x80", "no UTF-8"},  // a surrogate
      {290, "\xEF\xBF\xBF", "U+FFFF"},   // not the bytes the page leaves without a character
  };
  for (const Case& c : cases) {
    std::string bytes;
    std::string problem;
    EXPECT_FALSE(Page(c.page).EncodeText(c.text, bytes, problem)) << c.text;
    EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
  }
}

TEST(TextEncodingTest, EtoaAndAtoeGoBothWaysOnLatinPages) {
  // Pages of the Latin 1 characters hold every ISO 8859-1 byte once: the round trip keeps
  // every byte. Greek and Japanese pages lack some, which become the substitute.
  for (const int number : {37, 273, 500, 1047}) {
    const TextEncoding& page = Page(number);
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(page.AsciiToEbcdic()[page.EbcdicToAscii()[b]], b) << number << " " << b;
    }
    EXPECT_EQ(page.EbcdicToAscii()[0xC1], 'A');
    EXPECT_EQ(page.AsciiToEbcdic()[' '], 0x40);
  }
  EXPECT_EQ(Page(875).AsciiToEbcdic()[0xC4], 0x3F);  // A-umlaut: the EBCDIC substitute
  EXPECT_EQ(Page(290).EbcdicToAscii()[0x81], 0x1A);  // katakana: the ASCII substitute
  // Under ASCII the tables are those of code page 037.
  EXPECT_EQ(TextEncoding::Ascii().EbcdicToAscii()[0xBA], '[');
  EXPECT_EQ(TextEncoding::Ascii().AsciiToEbcdic()['['], 0xBA);
}

TEST(TextEncodingTest, NewZonedNumbersTakeTheCharsetsDigits) {
  uint8_t field[3];
  ASSERT_TRUE(sort::WriteZoned(Page(1047).NewZonedForm(), true, 42, field, 3));
  EXPECT_EQ(std::string(field, field + 3), "\xF0\xF4\xD2");
  ASSERT_TRUE(sort::WriteZoned(Page(1047).NewZonedForm(), false, 42, field, 3));
  EXPECT_EQ(std::string(field, field + 3), "\xF0\xF4\xF2");
  ASSERT_TRUE(sort::WriteZoned(TextEncoding::Ascii().NewZonedForm(), true, 42, field, 3));
  EXPECT_EQ(std::string(field, field + 3), "04r");
}

}  // namespace
}  // namespace fixrec::batch
