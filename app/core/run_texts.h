// Texts that the timed runs of both windows show: elapsed times, the time-estimate question and
// the match count. Numbers are formatted as the windows always did: "%8d" and "%12d" right-align
// the low 32 bits of a value as a signed decimal.
#ifndef FIXREC_APP_CORE_RUN_TEXTS_H
#define FIXREC_APP_CORE_RUN_TEXTS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace fixrec {

inline constexpr const char* NotMeasuredText = "まだ測定されていません！";

// "%12d 秒くらいかかります\n実行しますか？\n" below 60 seconds, otherwise
// "%12d 分 %12d 秒くらいかかります\n実行しますか？\n" with seconds / 60 and seconds % 60.
std::string EstimateQuestion(int32_t seconds);

// prefix + "%8d ms(ミリ秒)\n" with the low 32 bits of milliseconds, e.g. "時間：" for the sort
// runs, "登録時間：", "検索時間：" and "計　　　：" for the search runs.
std::string MillisecondsText(std::string_view prefix, uint64_t milliseconds);

// "レコードのキーが %d 件一致しました！\n".
std::string MatchCountText(int32_t matches);

// value right-aligned in width characters ("%*d").
std::string RightAligned(int32_t value, int width);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_RUN_TEXTS_H
