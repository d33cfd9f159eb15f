/*
 * Offers the current cutoff in an edit box and, on OK, lets PressQuickSortOptionOk turn the text
 * and the opening value into the result. Only PressOk fills value_, so after a cancel the caller
 * gets an empty optional.
 */
#include "app/qt/quick_sort_option_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

QuickSortOptionDialog::QuickSortOptionDialog(int32_t pickupCutoff, ShowMessageFn showMessage,
                                             QWidget* parent)
    : QDialog(parent),
      openingCutoff_(pickupCutoff),
      showMessage_(std::move(showMessage)),
      cutoffBox_(NewEdit(QuickSortOptionDialogIds::CutoffBox)) {
  setObjectName(QuickSortOptionDialogIds::Dialog);
  setWindowTitle(Text(QuickSortOptionTitle));
  cutoffBox_->setText(Text(std::to_string(pickupCutoff)));
  // What the user types replaces the offered value.
  cutoffBox_->selectAll();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLabel(nullptr,
                             "ソートの分割が進んで、十分細かくなると\n"
                             "最後にピックアップソートを呼び出します\n"
                             "（この方が高速になります）\n"
                             "分割したレコードが何個以下になると\n"
                             "ピックアップソートを呼び出すかを指定して\n"
                             "下さい。デフォルトは３２です。８以下は\n"
                             "指定できません！"));
  layout->addWidget(cutoffBox_);
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  // The window takes exactly the size its layout asks for, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void QuickSortOptionDialog::PressOk() {
  const QuickSortOptionOk ok = PressQuickSortOptionOk(Utf8(cutoffBox_->text()), openingCutoff_);
  // A prompt does not keep the dialog open: it is shown over it first, then the value is stored
  // and the dialog closes.
  if (ok.prompt) showMessage_(*ok.prompt);
  value_ = ok.value;
  accept();
}

}  // namespace fixrec::gui
