// The read-only text viewer ("fixrec-demo view FILE"): what the program opens a listing or an
// explanation file with when the desktop's own viewer cannot.
#ifndef FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H
#define FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H

#include <QPlainTextEdit>

namespace fixrec::gui {

class TextViewerWindow : public QPlainTextEdit {
 public:
  // Shows text (the contents of fileName) unwrapped in a fixed-pitch Japanese font, so that
  // the columns of a listing line up.
  TextViewerWindow(const QString& fileName, const QString& text, QWidget* parent = nullptr);
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H
