// Windows that fit the screen they open on, down to 800 × 600: a window larger than the
// screen's free area would put its buttons, scroll bars or close box out of reach.
#ifndef FIXREC_APP_QT_SCREEN_FIT_H
#define FIXREC_APP_QT_SCREEN_FIT_H

#include <QSize>

class QScreen;
class QWidget;

namespace fixrec::gui {

// The largest size a window's contents may take on screen (the primary screen when null):
// its free area, less the room of the window manager's frame and title bar.
QSize RoomOnScreen(const QScreen* screen);

// size, shrunk where it is larger than RoomOnScreen(screen).
QSize FittedSize(QSize size, const QScreen* screen);

// For a window whose layout is set up: when the layout needs more than the room on the
// window's screen, its contents move into a scroll area and the window takes at most that
// room; otherwise nothing changes. Calling it again for the same window does nothing more.
void FitToScreen(QWidget& window);

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SCREEN_FIT_H
