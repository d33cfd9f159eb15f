#include "app/qt/screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace fixrec::gui {
namespace {

// Room taken by a window manager's frame: the borders, and the title bar above.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 40;
// Marks a window whose contents already sit in a scroll area.
constexpr const char* FittedProperty = "fixrecFittedToScreen";

}  // namespace

QSize RoomOnScreen(const QScreen* screen) {
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  const QSize area = screen->availableGeometry().size();
  return {qMax(1, area.width() - FrameWidth), qMax(1, area.height() - FrameHeight)};
}

QSize FittedSize(QSize size, const QScreen* screen) { return size.boundedTo(RoomOnScreen(screen)); }

void FitToScreen(QWidget& window) {
  QLayout* contentLayout = window.layout();
  if (contentLayout == nullptr || window.property(FittedProperty).toBool()) return;
  contentLayout->activate();
  const QSize room = RoomOnScreen(window.screen());
  const QSize needed = window.sizeHint().expandedTo(window.minimumSize());
  if (needed.width() <= room.width() && needed.height() <= room.height()) return;

  window.setProperty(FittedProperty, true);
  // The layout, with every widget in it, moves to the scrolled content.
  auto* content = new QWidget;
  content->setLayout(contentLayout);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // A layout of fixed size had pinned the window; it now takes what the screen has.
  const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize wanted = content->sizeHint() + QSize(bar, bar);
  window.setMinimumSize(qMin(window.minimumWidth(), room.width()), 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window.resize(wanted.boundedTo(room));
}

}  // namespace fixrec::gui
