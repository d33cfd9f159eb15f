/*
 * Carries port calls from a run's worker thread over to the thread of the context object, where
 * the target port shows its boxes and dialogs. The port's methods wrap their work in a lambda for
 * OnGuiThread, which returns only after the lambda has run, so capturing locals by reference and
 * returning results through them works. Hooks tell the run's owner about answers and the end of
 * work, and ask it whether a close is pending.
 */
#include "app/qt/gui_thread_port.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace fixrec::gui {

GuiThreadPort::GuiThreadPort(UiPort& target, QObject& context, RunHooks hooks)
    : target_(target), context_(context), hooks_(std::move(hooks)) {}

void GuiThreadPort::OnGuiThread(const std::function<void()>& call) {
  // A blocking queued call to the caller's own thread would deadlock, so a caller already there
  // runs directly.
  if (QThread::currentThread() == context_.thread()) {
    call();
    return;
  }
  // The worker blocks until the GUI thread has run the call: the boxes and dialogs stay as
  // modal for the run as they were when it ran on the GUI thread.
  QMetaObject::invokeMethod(&context_, call, Qt::BlockingQueuedConnection);
}

void GuiThreadPort::ShowMessage(const DialogMessage& message) {
  OnGuiThread([&] {
    // Asked inside the call, so the close state is read on the thread that changes it.
    if (!CloseAsked()) target_.ShowMessage(message);
  });
}

void GuiThreadPort::OpenInTextViewer(const std::string& fileName) {
  OnGuiThread([&] { target_.OpenInTextViewer(fileName); });
}

void GuiThreadPort::NoteWorkEnded(bool failed) {
  OnGuiThread([&] {
    if (hooks_.workDone) hooks_.workDone(failed);
    target_.NoteWorkEnded(failed);
  });
}

void GuiThreadPort::ShowRunFinished(const DialogMessage& message) {
  OnGuiThread([&] {
    // Before the box, which waits for the user: reading time must not count as run time.
    if (hooks_.workDone) hooks_.workDone(false);
    if (!CloseAsked()) target_.ShowRunFinished(message);
  });
}

bool GuiThreadPort::ConfirmRun(const RunEstimate& estimate) {
  bool accepted = false;
  OnGuiThread([&] {
    // A pending close declines the run without asking.
    accepted = !CloseAsked() && target_.ConfirmRun(estimate);
    if (hooks_.estimateAnswered) hooks_.estimateAnswered(estimate.seconds, accepted);
  });
  return accepted;
}

CountChoice GuiThreadPort::RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) {
  CountChoice choice{};
  OnGuiThread([&] { choice = target_.RunRecordCountDialog(recordCount, duplicatePercent); });
  return choice;
}

int32_t GuiThreadPort::RunSortKeyDialog(int32_t keySelection) {
  int32_t code = DialogCancelled;
  OnGuiThread([&] { code = target_.RunSortKeyDialog(keySelection); });
  return code;
}

int32_t GuiThreadPort::RunCompareChoiceDialog() {
  int32_t choice = DialogCancelled;
  OnGuiThread([&] { choice = target_.RunCompareChoiceDialog(); });
  return choice;
}

int32_t GuiThreadPort::RunSearchKeyDialog(SearchKeySettings& settings) {
  int32_t result = DialogCancelled;
  // The dialog can use the caller's settings directly, since a calling worker stays blocked
  // meanwhile.
  OnGuiThread([&] { result = target_.RunSearchKeyDialog(settings); });
  return result;
}

std::optional<uint32_t> GuiThreadPort::RunQuickSortOptionDialog(int32_t pickupCutoff) {
  std::optional<uint32_t> value;
  OnGuiThread([&] { value = target_.RunQuickSortOptionDialog(pickupCutoff); });
  return value;
}

void GuiThreadPort::RefreshLabels() {
  OnGuiThread([&] { target_.RefreshLabels(); });
}

}  // namespace fixrec::gui
