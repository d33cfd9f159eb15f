// A UiPort for window models that run on a worker thread: every call is carried out by the
// wrapped port on the GUI thread, and the worker waits for its answer, as it waits for a user.
#ifndef FIXREC_APP_QT_GUI_THREAD_PORT_H
#define FIXREC_APP_QT_GUI_THREAD_PORT_H

#include <functional>

#include "app/core/ui_port.h"

class QObject;

namespace fixrec::gui {

// What the owner of a run hears from it, each on the context's thread; any may be empty.
struct RunHooks {
  // The seconds of each estimate question and whether the user agreed to the run.
  std::function<void(int32_t seconds, bool accepted)> estimateAnswered;
  // The run's work is done: when the library returns (failed when it refused the work, before
  // its error box), or at the latest just before the notice that ends the run.
  std::function<void(bool failed)> workDone;
  // True once the window is to close after the run: the run's further message boxes and its
  // closing notice are left out, and an estimate question is answered "do not run".
  std::function<bool()> closeAsked;
};

class GuiThreadPort : public UiPort {
 public:
  // Calls reach target on the thread of context, which must outlive the port; a call made on
  // that thread goes straight through.
  GuiThreadPort(UiPort& target, QObject& context, RunHooks hooks = {});

  void ShowMessage(const DialogMessage& message) override;
  void OpenInTextViewer(const std::string& fileName) override;
  void ShowRunFinished(const DialogMessage& message) override;
  void NoteWorkEnded(bool failed) override;
  bool ConfirmRun(const RunEstimate& estimate) override;
  CountChoice RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) override;
  int32_t RunSortKeyDialog(int32_t keySelection) override;
  int32_t RunCompareChoiceDialog() override;
  int32_t RunSearchKeyDialog(SearchKeySettings& settings) override;
  std::optional<uint32_t> RunQuickSortOptionDialog(int32_t pickupCutoff) override;
  void RefreshLabels() override;

 private:
  // Runs call on the context's thread and returns when it has run.
  void OnGuiThread(const std::function<void()>& call);
  bool CloseAsked() const { return hooks_.closeAsked && hooks_.closeAsked(); }

  UiPort& target_;
  QObject& context_;
  RunHooks hooks_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_GUI_THREAD_PORT_H
