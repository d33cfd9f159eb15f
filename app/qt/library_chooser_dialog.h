// The library chooser ("ライブラリ選択"), the program's only top-level window: each of its two
// buttons runs one demo window modally; closing it ends the program.
#ifndef FIXREC_APP_QT_LIBRARY_CHOOSER_DIALOG_H
#define FIXREC_APP_QT_LIBRARY_CHOOSER_DIALOG_H

#include <QDialog>

#include "app/qt/qt_ui_port.h"
#include "table/demo_state.h"

namespace fixrec::gui {

class LibraryChooserDialog : public QDialog {
 public:
  // The demo windows work on state and show their messages and dialogs through port; both
  // must outlive the chooser.
  LibraryChooserDialog(DemoState& state, QtUiPort& port, QWidget* parent = nullptr);

 private:
  void RunSortDemo();
  void RunSearchDemo();

  DemoState& state_;
  QtUiPort& port_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_LIBRARY_CHOOSER_DIALOG_H
