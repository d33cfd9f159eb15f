// The sort demo window (dialog 102): a thin view of SortWindow. Its buttons call the model's
// commands and its five labels show the model's texts whenever the model refreshes them.
#ifndef FIXREC_APP_QT_SORT_DEMO_DIALOG_H
#define FIXREC_APP_QT_SORT_DEMO_DIALOG_H

#include "app/core/sort_window.h"
#include "app/qt/demo_window_shell.h"
#include "app/qt/qt_ui_port.h"

namespace fixrec::gui {

class SortDemoDialog : public DemoWindowShell<SortWindow> {
 public:
  // Opens the window on state: the model resets it and shows the first texts. Messages and
  // dialogs go through port, which must outlive the window.
  SortDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent = nullptr);

 private:
  void BuildControls();
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SORT_DEMO_DIALOG_H
