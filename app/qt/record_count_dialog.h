// The record count dialog ("レコード数入力"): the number of records of a new table and the
// percentage of repeated field values.
#ifndef FIXREC_APP_QT_RECORD_COUNT_DIALOG_H
#define FIXREC_APP_QT_RECORD_COUNT_DIALOG_H

#include <QDialog>

#include "app/core/record_count_rules.h"
#include "app/qt/show_message.h"

class QLineEdit;

namespace fixrec::gui {

class RecordCountDialog : public QDialog {
 public:
  // Opens with the two values in their boxes; refusals go to showMessage.
  RecordCountDialog(int32_t recordCount, int32_t duplicatePercent, ShowMessageFn showMessage,
                    QWidget* parent = nullptr);

  // The packed CountChoice once OK closed the dialog; DialogCancelled otherwise.
  CountChoice Choice() const { return choice_; }

 private:
  void PressOk();

  RecordCountFields fields_;
  ShowMessageFn showMessage_;
  CountChoice choice_ = DialogCancelled;
  QLineEdit* countBox_;
  QLineEdit* percentBox_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_RECORD_COUNT_DIALOG_H
