// A double click on a button that opens a window: the window may already lie under the
// pointer when the second click comes, and that click must not press whatever is there.
#ifndef FIXREC_APP_QT_OPENING_CLICK_GUARD_H
#define FIXREC_APP_QT_OPENING_CLICK_GUARD_H

#include <QObject>
#include <QSet>

class QEvent;
class QWidget;

namespace fixrec::gui {

// Drops every mouse press, double click and release that reaches a window other than owner
// within the platform's double-click interval after a click on one of the watched buttons.
// Times are the input events' own time stamps, so a slow start of the new window changes
// nothing. Works on the whole application while it lives.
class OpeningClickGuard : public QObject {
 public:
  // owner is the window of the watched buttons; its own clicks always pass.
  explicit OpeningClickGuard(QWidget& owner);

  // A click on button may open a window.
  void Watch(QWidget& button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& owner_;
  QSet<QObject*> buttons_;
  bool armed_ = false;
  quint64 openedAt_ = 0;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_OPENING_CLICK_GUARD_H
