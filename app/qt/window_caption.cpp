#include "app/qt/window_caption.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWidget>

#include "app/qt/dialog_parts.h"

namespace fixrec::gui {
namespace {

// Title bars hold an icon on the left and up to three buttons on the right, each about as
// wide as the bar is high, plus the frame's margins.
constexpr int TitleBarButtonSlots = 4;
constexpr int TitleBarMargins = 24;

const char* const TitleKeptProperty = "fixrecTitleWidthKept";

}  // namespace

int TitleBarWidth(const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int barHeight = metrics.height() + 8;
  return metrics.horizontalAdvance(title) + TitleBarButtonSlots * barHeight + TitleBarMargins;
}

void KeepTitleWhole(QWidget& window) {
  if (window.property(TitleKeptProperty).toBool()) return;
  window.setProperty(TitleKeptProperty, true);
  const int width = TitleBarWidth(window.windowTitle());
  // A spacer in the window's own layout: the layout decides the window's minimum size (and a
  // message box sizes itself from its layout), so a minimum set on the window alone is lost.
  auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  if (auto* grid = qobject_cast<QGridLayout*>(window.layout())) {
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (auto* box = qobject_cast<QBoxLayout*>(window.layout());
             box != nullptr && box->direction() == QBoxLayout::TopToBottom) {
    box->addSpacerItem(spacer);
  } else {
    delete spacer;
    window.setMinimumWidth(qMax(window.minimumWidth(), width));
  }
}

QString BoxTitle(const std::string& caption, const QWidget* owner) {
  if (!caption.empty() || owner == nullptr) return Text(caption);
  return owner->windowTitle();
}

}  // namespace fixrec::gui
