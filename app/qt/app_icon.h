// The program's own icon: a table whose rows are being put in order, under a magnifying glass.
#ifndef FIXREC_APP_QT_APP_ICON_H
#define FIXREC_APP_QT_APP_ICON_H

#include <QIcon>

namespace fixrec::gui {

// Drawn at the usual icon sizes; needs the QGuiApplication.
QIcon ApplicationIcon();

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_APP_ICON_H
