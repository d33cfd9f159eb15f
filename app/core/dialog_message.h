// A message box the program shows: its text and caption.
#ifndef FIXREC_APP_CORE_DIALOG_MESSAGE_H
#define FIXREC_APP_CORE_DIALOG_MESSAGE_H

#include <string>

namespace fixrec {

// Text and caption are UTF-8; an empty caption is allowed.
struct DialogMessage {
  std::string text;
  std::string caption;

  bool operator==(const DialogMessage&) const = default;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_DIALOG_MESSAGE_H
