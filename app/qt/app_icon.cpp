#include "app/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace fixrec::gui {
namespace {

// Drawn on a 64 x 64 grid and scaled, so that every size has the same picture.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 64.0, size / 64.0);

  // Rounded tile.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

  // Five record rows of growing length: the sorted table.
  constexpr std::array<int, 5> lengths{14, 20, 27, 34, 42};
  painter.setBrush(QColor(0xf2, 0xf5, 0xfa));
  for (size_t row = 0; row < lengths.size(); ++row) {
    painter.drawRoundedRect(QRectF(9, 9 + row * 9.5, lengths[row], 6), 2, 2);
  }

  // The magnifying glass of the search library.
  QPen ring(QColor(0xff, 0xc8, 0x3d), 5);
  painter.setPen(ring);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(44, 40), 9, 9);
  ring.setCapStyle(Qt::RoundCap);
  ring.setWidth(6);
  painter.setPen(ring);
  painter.drawLine(QPointF(50.5, 46.5), QPointF(57, 53));
  return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace fixrec::gui
