// An Escape meant for a box that has just closed: pressed twice on a message box (the first
// press closes it), or held down, the next press reaches the window below, which closes on
// Escape and takes its tables and results with it.
#ifndef FIXREC_APP_QT_STRAY_ESCAPE_GUARD_H
#define FIXREC_APP_QT_STRAY_ESCAPE_GUARD_H

#include <QObject>

class QEvent;
class QWidget;

namespace fixrec::gui {

// The time after a key or click in another window within which an Escape on the owner still
// belongs to that window: the X server's default delay before a held key repeats.
inline constexpr quint64 StrayEscapeMilliseconds = 660;

// Drops every Escape press that reaches owner while it repeats a held key, or within
// StrayEscapeMilliseconds after the last key press, key release or click in another window
// (a box or dialog of owner that is closing or has just closed). Times are the input events'
// own time stamps. Any other Escape, a deliberate one, reaches owner as before. Works on the
// whole application while owner lives.
class StrayEscapeGuard : public QObject {
 public:
  explicit StrayEscapeGuard(QWidget& owner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& owner_;
  bool otherInputSeen_ = false;
  quint64 otherInputAt_ = 0;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_STRAY_ESCAPE_GUARD_H
