// The text form of keys and tie orders: what is accepted, and the reason for what is not.
#include "filesort/key_text.h"

#include <gtest/gtest.h>

namespace fixrec::filesort {
namespace {

struct GoodKey {
  const char* text;
  SortKey key;
};

TEST(KeyText, ReadsPositionLengthTypeAndDirection) {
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

struct BadKey {
  const char* text;
  const char* reason;
};

TEST(KeyText, RefusesMalformedKeysWithTheReason) {
  const BadKey cases[] = {
      {"", "expected POSITION,LENGTH,TYPE[,DIRECTION]"},
      {"0,10", "expected POSITION,LENGTH,TYPE[,DIRECTION]"},
      {"0,10,char,asc,x", "expected POSITION,LENGTH,TYPE[,DIRECTION]"},
      {"-1,4,char", "the position '-1' is not a number from 0"},
      {"+1,4,char", "the position '+1' is not a number from 0"},
      {"x,4,char", "the position 'x' is not a number from 0"},
      {"0,0,char", "the length '0' is not a number from 1"},
      {"0,99999999999,char", "the length '99999999999' is not a number from 1"},
      {"0, 4,char", "the length ' 4' is not a number from 1"},
      {"0,4,float", "the type 'float' is not char, uint or int"},
      {"0,4,CHAR", "the type 'CHAR' is not char, uint or int"},
      {"0,4,char,up", "the direction 'up' is not asc or desc"},
  };
  for (const BadKey& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseKeyText(c.text, error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

TEST(KeyText, KeysMustLieInsideTheRecord) {
  EXPECT_EQ(CheckKeys({{0, 10, SORT_KEY_CHARACTERS, 0}}, 10), "");
  EXPECT_EQ(CheckKeys({{6, 4, SORT_KEY_UNSIGNED, 0}, {9, 1, SORT_KEY_SIGNED, 1}}, 10), "");
  EXPECT_EQ(CheckKeys({{8, 4, SORT_KEY_CHARACTERS, 0}}, 10),
            "key '8,4,char,asc' ends at byte 12, outside the record of 10 bytes");
  EXPECT_EQ(CheckKeys({}, 10), "at least one --key is needed");
  EXPECT_EQ(CheckKeys(std::vector<SortKey>(1001, {0, 1, SORT_KEY_CHARACTERS, 0}), 10),
            "at most 1000 keys are allowed, not 1001");
  EXPECT_EQ(CheckKeys(std::vector<SortKey>(1000, {0, 1, SORT_KEY_CHARACTERS, 0}), 10), "");
}

TEST(KeyText, TieOrders) {
  EXPECT_EQ(ParseTieOrder("input"), SORT_TIE_INPUT_ORDER);
  EXPECT_EQ(ParseTieOrder("reverse"), SORT_TIE_REVERSE_ORDER);
  EXPECT_EQ(ParseTieOrder("speed"), SORT_TIE_SPEED);
  EXPECT_FALSE(ParseTieOrder("stable"));
  EXPECT_FALSE(ParseTieOrder(""));
}

}  // namespace
}  // namespace fixrec::filesort
