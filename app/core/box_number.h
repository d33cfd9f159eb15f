// Reading the number in a dialog's edit box.
//
// A box holds a decimal integer, optionally surrounded by blanks or tabs. Its digits may be
// full-width (U+FF10 .. U+FF19), as typed with a Japanese input method on, and so may a minus
// sign (U+FF0D or U+2212). An unsigned box
// takes an optional '+' but no '-' and values up to 4294967295; a signed box takes either sign
// and values that fit a signed 32-bit integer. Anything else is refused, and the dialog then
// shows its standard prompt.
#ifndef FIXREC_APP_CORE_BOX_NUMBER_H
#define FIXREC_APP_CORE_BOX_NUMBER_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace fixrec {

// Standard prompts for a refused box.
inline constexpr const char* UnsignedBoxPrompt = "正の整数を入力してください。";
inline constexpr const char* SignedBoxPrompt = "整数を入力してください。";

std::optional<uint32_t> ParseUnsignedBox(std::string_view text);
std::optional<int32_t> ParseSignedBox(std::string_view text);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_BOX_NUMBER_H
