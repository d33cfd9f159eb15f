// The search demo window (dialog 133): a thin view of SearchWindow. Its buttons call the
// model's commands and its nine labels show the model's texts whenever the model refreshes them.
#ifndef FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H
#define FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H

#include "app/core/search_window.h"
#include "app/qt/demo_window_shell.h"
#include "app/qt/qt_ui_port.h"

namespace fixrec::gui {

class SearchDemoDialog : public DemoWindowShell<SearchWindow> {
 public:
  // Opens the window on state: the model resets it and shows the first texts. Messages and
  // dialogs go through port, which must outlive the window.
  SearchDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent = nullptr);

 private:
  void BuildControls();
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H
