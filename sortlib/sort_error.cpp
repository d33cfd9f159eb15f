// Texts of the sort library's result codes and the replaceable message handler.
#include <atomic>

#include "common/default_message_handler.h"
#include "sortlib/sortlib.h"

namespace {

// Entry i belongs to code -(i + 1), so the texts must stay in descending code order, with no gaps.
constexpr const char* ErrorTexts[] = {
    "ソートテーブルのポインタが NULL です！",
    "レコードの長さが不正です（最大１Ｍバイト）！",
    "レコードの数が不正です！",
    "キーの数が不正です（最大１０００個）！",
    "キーの位置がレコードの長さよりはみ出ている！",
    "キーの長さが不正です！",
    "キーの方向が不正です！",
    "キーのタイプが不正です！",
    "マークの数が不正です（最大１００個）！",
    "マークのポインタが不正です！",
    "マークの値が不正です！",
    "キーが全て一致する時の並びの指定が不正です（１，０、－１のいずれか）！",
    "ピックアップソートに変更する値が不正です（８～１２８まで）！",
    "メモリ確保に失敗しました！",
    "並び順のポインタが NULL です！",
    "並び順が不正です（０～レコードの数－１を一度ずつ）！",
    "キーの内容がキーのタイプの値として読めません！",
    "キーの長さがキーのタイプに合いません！",
    "スレッドの数が不正です（０～２５６まで）！",
};

constexpr const char* Banner = "fixrec sortlib 0.1: quick, fast quick, pickup and bubble sorts";

// Atomic, so that threads may install handlers and show messages at once.
std::atomic<SortMessageHandler> g_handler{fixrec::WriteMessageToStandardError};

}  // namespace

extern "C" const char* SortErrorText(int32_t code) {
  // The tie order's code -12, for example, picks entry 11; zero, positive and unknown negative
  // codes fall through to null.
  if (code >= SORT_BAD_THREAD_COUNT && code <= SORT_NULL_TABLE) return ErrorTexts[-code - 1];
  return nullptr;
}

// Returns the handler that was replaced, so a caller can put it back later; null reinstates the
// standard error writer, so the stored pointer is never null.
extern "C" SortMessageHandler SetSortMessageHandler(SortMessageHandler handler) {
  return g_handler.exchange(handler != nullptr ? handler : fixrec::WriteMessageToStandardError);
}

// Returns 1 only when an error text was shown: success shows the banner and gives 0, an unknown
// code gives 0 without calling the handler.
extern "C" int32_t ShowSortError(int32_t code) {
  if (code == SORT_OK) {
    g_handler.load()("", Banner);
    return 0;
  }
  const char* text = SortErrorText(code);
  if (text == nullptr) return 0;
  g_handler.load()("SortError", text);
  return 1;
}
