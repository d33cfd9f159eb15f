/*
 * Filters the whole application's input: a key or mouse release in another window leaves a time
 * stamp, against which an Escape press in owner_'s window is then judged.
 */
#include "app/qt/stray_escape_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace fixrec::gui {

// As a child of owner, the guard is destroyed with it, which also ends the filtering.
StrayEscapeGuard::StrayEscapeGuard(QWidget& owner) : QObject(&owner), owner_(owner) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool StrayEscapeGuard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
      type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  const quint64 time = static_cast<QInputEvent*>(event)->timestamp();
  if (widget->window() != &owner_) {
    otherInputSeen_ = true;
    otherInputAt_ = time;
    return false;
  }
  if (type != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape) return false;
  if (key->isAutoRepeat()) return true;
  // With other input at 1000, an Escape at 1659 is dropped and one at 1660 passes.
  return otherInputSeen_ && time >= otherInputAt_ && time - otherInputAt_ < StrayEscapeMilliseconds;
}

}  // namespace fixrec::gui
