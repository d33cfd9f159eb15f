// Fonts that show every Japanese text of the program (no empty boxes).
#ifndef FIXREC_APP_QT_FONTS_H
#define FIXREC_APP_QT_FONTS_H

#include <QFont>

namespace fixrec::gui {

// The font of every window and dialog: "IPAPGothic" 9 pt, or, when it is not installed, another
// installed font that has the Japanese characters. Needs the QApplication.
QFont DialogFont();

// A fixed-pitch font with the Japanese characters for listings, so that their columns line up:
// "IPAGothic", else another fixed-pitch Japanese font, else the system's fixed font.
QFont ListingFont();

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_FONTS_H
