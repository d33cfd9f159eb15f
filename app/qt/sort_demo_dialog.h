// The sort demo window (dialog 102): a thin view of SortWindow. Its buttons call the model's
// commands and its five labels show the model's texts whenever the model refreshes them.
#ifndef FIXREC_APP_QT_SORT_DEMO_DIALOG_H
#define FIXREC_APP_QT_SORT_DEMO_DIALOG_H

#include <QDialog>
#include <optional>

#include "app/core/library_messages.h"
#include "app/core/sort_window.h"
#include "app/core/stopwatch.h"
#include "app/qt/qt_ui_port.h"

class QLabel;

namespace fixrec::gui {

class SortDemoDialog : public QDialog {
 public:
  // Opens the window on state: the model resets it and shows the first texts. Messages and
  // dialogs go through port, which must outlive the window.
  SortDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent = nullptr);
  ~SortDemoDialog() override;

  // Closing by button 1, Enter, Escape or the close box frees the tables and resets the state.
  void done(int result) override;

 private:
  void BuildControls();
  void ShowLabels();
  void CloseModel();

  QtUiPort& port_;
  CounterSource counter_;
  SortWindow model_;
  std::optional<LibraryMessageForwarding> libraryMessages_;
  bool open_ = false;
  QLabel* quickTime_ = nullptr;
  QLabel* pickupTime_ = nullptr;
  QLabel* bubbleTime_ = nullptr;
  QLabel* recordCount_ = nullptr;
  QLabel* keyStatus_ = nullptr;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SORT_DEMO_DIALOG_H
