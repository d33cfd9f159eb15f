#include "app/qt/dialog_parts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/core/control_ids.h"

namespace fixrec::gui {
namespace {

template <typename Widget>
Widget* Named(Widget* widget, const char* id) {
  if (id != nullptr) widget->setObjectName(QString::fromLatin1(id));
  return widget;
}

}  // namespace

QPushButton* NewButton(const char* id, const char* text) {
  return Named(new QPushButton(Text(text)), id);
}

QLabel* NewLabel(const char* id, const char* text) { return Named(new QLabel(Text(text)), id); }

QLineEdit* NewEdit(const char* id) { return Named(new QLineEdit, id); }

QRadioButton* NewRadio(const char* id, const char* text) {
  return Named(new QRadioButton(Text(text)), id);
}

QGroupBox* NewGroupBox(const char* id, const char* title, QLayout* content) {
  auto* box = Named(new QGroupBox(Text(title)), id);
  box->setLayout(content);
  return box;
}

QPushButton* NewPushLikeRadio(const char* id, const char* text) {
  QPushButton* button = NewButton(id, text);
  button->setCheckable(true);
  // The chosen button must stand out at a glance, not by a slightly darker shade; every state
  // shares one box (border and padding add up alike), so the button keeps its size, and the
  // box hugs the text, so that a row of eleven fields fits a 1024-pixel screen. The focus is
  // a thick orange frame, which shows on the blue of a chosen button as on the grey of the
  // others; its rule comes last, so that no other state hides it.
  button->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: #f6f6f6; color: #000000; border: 1px solid #8c8c8c;"
      " border-radius: 3px; padding: 3px 6px; }"
      "QPushButton:hover { background-color: #e3ecfa; }"
      "QPushButton:checked { background-color: #1f5fbf; color: #ffffff;"
      " border: 1px solid #0b3478; }"
      "QPushButton:disabled { color: #a0a0a0; }"
      "QPushButton:focus { border: 2px solid #e07800; padding: 2px 5px; }"));
  // Enter in the dialog presses OK, not the field button that has the focus.
  button->setAutoDefault(false);
  return button;
}

QBoxLayout* NewOkCancelRow(QDialog* dialog, std::function<void()> onOk) {
  QPushButton* ok = NewButton(CommonIds::Ok, "OK");
  QPushButton* cancel = NewButton(CommonIds::Cancel, "ｷｬﾝｾﾙ");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, [onOk = std::move(onOk)] { onOk(); });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

void SelectFocusedBox(QDialog& dialog) {
  if (auto* box = qobject_cast<QLineEdit*>(dialog.focusWidget())) box->selectAll();
}

void FocusFirstField(QButtonGroup& group) {
  QAbstractButton* first = group.checkedButton();
  if (first == nullptr && !group.buttons().isEmpty()) first = group.buttons().front();
  if (first != nullptr) first->setFocus(Qt::OtherFocusReason);
}

int CheckedPosition(const QButtonGroup& group) { return group.checkedId(); }

void CheckPosition(QButtonGroup& group, int position) {
  if (QAbstractButton* button = group.button(position)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group cannot uncheck its last button directly.
  const bool exclusive = group.exclusive();
  group.setExclusive(false);
  for (QAbstractButton* button : group.buttons()) button->setChecked(false);
  group.setExclusive(exclusive);
}

}  // namespace fixrec::gui
