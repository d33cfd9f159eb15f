// The search demo window (dialog 133): a thin view of SearchWindow. Its buttons call the
// model's commands and its nine labels show the model's texts whenever the model refreshes them.
#ifndef FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H
#define FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H

#include <QDialog>
#include <optional>

#include "app/core/library_messages.h"
#include "app/core/search_window.h"
#include "app/core/stopwatch.h"
#include "app/qt/qt_ui_port.h"

class QLabel;

namespace fixrec::gui {

class SearchDemoDialog : public QDialog {
 public:
  // Opens the window on state: the model resets it and shows the first texts. Messages and
  // dialogs go through port, which must outlive the window.
  SearchDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent = nullptr);
  ~SearchDemoDialog() override;

  // Closing by button 1, Enter, Escape or the close box frees the table and resets the state.
  void done(int result) override;

 private:
  void BuildControls();
  void ShowLabels();
  void CloseModel();

  QtUiPort& port_;
  CounterSource counter_;
  SearchWindow model_;
  std::optional<LibraryMessageForwarding> libraryMessages_;
  bool open_ = false;
  QLabel* recordCount_ = nullptr;
  QLabel* keyStatus_ = nullptr;
  QLabel* searchCount_ = nullptr;
  QLabel* registrationTime_ = nullptr;
  QLabel* hashSearchTime_ = nullptr;
  QLabel* hashStatus_ = nullptr;
  QLabel* hashMatches_ = nullptr;
  QLabel* normalStatus_ = nullptr;
  QLabel* normalMatches_ = nullptr;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SEARCH_DEMO_DIALOG_H
