// The order check, and the texts that ShowSortError hands to the message handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sortlib/sortlib.h"

namespace {

// Each case feeds a table small enough to work out by hand. The check answers 1 when no
// neighbouring pair breaks the order and 0 otherwise.
TEST(SortCheck, OrderOfNeighbours) {
  const uint8_t sorted[] = {1, 2, 2, 3, 4};
  EXPECT_EQ(SortCheck1(sorted, 1, 5, 0, 1, 0, 0), 1);
  EXPECT_EQ(SortCheck1(sorted, 1, 5, 0, 1, 0, 1), 0);  // descending wanted
  const uint8_t lastTwoSwapped[] = {1, 2, 2, 4, 3};
  const uint8_t firstTwoSwapped[] = {2, 1, 2, 3, 4};
  // The only wrong pair is 4 before 3 at the very end here, and 2 before 1 at the very start
  // below, so a scan that stops one pair early or starts one late would fail.
  EXPECT_EQ(SortCheck1(lastTwoSwapped, 1, 5, 0, 1, 0, 0), 0);
  EXPECT_EQ(SortCheck1(firstTwoSwapped, 1, 5, 0, 1, 0, 0), 0);
  const uint8_t one[] = {9};
  EXPECT_EQ(SortCheck1(one, 1, 1, 0, 1, 0, 0), 1);
  // Records that differ only outside every key are in order.
  const uint8_t outside[] = {7, 3, 7, 1, 7, 2};
  EXPECT_EQ(SortCheck1(outside, 2, 3, 0, 1, 0, 0), 1);
  // A later key decides between equal earlier keys.
  EXPECT_EQ(SortCheck2(outside, 2, 3, 0, 1, 0, 0, 1, 1, 0, 0), 0);
  // The first two keys both read byte 0, which is 7 in each record, so the third decides: byte 1,
  // descending, over 3, 1, 2. The pair 3, 1 fits and the pair 1, 2 does not, hence 0.
  EXPECT_EQ(SortCheck3(outside, 2, 3, 0, 1, 0, 0, 0, 1, 2, 1, 1, 1, 0, 1), 0);
}

TEST(SortCheck, RefusesToReadWhatTheSortsWouldRefuse) {
  const uint8_t table[] = {3, 2, 1};
  const SortKey good{0, 1, 0, 0};
  const SortKey noKey{-1, -1, 0, 0};
  struct Case {
    const char* why;
    const void* table;
    int32_t length, count, keyCount;
    const SortKey* keys;
  };
  // A refused call gives 0, the same answer as an unsorted table. The one-record case tells the
  // two apart: a single record has no neighbour and passes with a valid key, so its 0 must come
  // from the descriptor.
  const std::vector<Case> cases = {
      {"null table", nullptr, 1, 3, 1, &good},
      {"record count 0", table, 1, 0, 1, &good},
      {"record count -1", table, 1, -1, 1, &good},
      {"key count 0", table, 1, 3, 0, &good},
      {"null keys", table, 1, 3, 1, nullptr},
      {"no-key descriptor", table, 1, 3, 1, &noKey},
      {"no-key descriptor, one record", table, 1, 1, 1, &noKey},
      {"record length 0", table, 0, 3, 1, &good},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SortCheckKeys(c.table, c.length, c.count, c.keyCount, c.keys), 0) << c.why;
  }
}

// The handler gets only the caption and the text, so what it receives is kept here, copied into
// strings that outlive the call.
std::vector<std::pair<std::string, std::string>> g_shown;
void Record(const char* caption, const char* text) { g_shown.emplace_back(caption, text); }

TEST(ShowSortError, HandsCaptionAndTextToTheHandler) {
  const SortMessageHandler previous = SetSortMessageHandler(Record);
  g_shown.clear();
  EXPECT_EQ(ShowSortError(-1), 1);
  EXPECT_EQ(ShowSortError(-14), 1);
  EXPECT_EQ(ShowSortError(-12), 1);
  // One of the three calls that return 0 still shows a message: six calls return 1, yet seven
  // entries are counted below.
  EXPECT_EQ(ShowSortError(1), 0);
  EXPECT_EQ(ShowSortError(-20), 0);
  EXPECT_EQ(ShowSortError(0), 0);
  EXPECT_EQ(ShowSortError(SORT_NULL_ORDER), 1);
  EXPECT_EQ(ShowSortError(SORT_BAD_ORDER), 1);
  EXPECT_EQ(ShowSortError(SORT_BAD_THREAD_COUNT), 1);
  // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // keep Record installed.
  SetSortMessageHandler(previous);
  ASSERT_EQ(g_shown.size(), 7u);
  EXPECT_EQ(g_shown[6].second, "スレッドの数が不正です（０～２５６まで）！");
  EXPECT_EQ(g_shown[0], std::make_pair(std::string("SortError"),
                                       std::string("ソートテーブルのポインタが NULL です！")));
  EXPECT_EQ(g_shown[1].second, "メモリ確保に失敗しました！");
  EXPECT_EQ(g_shown[2].second,
            "キーが全て一致する時の並びの指定が不正です（１，０、－１のいずれか）！");
  // Entry 3 is the message from a call that returned 0: no caption, and one line of text that
  // names the library.
  EXPECT_EQ(g_shown[3].first, "");
  EXPECT_NE(g_shown[3].second.find("sortlib"), std::string::npos);
  EXPECT_EQ(g_shown[3].second.find('\n'), std::string::npos);
  EXPECT_EQ(g_shown[4], std::make_pair(std::string("SortError"),
                                       std::string("並び順のポインタが NULL です！")));
  EXPECT_EQ(g_shown[5],
            std::make_pair(std::string("SortError"),
                           std::string("並び順が不正です（０～レコードの数－１を一度ずつ）！")));
}

TEST(ShowSortError, DefaultHandlerWritesToStandardError) {
  SetSortMessageHandler(nullptr);
  testing::internal::CaptureStderr();
  ShowSortError(-13);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "SortError: ピックアップソートに変更する値が不正です（８～１２８まで）！\n");
}

}  // namespace
