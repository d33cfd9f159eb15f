/*
 * Filters the mouse events of the whole application: a release on a watched button stores its time
 * stamp and arms the guard, which then swallows clicks in other windows until the interval is
 * over.
 */
#include "app/qt/opening_click_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QStyleHints>
#include <QWidget>

namespace fixrec::gui {

OpeningClickGuard::OpeningClickGuard(QWidget& owner) : QObject(&owner), owner_(owner) {
  // Qt drops the filter when this object dies, which happens with owner, its parent.
  QCoreApplication::instance()->installEventFilter(this);
}

void OpeningClickGuard::Watch(QWidget& button) { buttons_.insert(&button); }

bool OpeningClickGuard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease) {
    return false;
  }
  const quint64 time = static_cast<QInputEvent*>(event)->timestamp();
  if (type == QEvent::MouseButtonRelease && buttons_.contains(watched)) {
    // The release is what clicks the button and so opens the window.
    armed_ = true;
    openedAt_ = time;
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!armed_ || widget == nullptr || widget->window() == &owner_) return false;
  const auto interval =
      static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  // With an interval of 400, a click at 1000 drops an event at 1399 and lets one at 1400 pass and
  // disarm the guard. The first test keeps the unsigned difference from wrapping.
  if (time >= openedAt_ && time - openedAt_ < interval) return true;
  armed_ = false;
  return false;
}

}  // namespace fixrec::gui
