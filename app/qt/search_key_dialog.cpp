/*
 * Builds a form with one exclusive group of field buttons and two number boxes, filled from the
 * settings it opens with. The group id of a button is its field number. PressOk gathers the form
 * into fields_ and PressSearchKeyOk judges it: with a result the dialog closes, without one the
 * texts of fields_ return to the boxes for another try. The caller's settings are not written
 * here.
 */
#include "app/qt/search_key_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"
#include "table/table_record.h"

namespace fixrec::gui {
SearchKeyDialog::SearchKeyDialog(const SearchKeySettings& settings, ShowMessageFn showMessage,
                                 QWidget* parent)
    : QDialog(parent),
      fields_(OpenSearchKeyFields(settings)),
      showMessage_(std::move(showMessage)),
      fieldGroup_(new QButtonGroup(this)),
      countBox_(NewEdit(SearchKeyDialogIds::CountBox)),
      percentBox_(NewEdit(SearchKeyDialogIds::PercentBox)) {
  setObjectName(SearchKeyDialogIds::Dialog);
  setWindowTitle(Text(SearchKeyDialogTitle));

  // "なし" alone on top, the ten fields in one row below it.
  auto* none = new QHBoxLayout;
  // The string from FieldButton is a temporary that lasts until the end of this statement, so its
  // c_str() holds for this call and no longer.
  QPushButton* noneButton =
      NewPushLikeRadio(SearchKeyDialogIds::FieldButton(NoField).c_str(), Field(NoField).label);
  // Without an explicit id QButtonGroup would hand out negative ones, beginning at -2.
  fieldGroup_->addButton(noneButton, 0);
  none->addWidget(noneButton);
  none->addStretch(1);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(2);
  for (int field = FirstFieldNumber; field <= LastFieldNumber; ++field) {
    QPushButton* button =
        NewPushLikeRadio(SearchKeyDialogIds::FieldButton(field).c_str(), Field(field).label);
    fieldGroup_->addButton(button, field);
    fieldRow->addWidget(button);
  }
  auto* buttons = new QVBoxLayout;
  buttons->addLayout(none);
  buttons->addLayout(fieldRow);

  auto* numbers = new QGridLayout;
  numbers->addWidget(NewLabel(nullptr, "検索数"), 0, 0);
  numbers->addWidget(countBox_, 0, 1);
  numbers->addWidget(NewLabel(nullptr, "一致させる検索率（％）"), 1, 0);
  numbers->addWidget(percentBox_, 1, 1);
  numbers->addWidget(NewLabel(nullptr, "前後以上"), 1, 2);
  numbers->setColumnStretch(3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewGroupBox(nullptr, "検索キー", buttons));
  layout->addLayout(numbers);
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Needs the complete group, so it follows the loop that adds the buttons.
  CheckPosition(*fieldGroup_, fields_.selection);
  FocusFirstField(*fieldGroup_);
  countBox_->setText(Text(fields_.countText));
  percentBox_->setText(Text(fields_.percentText));
}

// A refused OK also overwrites fields_, so a later cancel can leave refused input there. That is
// why the count and percentage mean something only when Result() is not DialogCancelled.
void SearchKeyDialog::PressOk() {
  fields_.selection = CheckedPosition(*fieldGroup_);
  fields_.countText = Utf8(countBox_->text());
  fields_.percentText = Utf8(percentBox_->text());
  const SearchKeyOk ok = PressSearchKeyOk(fields_);
  for (const DialogMessage& message : ok.messages) showMessage_(message);
  // Tests whether there is a result, not its value, so field 0 closes the dialog as well.
  if (ok.result) {
    result_ = *ok.result;
    accept();
    return;
  }
  countBox_->setText(Text(fields_.countText));
  percentBox_->setText(Text(fields_.percentText));
  SelectFocusedBox(*this);
}

}  // namespace fixrec::gui
