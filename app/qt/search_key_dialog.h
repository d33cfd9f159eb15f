// The search key dialog ("検索キー選択"): the search field, the number of searches of a run and
// the share of search keys taken from the table.
#ifndef FIXREC_APP_QT_SEARCH_KEY_DIALOG_H
#define FIXREC_APP_QT_SEARCH_KEY_DIALOG_H

#include <QDialog>

#include "app/core/dialog_rules.h"
#include "app/qt/show_message.h"

class QButtonGroup;
class QLineEdit;

namespace fixrec::gui {

class SearchKeyDialog : public QDialog {
 public:
  // Opens with the field, the count and the percentage of settings.
  SearchKeyDialog(const SearchKeySettings& settings, ShowMessageFn showMessage,
                  QWidget* parent = nullptr);

  // The accepted field number 0 .. 10 once OK closed the dialog; DialogCancelled otherwise.
  int32_t Result() const { return result_; }
  // The accepted search count and hit percentage (valid when Result() is not cancelled).
  int32_t SearchCount() const { return fields_.searchCount; }
  int32_t HitPercent() const { return fields_.hitPercent; }

 private:
  void PressOk();

  SearchKeyFields fields_;
  ShowMessageFn showMessage_;
  int32_t result_ = DialogCancelled;
  QButtonGroup* fieldGroup_;
  QLineEdit* countBox_;
  QLineEdit* percentBox_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_SEARCH_KEY_DIALOG_H
