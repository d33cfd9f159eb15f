// The quick sort option dialog ("クイックソートのオプション"): the part size at or below which
// the quick sorts hand over to the pickup sort.
#ifndef FIXREC_APP_QT_QUICK_SORT_OPTION_DIALOG_H
#define FIXREC_APP_QT_QUICK_SORT_OPTION_DIALOG_H

#include <QDialog>
#include <optional>

#include "app/core/dialog_rules.h"
#include "app/qt/show_message.h"

class QLineEdit;

namespace fixrec::gui {

class QuickSortOptionDialog : public QDialog {
 public:
  // Opens with pickupCutoff in its box; the parse prompt goes to showMessage.
  QuickSortOptionDialog(int32_t pickupCutoff, ShowMessageFn showMessage, QWidget* parent = nullptr);

  // The number OK closed the dialog with; nothing when it was cancelled.
  std::optional<uint32_t> Value() const { return value_; }

 private:
  void PressOk();

  int32_t openingCutoff_;
  ShowMessageFn showMessage_;
  std::optional<uint32_t> value_;
  QLineEdit* cutoffBox_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_QUICK_SORT_OPTION_DIALOG_H
