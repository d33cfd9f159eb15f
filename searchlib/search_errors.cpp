// The outcome code of the library, the fixed texts of its codes and the
// replaceable message handler that shows them.
#include <atomic>
#include <iterator>

#include "common/default_message_handler.h"
#include "searchlib/search_internal.h"

extern "C" {
thread_local int32_t HashLastError = HASH_OK;
}

namespace {

constexpr const char* Banner = "fixrec searchlib: ハッシュ検索ライブラリ";

// Indexed by -code, 0 .. 11.
constexpr const char* Texts[] = {
    Banner,
    "リスト構造の最後に到達しました！",
    "リスト構造への追加で、確保したメモリを超えました！",
    "ハッシュキーの値が0～65536の範囲にありません！",
    "メモリ確保に失敗しました！",
    "パラメータが不正です！",
    "キーの長さが不正です！",
    "キーの位置がレコードの長さよりはみ出ている！",
    "レコード数が不正です！",
    "レコードの長さが不正です！",
    "テーブルのポインタがNULLです！",
    "レコードのキーの長さと検索キーの長さが等しくありません！",
};
constexpr int32_t LowestCode = -(static_cast<int32_t>(std::size(Texts)) - 1);

// Atomic, so that threads may install handlers and show messages at once.
std::atomic<SearchMessageHandler> g_handler{fixrec::WriteMessageToStandardError};

}  // namespace

extern "C" const char* SearchErrorText(int32_t code) {
  if (code > 0 || code < LowestCode) return nullptr;
  return Texts[-code];
}

extern "C" SearchMessageHandler SetSearchMessageHandler(SearchMessageHandler handler) {
  return g_handler.exchange(handler != nullptr ? handler : fixrec::WriteMessageToStandardError);
}

extern "C" int32_t ShowSearchError(int32_t code) {
  if (const char* text = SearchErrorText(code)) g_handler.load()("", text);
  return 1;
}
