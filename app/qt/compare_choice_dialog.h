// The compare choice dialog ("比較選択"): the two sort results to compare byte for byte.
#ifndef FIXREC_APP_QT_COMPARE_CHOICE_DIALOG_H
#define FIXREC_APP_QT_COMPARE_CHOICE_DIALOG_H

#include <QDialog>

#include "app/core/dialog_rules.h"
#include "app/qt/show_message.h"

class QButtonGroup;

namespace fixrec::gui {

class CompareChoiceDialog : public QDialog {
 public:
  // Opens with the quick sort result chosen in both groups.
  explicit CompareChoiceDialog(ShowMessageFn showMessage, QWidget* parent = nullptr);

  // The accepted CompareChoice once OK closed the dialog; DialogCancelled otherwise.
  int32_t Choice() const { return choice_; }

 private:
  void PressOk();
  QWidget* NewChoiceGroup(const char* title, int firstId, QButtonGroup*& group);

  ShowMessageFn showMessage_;
  int32_t choice_ = DialogCancelled;
  QButtonGroup* first_ = nullptr;
  QButtonGroup* second_ = nullptr;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_COMPARE_CHOICE_DIALOG_H
