// The sort key dialog ("ソートキー選択"): up to three sort keys with their directions, and the
// order the fast quick sort gives records whose keys are all equal.
#ifndef FIXREC_APP_QT_SORT_KEY_DIALOG_H
#define FIXREC_APP_QT_SORT_KEY_DIALOG_H

#include <QDialog>
#include <array>

#include "app/core/sort_key_rules.h"
#include "app/core/ui_port.h"
#include "app/qt/show_message.h"

class QButtonGroup;

namespace fixrec::gui {

class SortKeyDialog : public QDialog {
 public:
  // Opens with the choice packed in keySelection (a SortKeyCode).
  SortKeyDialog(int32_t keySelection, ShowMessageFn showMessage, QWidget* parent = nullptr);

  // The accepted SortKeyCode once OK closed the dialog; DialogCancelled otherwise.
  int32_t Code() const { return code_; }

 private:
  void PressOk();
  QWidget* NewKeyGroup(int key);
  QWidget* NewTieGroup();

  ShowMessageFn showMessage_;
  int32_t code_ = DialogCancelled;
  std::array<QButtonGroup*, 3> fieldGroups_{};
  std::array<QButtonGroup*, 3> directionGroups_{};
  QButtonGroup* tieGroup_ = nullptr;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SORT_KEY_DIALOG_H
