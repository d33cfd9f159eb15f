// The text form of keys and tie orders: what is accepted, and the reason for what is not.
#include "filesort/key_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fixrec::filesort {
namespace {

// Checks that key texts turn into SortKey values and back, and that unusable ones are refused with
// a reason. ParseKeyText returns a key or leaves the reason in its error argument, and
// FormatKeyText writes the key in full, which lets the tests compare round trips. CheckKeys then
// judges a whole key list against a record length, where an empty string means it is accepted. Tie
// orders are read separately by ParseTieOrder.
struct GoodKey {
  const char* text;
  SortKey key;
};

TEST(KeyText, ReadsPositionLengthTypeAndDirection) {
  // The first row leaves out the direction and must come out ascending.
  const GoodKey cases[] = {
      {"0,10,char", {0, 10, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
      {"4,2,int,desc", {4, 2, SORT_KEY_SIGNED, SORT_DESCENDING}},
      {"12,23,uint,asc", {12, 23, SORT_KEY_UNSIGNED, SORT_ASCENDING}},
      {"1048575,1,char", {1048575, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
  };
  for (const GoodKey& c : cases) {
    std::string error;
    const auto key = ParseKeyText(c.text, error);
    ASSERT_TRUE(key) << c.text << ": " << error;
    EXPECT_EQ(key->position, c.key.position) << c.text;
    EXPECT_EQ(key->length, c.key.length) << c.text;
    EXPECT_EQ(key->type, c.key.type) << c.text;
    EXPECT_EQ(key->direction, c.key.direction) << c.text;
    EXPECT_EQ(ParseKeyText(FormatKeyText(*key), error)->position, c.key.position);
  }
}

// The shared table of key texts (tests/key_texts.tsv): text, verdict, and the key written
// back in full or the reason.
struct KeyTextRow {
  std::string text, verdict, message;
};

// Splits at the first two tabs and leaves the rest as the message. For "0,4,int", tab, "ok", tab,
// the tabs are at 7 and 10, so the verdict is the 2 characters from 8. A row testing an empty text
// begins with a tab and is therefore kept.
std::vector<KeyTextRow> ReadKeyTexts() {
  std::ifstream file(FIXREC_KEY_TEXTS);
  std::vector<KeyTextRow> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find('\t');
    const size_t second = line.find('\t', first + 1);
    rows.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                    line.substr(second + 1)});
  }
  return rows;
}

TEST(KeyText, TheSharedTableOfKeyTextsAndVerdicts) {
  const std::vector<KeyTextRow> rows = ReadKeyTexts();
  // A file that cannot be opened gives no rows, and the loop below would then pass without
  // checking anything.
  ASSERT_FALSE(rows.empty()) << FIXREC_KEY_TEXTS;
  for (const KeyTextRow& row : rows) {
    std::string error;
    const auto key = ParseKeyText(row.text, error);
    if (row.verdict == "ok") {
      ASSERT_TRUE(key) << row.text << ": " << error;
      EXPECT_EQ(FormatKeyText(*key), row.message) << row.text;
    } else {
      // A misspelt verdict in the table fails here instead of counting as an error row.
      ASSERT_EQ(row.verdict, "error") << row.text;
      EXPECT_FALSE(key) << row.text;
      EXPECT_EQ(error, row.message) << row.text;
    }
  }
}

TEST(KeyText, EveryTypeNameReadsBackAsItsType) {
  for (const KeyTypeName& name : KeyTypeNames) {
    std::string error;
    const std::string text = std::string("0,8,") + name.name + ",desc";
    const auto key = ParseKeyText(text, error);
    ASSERT_TRUE(key) << text << ": " << error;
    EXPECT_EQ(key->type, name.type);
    EXPECT_EQ(FormatKeyText(*key), text);
    // Comparing addresses demands the very same table entry, so two entries sharing a name would
    // fail.
    EXPECT_EQ(FindKeyTypeName(name.name), &name);
  }
  EXPECT_EQ(FindKeyTypeName("uint-le"), nullptr);
}

TEST(KeyText, KeysMustLieInsideTheRecord) {
  EXPECT_EQ(CheckKeys({{0, 10, SORT_KEY_CHARACTERS, 0}}, 10), "");
  // Both keys end exactly at byte 10, which is still inside, and they may overlap: byte 9 belongs
  // to both.
  EXPECT_EQ(CheckKeys({{6, 4, SORT_KEY_UNSIGNED, 0}, {9, 1, SORT_KEY_SIGNED, 1}}, 10), "");
  EXPECT_EQ(CheckKeys({{8, 4, SORT_KEY_CHARACTERS, 0}}, 10),
            "key '8,4,char,asc' ends at byte 12, outside the record of 10 bytes");
  EXPECT_EQ(CheckKeys({}, 10), "at least one --key is needed");
  // The same one-byte key is repeated, so only the number of keys can be refused; 1000 copies pass
  // below.
  EXPECT_EQ(CheckKeys(std::vector<SortKey>(1001, {0, 1, SORT_KEY_CHARACTERS, 0}), 10),
            "at most 1000 keys are allowed, not 1001");
  EXPECT_EQ(CheckKeys(std::vector<SortKey>(1000, {0, 1, SORT_KEY_CHARACTERS, 0}), 10), "");
}

TEST(KeyText, TieOrders) {
  EXPECT_EQ(ParseTieOrder("input"), SORT_TIE_INPUT_ORDER);
  EXPECT_EQ(ParseTieOrder("reverse"), SORT_TIE_REVERSE_ORDER);
  EXPECT_EQ(ParseTieOrder("speed"), SORT_TIE_SPEED);
  // An unknown word and an empty one both give no value, with no fallback to a default order.
  EXPECT_FALSE(ParseTieOrder("stable"));
  EXPECT_FALSE(ParseTieOrder(""));
}

}  // namespace
}  // namespace fixrec::filesort
