/*
 * Builds a form of two text boxes and leaves the judgement of their contents to
 * PressRecordCountOk. PressOk copies the texts into fields_, shows the messages that come back,
 * then either stores the choice and closes, or writes the texts of fields_ back and stays open. A
 * dialog closed in another way keeps choice_ at DialogCancelled.
 */
#include "app/qt/record_count_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

// Each value goes into fields_ as a number and as text: 500 and 10 also give "500" and "10".
RecordCountDialog::RecordCountDialog(int32_t recordCount, int32_t duplicatePercent,
                                     ShowMessageFn showMessage, QWidget* parent)
    : QDialog(parent),
      fields_{recordCount, duplicatePercent, std::to_string(recordCount),
              std::to_string(duplicatePercent)},
      showMessage_(std::move(showMessage)),
      countBox_(NewEdit(RecordCountDialogIds::CountBox)),
      percentBox_(NewEdit(RecordCountDialogIds::PercentBox)) {
  setObjectName(RecordCountDialogIds::Dialog);
  setWindowTitle(Text("レコード数入力"));

  countBox_->setText(Text(fields_.countText));
  percentBox_->setText(Text(fields_.percentText));
  // The count box has the focus first: what the user types replaces the offered value.
  countBox_->selectAll();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLabel(nullptr, "レコードの数を入力して下さい"));
  layout->addWidget(countBox_);
  layout->addWidget(NewLabel(nullptr, "第１キーが一致すると、第２キー\nのソートが確認できます。"));
  layout->addWidget(NewLabel(nullptr, "一致するキーを何％入れるかを\n指定して下さい"));
  layout->addWidget(percentBox_);
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RecordCountDialog::PressOk() {
  fields_.countText = Utf8(countBox_->text());
  fields_.percentText = Utf8(percentBox_->text());
  const RecordCountOk ok = PressRecordCountOk(fields_);
  // Messages are shown whether or not the dialog closes, and while it is still open.
  for (const DialogMessage& message : ok.messages) showMessage_(message);
  if (ok.closes) {
    choice_ = ok.choice;
    accept();
    return;
  }
  countBox_->setText(Text(fields_.countText));
  percentBox_->setText(Text(fields_.percentText));
  // Comes after the boxes are filled, because setText clears a selection.
  SelectFocusedBox(*this);
}

}  // namespace fixrec::gui
