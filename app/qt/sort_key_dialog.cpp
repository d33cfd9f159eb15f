/*
 * Builds three key groups, each with a row of field buttons and a pair of direction buttons, and
 * below them the choice for records whose keys all match. The constructor unpacks the packed
 * selection into checked buttons; PressOk goes the other way, reading the checked buttons into
 * SortKeyFields, which PressSortKeyOk turns into a code or a refusal. Nothing has to be written
 * back after a refusal, since the buttons keep their state.
 */
#include "app/qt/sort_key_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"
#include "table/table_record.h"

namespace fixrec::gui {
namespace {

constexpr std::array<const char*, 3> KeyTitles{"ソート第１キー", "ソート第２キー",
                                               "ソート第３キー"};

}  // namespace

SortKeyDialog::SortKeyDialog(int32_t keySelection, ShowMessageFn showMessage, QWidget* parent)
    : QDialog(parent), showMessage_(std::move(showMessage)) {
  setObjectName(SortKeyDialogIds::Dialog);
  setWindowTitle(Text(SortKeyDialogTitle));

  auto* layout = new QVBoxLayout(this);
  for (int key = 0; key < 3; ++key) layout->addWidget(NewKeyGroup(key));
  layout->addWidget(NewTieGroup());
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The groups are created by NewKeyGroup and NewTieGroup, so the buttons can be checked only
  // after those calls.
  const SortKeyFields fields = UnpackSortKeyCode(keySelection);
  for (int key = 0; key < 3; ++key) {
    CheckPosition(*fieldGroups_[key], fields.keyField[key]);
    CheckPosition(*directionGroups_[key], fields.keyDirection[key]);
  }
  CheckPosition(*tieGroup_, fields.tieChoice);
  FocusFirstField(*fieldGroups_[0]);
}

// Builds the row for key 0, 1 or 2 and stores its two button groups under that index for the
// constructor and PressOk. Each key needs groups of its own: a group allows one checked button, so
// in a shared one a field picked for the second key would release that of the first. The groups
// belong to the dialog; they do not show anything themselves.
QWidget* SortKeyDialog::NewKeyGroup(int key) {
  auto* fields = new QButtonGroup(this);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(2);
  for (int field = 0; field <= LastFieldNumber; ++field) {
    QPushButton* button =
        NewPushLikeRadio(SortKeyDialogIds::FieldButton(key, field).c_str(), Field(field).label);
    fields->addButton(button, field);
    fieldRow->addWidget(button);
  }
  fieldGroups_[key] = fields;

  auto* directions = new QButtonGroup(this);
  // The pair stands one above the other, so that the key row fits an 800-pixel screen.
  auto* directionRow = new QVBoxLayout;
  directionRow->setSpacing(0);
  QRadioButton* ascending = NewRadio(SortKeyDialogIds::DirectionButton(key, 0).c_str(), "昇順");
  QRadioButton* descending = NewRadio(SortKeyDialogIds::DirectionButton(key, 1).c_str(), "降順");
  // The ids repeat the numbers given to DirectionButton: 0 is ascending, 1 is descending.
  directions->addButton(ascending, 0);
  directions->addButton(descending, 1);
  directionRow->addWidget(ascending);
  directionRow->addWidget(descending);
  directionGroups_[key] = directions;

  auto* row = new QHBoxLayout;
  row->addLayout(fieldRow);
  row->addWidget(NewGroupBox(nullptr, "", directionRow));
  return NewGroupBox(nullptr, KeyTitles[static_cast<size_t>(key)], row);
}

QWidget* SortKeyDialog::NewTieGroup() {
  tieGroup_ = new QButtonGroup(this);
  auto* choices = new QVBoxLayout;
  // One number serves as the button's name, its text's index in TieChoiceTexts and its group id,
  // so a change to the order of the texts changes what each id offers.
  for (int choice = 0; choice < 3; ++choice) {
    QRadioButton* radio =
        NewRadio(SortKeyDialogIds::TieButton(choice).c_str(), TieChoiceTexts[choice]);
    tieGroup_->addButton(radio, choice);
    choices->addWidget(radio);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(NewGroupBox(SortKeyDialogIds::TieGroup, "", choices));
  // Tells the user that tied records come out in no fixed order from the plain quick sort and the
  // pickup sort, and in ascending order from the bubble sort.
  row->addWidget(NewLabel(SortKeyDialogIds::TieNote,
                          "高速版でないクイックソート、\nピックアップソートは、順番不定\n"
                          "になります。バブルソートは、\nそのアルゴリズムの特徴から、\n"
                          "昇順になります。"));
  row->addStretch(1);
  return NewGroupBox(SortKeyDialogIds::TieFrame,
                     "キーが全て一致する時の、並び順の設定（クイックソート高速版の時のみ）", row);
}

void SortKeyDialog::PressOk() {
  SortKeyFields fields;
  for (int key = 0; key < 3; ++key) {
    fields.keyField[key] = CheckedPosition(*fieldGroups_[key]);
    fields.keyDirection[key] = CheckedPosition(*directionGroups_[key]);
  }
  fields.tieChoice = CheckedPosition(*tieGroup_);
  const SortKeyOk ok = PressSortKeyOk(fields);
  // A missing code means refusal: the message is shown over the open dialog, and code_ keeps the
  // value it had.
  if (!ok.code) {
    showMessage_(ok.message);
    return;
  }
  code_ = *ok.code;
  accept();
}

}  // namespace fixrec::gui
