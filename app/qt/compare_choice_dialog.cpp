/*
 * Shows two groups of three radio buttons side by side and stays open until OK meets a pair that
 * PressCompareChoiceOk accepts. Each button's group id is its result position, which PressOk reads
 * back from both groups.
 */
#include "app/qt/compare_choice_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

CompareChoiceDialog::CompareChoiceDialog(ShowMessageFn showMessage, QWidget* parent)
    : QDialog(parent), showMessage_(std::move(showMessage)) {
  setObjectName(CompareChoiceDialogIds::Dialog);
  setWindowTitle(Text(CompareChoiceTitle));

  auto* groups = new QHBoxLayout;
  groups->addWidget(NewChoiceGroup("比較１", CompareChoiceDialogIds::FirstGroupButton, first_));
  groups->addWidget(NewChoiceGroup("比較２", CompareChoiceDialogIds::SecondGroupButton, second_));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Sets group, the caller's first_ or second_, so both exist before OK can be pressed.
QWidget* CompareChoiceDialog::NewChoiceGroup(const char* title, int firstId, QButtonGroup*& group) {
  group = new QButtonGroup(this);
  auto* radios = new QVBoxLayout;
  // The object name counts from firstId, the group id from 0: the last radio is named firstId + 2
  // but reads back as 2.
  for (int result = 0; result < 3; ++result) {
    QRadioButton* radio =
        NewRadio(std::to_string(firstId + result).c_str(), ResultChoiceTexts[result]);
    group->addButton(radio, result);
    radios->addWidget(radio);
  }
  CheckPosition(*group, 0);
  return NewGroupBox(nullptr, title, radios);
}

void CompareChoiceDialog::PressOk() {
  const CompareChoiceOk ok =
      PressCompareChoiceOk(CheckedPosition(*first_), CheckedPosition(*second_));
  // A refused pair leaves choice_ untouched and the dialog open for another try.
  if (!ok.choice) {
    showMessage_(ok.message);
    return;
  }
  choice_ = *ok.choice;
  accept();
}

}  // namespace fixrec::gui
