/*
 * Picks fonts from the installed Japanese families, trying a preferred one first.
 */
#include "app/qt/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace fixrec::gui {
namespace {

constexpr int PointSize = 9;

QStringList JapaneseFamilies() { return QFontDatabase::families(QFontDatabase::Japanese); }

}  // namespace

QFont DialogFont() {
  const QStringList families = JapaneseFamilies();
  const QString preferred = QStringLiteral("IPAPGothic");
  // With no Japanese family the preferred name is still requested, leaving the substitute to Qt
  // and keeping front() off an empty list.
  if (families.contains(preferred) || families.isEmpty()) return QFont(preferred, PointSize);
  return QFont(families.front(), PointSize);
}

QFont ListingFont() {
  const QStringList families = JapaneseFamilies();
  const QString preferred = QStringLiteral("IPAGothic");
  if (families.contains(preferred)) return QFont(preferred, PointSize + 1);
  for (const QString& family : families) {
    if (QFontDatabase::isFixedPitch(family)) return QFont(family, PointSize + 1);
  }
  // Reached when no Japanese family has fixed pitch; this font keeps the system's size.
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace fixrec::gui
