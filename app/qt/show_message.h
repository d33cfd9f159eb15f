// How a dialog shows its refusals: through the window's UI port, so that the same modal box
// (and, in tests, the same scripted answer) serves windows and dialogs alike.
#ifndef FIXREC_APP_QT_SHOW_MESSAGE_H
#define FIXREC_APP_QT_SHOW_MESSAGE_H

#include <functional>

#include "app/core/dialog_message.h"

namespace fixrec::gui {

using ShowMessageFn = std::function<void(const DialogMessage&)>;

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SHOW_MESSAGE_H
