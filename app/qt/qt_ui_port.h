// The UI port of the desktop program: modal QMessageBoxes and the dialogs of this folder, shown
// over the window the port belongs to.
#ifndef FIXREC_APP_QT_QT_UI_PORT_H
#define FIXREC_APP_QT_QT_UI_PORT_H

#include <functional>
#include <vector>

#include "app/core/ui_port.h"

class QDialog;
class QWidget;

namespace fixrec::gui {

class QtUiPort : public UiPort {
 public:
  QtUiPort() = default;
  QtUiPort(const QtUiPort&) = delete;
  QtUiPort& operator=(const QtUiPort&) = delete;

  // The window over which the boxes and dialogs open, and what RefreshLabels calls to show
  // the window's texts.
  void Attach(QWidget* window, std::function<void()> refreshLabels);
  void Detach();

  // Runs a demo window modally until it closes; the window attaches itself while it is open.
  void RunWindow(QDialog& window) { RunModal(window); }

  void ShowMessage(const DialogMessage& message) override;
  // Starts the viewer on fileName, or, when there is no such file, says so in a box that
  // names it.
  void OpenInTextViewer(const std::string& fileName) override;
  bool ConfirmRun(const RunEstimate& estimate) override;
  CountChoice RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) override;
  int32_t RunSortKeyDialog(int32_t keySelection) override;
  int32_t RunCompareChoiceDialog() override;
  int32_t RunSearchKeyDialog(SearchKeySettings& settings) override;
  std::optional<uint32_t> RunQuickSortOptionDialog(int32_t pickupCutoff) override;
  void RefreshLabels() override;

 protected:
  // Runs dialog (a dialog of this folder or a QMessageBox) modally until it closes. Tests
  // replace it to answer the dialog by clicking its widgets instead of waiting for a user.
  virtual void ExecModal(QDialog& dialog);
  // Starts the text viewer on fileName, which exists. Tests replace it to record the file.
  virtual void StartViewer(const std::string& fileName);

 private:
  void RunModal(QDialog& dialog);
  // The innermost open dialog, or the window when none is open.
  QWidget* ModalParent() const;

  QWidget* window_ = nullptr;
  std::function<void()> refreshLabels_;
  std::vector<QDialog*> openDialogs_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_QT_UI_PORT_H
