// What every dialog shares: the message boxes it shows, and its result for a cancel.
#ifndef FIXREC_APP_CORE_DIALOG_MESSAGE_H
#define FIXREC_APP_CORE_DIALOG_MESSAGE_H

#include <cstdint>
#include <string>

namespace fixrec {

// Text and caption are UTF-8; an empty caption is allowed.
struct DialogMessage {
  std::string text;
  std::string caption;

  bool operator==(const DialogMessage&) const = default;
};

// The result every dialog returns when the user cancels it (button 2, Escape, close box).
inline constexpr int32_t DialogCancelled = -1;

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_DIALOG_MESSAGE_H
