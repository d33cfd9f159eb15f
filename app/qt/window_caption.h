// Window titles that the title bar shows whole.
//
// A window manager draws a title in its own, often bold, font between the window's icon and
// its buttons, and cuts it with "…" when the window is narrower; Qt lays a window out by its
// contents alone. Every dialog and message box of the program therefore gets a minimum width
// that leaves room for its title. And Qt's platform windows never show an empty title: they
// fill it with the program's name, so a box whose caption is empty shows its owner's title.
#ifndef FIXREC_APP_QT_WINDOW_CAPTION_H
#define FIXREC_APP_QT_WINDOW_CAPTION_H

#include <QString>
#include <string>

class QWidget;

namespace fixrec::gui {

// The width in pixels that a window needs so that a title bar shows title whole: the title in
// the window title font (taken bold), plus room for the icon and the title bar's buttons.
int TitleBarWidth(const QString& title);

// Widens the minimum width of window (a dialog or a message box whose layout is set up) to
// TitleBarWidth of its current title. Calling it again for the same window does nothing.
void KeepTitleWhole(QWidget& window);

// The title of a box with caption shown over owner: the caption, or, when it is empty, the
// owner's title (empty when there is no owner).
QString BoxTitle(const std::string& caption, const QWidget* owner);

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_WINDOW_CAPTION_H
