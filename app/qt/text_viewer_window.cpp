#include "app/qt/text_viewer_window.h"

#include <QFileInfo>

#include "app/qt/app_icon.h"
#include "app/qt/dialog_parts.h"
#include "app/qt/fonts.h"

namespace fixrec::gui {

TextViewerWindow::TextViewerWindow(const QString& fileName, const QString& text, QWidget* parent)
    : QPlainTextEdit(parent) {
  setObjectName("textviewer");
  setWindowTitle(QFileInfo(fileName).fileName() + Text(" - テキスト表示"));
  setWindowIcon(ApplicationIcon());
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(ListingFont());
  setPlainText(text);
  resize(1000, 640);
}

}  // namespace fixrec::gui
