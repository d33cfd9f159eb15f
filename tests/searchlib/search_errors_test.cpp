/*
 * Checks how search status codes turn into messages. Most tests call ShowSearchError while a
 * MessageCapture has a recording handler installed, then compare the recorded caption and text
 * with what is expected. The handler is shared state, so a capture puts the previous one back when
 * its scope ends. The last test swaps handlers by hand and reads the default one's output from
 * stderr.
 */
#include <gtest/gtest.h>

#include <string>

#include "search_test_support.h"

namespace {

using fixrec::test::MessageCapture;

struct TextCase {
  int32_t code;
  const char* text;
};

const TextCase Texts[] = {
    {HASH_END_OF_LIST, "リスト構造の最後に到達しました！"},
    {HASH_LIST_FULL, "リスト構造への追加で、確保したメモリを超えました！"},
    {HASH_BUCKET_OUT_OF_RANGE, "ハッシュキーの値が0～65536の範囲にありません！"},
    {HASH_OUT_OF_MEMORY, "メモリ確保に失敗しました！"},
    {HASH_BAD_PARAMETER, "パラメータが不正です！"},
    {HASH_BAD_KEY_LENGTH, "キーの長さが不正です！"},
    {HASH_KEY_OUTSIDE_RECORD, "キーの位置がレコードの長さよりはみ出ている！"},
    {HASH_BAD_RECORD_COUNT, "レコード数が不正です！"},
    {HASH_BAD_RECORD_LENGTH, "レコードの長さが不正です！"},
    {HASH_NULL_TABLE, "テーブルのポインタがNULLです！"},
    {HASH_KEY_LENGTH_MISMATCH, "レコードのキーの長さと検索キーの長さが等しくありません！"},
};

TEST(ShowSearchError, ShowsEachCodesTextWithAnEmptyCaption) {
  for (const TextCase& c : Texts) {
    // A new capture per code clears the recorded messages, so the count of one below belongs to
    // this code alone.
    MessageCapture capture;
    EXPECT_EQ(ShowSearchError(c.code), 1) << c.code;
    ASSERT_EQ(capture.messages().size(), 1u) << c.code;
    EXPECT_EQ(capture.messages()[0].caption, "") << c.code;
    EXPECT_EQ(capture.messages()[0].text, c.text) << c.code;
    EXPECT_STREQ(SearchErrorText(c.code), c.text) << c.code;
  }
}

TEST(ShowSearchError, ShowsAOneLineBannerForZero) {
  MessageCapture capture;
  EXPECT_EQ(ShowSearchError(HASH_OK), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string& banner = capture.messages()[0].text;
  EXPECT_FALSE(banner.empty());
  EXPECT_EQ(banner.find('\n'), std::string::npos);
  EXPECT_EQ(capture.messages()[0].caption, "");
}

TEST(ShowSearchError, ShowsNothingOutsideTheCodes) {
  MessageCapture capture;
  // Such codes show nothing, yet the return value is still 1, so it cannot tell a caller whether a
  // message appeared.
  for (int32_t code : {-12, 1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(ShowSearchError(code), 1) << code;
    EXPECT_EQ(SearchErrorText(code), nullptr) << code;
  }
  EXPECT_TRUE(capture.messages().empty());
}

TEST(ShowSearchError, LeavesTheCodeAlone) {
  MessageCapture capture;
  HashLastError = HASH_LIST_FULL;
  ShowSearchError(HASH_OUT_OF_MEMORY);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
}

void Ignore(const char*, const char*) {}

TEST(SetSearchMessageHandler, ReturnsThePreviousAndNullRestoresTheDefault) {
  const SearchMessageHandler original = SetSearchMessageHandler(&Ignore);
  ASSERT_NE(original, nullptr);
  // Null installs the default and returns what it replaced: first Ignore, then the default itself.
  // The default is thus in place for the stderr check.
  EXPECT_EQ(SetSearchMessageHandler(nullptr), &Ignore);
  EXPECT_EQ(SetSearchMessageHandler(nullptr), original);

  ::testing::internal::CaptureStderr();
  ShowSearchError(HASH_BAD_PARAMETER);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "パラメータが不正です！\n");
}

}  // namespace
