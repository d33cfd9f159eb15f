/*
 * Shows each message box and dialog as a local object that runs modally until it closes, then
 * reads the answer from it before it is destroyed. Boxes, dialogs and demo windows all pass
 * through RunModal, which fits them to the screen and records them in openDialogs_. ModalParent
 * takes the last entry there, so a refusal raised inside a dialog opens over that dialog and not
 * over the window behind it. The attached window is held as a bare pointer, so Detach has to come
 * before that window is destroyed.
 */
#include "app/qt/qt_ui_port.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "app/core/control_ids.h"
#include "app/core/text_viewer.h"
#include "app/qt/compare_choice_dialog.h"
#include "app/qt/dialog_parts.h"
#include "app/qt/quick_sort_option_dialog.h"
#include "app/qt/record_count_dialog.h"
#include "app/qt/screen_fit.h"
#include "app/qt/search_key_dialog.h"
#include "app/qt/sort_key_dialog.h"
#include "app/qt/window_caption.h"

namespace fixrec::gui {
namespace {

// A box without icon, like the windows' own boxes, with buttons 1 "OK" and, if asked,
// 2 "ｷｬﾝｾﾙ", as in every dialog. An empty caption shows the title of the window the box belongs to.
void SetUpBox(QMessageBox& box, const DialogMessage& message, bool withCancel) {
  box.setObjectName(QString::fromLatin1(MessageBoxIds::Box));
  box.setWindowTitle(BoxTitle(message.caption, box.parentWidget()));
  box.setText(Text(message.text));
  box.setIcon(QMessageBox::NoIcon);
  // The default format guesses from the content whether it is rich text; plain text shows a "<" in
  // a message as it stands.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  ok->setText(QStringLiteral("OK"));
  ok->setObjectName(CommonIds::Ok);
  box.setDefaultButton(ok);
  if (withCancel) {
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(Text("ｷｬﾝｾﾙ"));
    cancel->setObjectName(CommonIds::Cancel);
    // Esc and the close box then count as this button, so ConfirmRun reads them as a refusal.
    box.setEscapeButton(cancel);
  }
}

}  // namespace

void QtUiPort::Attach(QWidget* window, std::function<void()> refreshLabels) {
  window_ = window;
  refreshLabels_ = std::move(refreshLabels);
}

void QtUiPort::Detach() {
  window_ = nullptr;
  refreshLabels_ = nullptr;
}

void QtUiPort::ShowMessage(const DialogMessage& message) {
  QMessageBox box(ModalParent());
  SetUpBox(box, message, false);
  RunModal(box);
}

bool QtUiPort::ConfirmRun(const RunEstimate& estimate) {
  QMessageBox box(ModalParent());
  SetUpBox(box, estimate.question, true);
  RunModal(box);
  // ExecModal returns nothing, so the answer is read from the box itself.
  return box.clickedButton() == box.button(QMessageBox::Ok);
}

void QtUiPort::OpenInTextViewer(const std::string& fileName) {
  // The viewer runs in a process of its own and tells nothing back, so a file that is not
  // there is reported here, where the user sees it.
  if (!QFileInfo::exists(QString::fromLocal8Bit(fileName.c_str()))) {
    ShowMessage({"ファイル「" + fileName + "」が見つかりません！", ""});
    return;
  }
  StartViewer(fileName);
}

void QtUiPort::StartViewer(const std::string& fileName) {
  fixrec::OpenInTextViewer(fileName.c_str());
}

CountChoice QtUiPort::RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) {
  // ModalParent() is read before RunModal adds the dialog to openDialogs_, so the parent is what
  // lies below it. The callback runs later, while the dialog is the last entry, and its box opens
  // over the dialog.
  RecordCountDialog dialog(
      recordCount, duplicatePercent, [this](const DialogMessage& m) { ShowMessage(m); },
      ModalParent());
  RunModal(dialog);
  return dialog.Choice();
}

int32_t QtUiPort::RunSortKeyDialog(int32_t keySelection) {
  SortKeyDialog dialog(
      keySelection, [this](const DialogMessage& m) { ShowMessage(m); }, ModalParent());
  RunModal(dialog);
  return dialog.Code();
}

int32_t QtUiPort::RunCompareChoiceDialog() {
  CompareChoiceDialog dialog([this](const DialogMessage& m) { ShowMessage(m); }, ModalParent());
  RunModal(dialog);
  return dialog.Choice();
}

int32_t QtUiPort::RunSearchKeyDialog(SearchKeySettings& settings) {
  SearchKeyDialog dialog(
      settings, [this](const DialogMessage& m) { ShowMessage(m); }, ModalParent());
  RunModal(dialog);
  // After a cancel the caller's settings stay as they were. The accepted field goes back as the
  // return value alone, and 0 is a valid one, hence the comparison with DialogCancelled.
  if (dialog.Result() != DialogCancelled) {
    settings.searchCount = dialog.SearchCount();
    settings.hitPercent = dialog.HitPercent();
  }
  return dialog.Result();
}

std::optional<uint32_t> QtUiPort::RunQuickSortOptionDialog(int32_t pickupCutoff) {
  QuickSortOptionDialog dialog(
      pickupCutoff, [this](const DialogMessage& m) { ShowMessage(m); }, ModalParent());
  RunModal(dialog);
  return dialog.Value();
}

void QtUiPort::RefreshLabels() {
  // Empty before Attach and after Detach, and calling an empty std::function throws.
  if (refreshLabels_) refreshLabels_();
}

void QtUiPort::ExecModal(QDialog& dialog) { dialog.exec(); }

// Nested calls return in reverse order, so pop_back removes the dialog this call pushed. With a
// demo window W, a dialog D over it and a refusal box B, the entries are W, D, B, and B has D as
// its parent.
void QtUiPort::RunModal(QDialog& dialog) {
  KeepTitleWhole(dialog);
  FitToScreen(dialog);
  openDialogs_.push_back(&dialog);
  ExecModal(dialog);
  openDialogs_.pop_back();
}

QWidget* QtUiPort::ModalParent() const {
  return openDialogs_.empty() ? window_ : openDialogs_.back();
}

}  // namespace fixrec::gui
