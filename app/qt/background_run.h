// Runs a demo window's timed commands on a worker thread, so that the window stays live.
//
// While a run is going the window repaints and can be moved, every command button of the
// window is disabled, and a status row shows the time elapsed against the estimate the user
// confirmed; the clock stops when the work is done (also when the library refused it, before
// its error box), and the row says plainly when the estimate has been passed. Afterwards the focus
// goes back to where the run was started from. The run talks to the user through port(), which
// carries each box and dialog over to the GUI thread and waits for the answer. A close asked for
// during a run waits until the run has ended (the status row says so), then goes ahead without
// showing the run's further boxes.
#ifndef FIXREC_APP_QT_BACKGROUND_RUN_H
#define FIXREC_APP_QT_BACKGROUND_RUN_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/qt/gui_thread_port.h"
#include "app/qt/phrase_label.h"

class QDialog;
class QProgressBar;
class QThread;
class QWidget;

namespace fixrec::gui {

// The window's boolean property that is true while a run goes, for whoever must wait for it
// (the GUI tests).
inline constexpr const char* RunGoingProperty = "fixrecRunGoing";

class BackgroundRun : public QObject {
 public:
  // target is the window's port; window is the demo window whose buttons a run disables.
  // Both must outlive this object.
  BackgroundRun(UiPort& target, QDialog& window);
  // Waits for a run that is still going (its boxes are still answered meanwhile).
  ~BackgroundRun() override;

  // The port that the window model uses on either thread.
  UiPort& port() { return port_; }
  // The status row (a progress bar and a text), hidden while no run goes; the window places it.
  QWidget* statusRow() { return statusRow_; }

  // Starts work on the worker thread; ignored while a run is going. The widget that has the
  // focus now gets it back when the run has ended.
  void Start(std::function<void()> work);
  // For a close asked for while a run goes: remembers result, says so in the status row and
  // returns true; once the run ends, onClose(result) runs. False when no run goes.
  bool DeferClose(int result, std::function<void(int)> onClose);
  // Waits until no run goes, serving the run's boxes meanwhile; a deferred close is dropped.
  // For a window that is being destroyed.
  void WaitUntilIdle();

 private:
  void EstimateAnswered(int32_t seconds, bool accepted);
  void WorkDone(bool failed);
  void ShowProgress();
  void Finished();
  void EndRun();
  void SetButtonsEnabled(bool enabled);

  QDialog& window_;
  GuiThreadPort port_;
  QThread* worker_ = nullptr;
  QWidget* statusRow_;
  QProgressBar* progress_;
  PhraseLabel* note_;
  QTimer ticker_;
  QElapsedTimer elapsed_;
  // The time the work took, once it is done; the clock stands still from then on.
  std::optional<qint64> workMilliseconds_;
  // The library refused the work: the row says the run stopped with an error.
  bool workFailed_ = false;
  int32_t estimateSeconds_ = 0;
  QPointer<QWidget> focusBefore_;
  std::optional<int> closeResult_;
  // Set while the window is being destroyed: a run still going shows no more boxes.
  bool quiet_ = false;
  std::function<void(int)> onClose_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_BACKGROUND_RUN_H
