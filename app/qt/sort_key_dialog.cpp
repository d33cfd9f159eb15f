#include "app/qt/sort_key_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "app/qt/dialog_parts.h"
#include "table/table_record.h"

namespace fixrec::gui {
namespace {

// Control ids of one key's groups.
struct KeyControls {
  const char* title;
  int noneId;        // "なし"
  int firstFieldId;  // "ID"; the other nine fields follow
  int ascendingId;   // "昇順"; "降順" follows
};

constexpr std::array<KeyControls, 3> KeyControlIds{{
    {"ソート第１キー", 1087, 1077, 1110},
    {"ソート第２キー", 1088, 1089, 1112},
    {"ソート第３キー", 1099, 1100, 1114},
}};

constexpr int FirstTieId = 1116;

std::string Id(int id) { return std::to_string(id); }

}  // namespace

SortKeyDialog::SortKeyDialog(int32_t keySelection, ShowMessageFn showMessage, QWidget* parent)
    : QDialog(parent), showMessage_(std::move(showMessage)) {
  setObjectName("130");
  setWindowTitle(Text(SortKeyDialogTitle));

  auto* layout = new QVBoxLayout(this);
  for (int key = 0; key < 3; ++key) layout->addWidget(NewKeyGroup(key));
  layout->addWidget(NewTieGroup());
  layout->addLayout(NewOkCancelRow(this, [this] { PressOk(); }));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  const SortKeyFields fields = UnpackSortKeyCode(keySelection);
  for (int key = 0; key < 3; ++key) {
    CheckPosition(*fieldGroups_[key], fields.keyField[key]);
    CheckPosition(*directionGroups_[key], fields.keyDirection[key]);
  }
  CheckPosition(*tieGroup_, fields.tieChoice);
}

QWidget* SortKeyDialog::NewKeyGroup(int key) {
  const KeyControls& ids = KeyControlIds[key];
  auto* fields = new QButtonGroup(this);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(2);
  for (int field = 0; field <= LastFieldNumber; ++field) {
    const int id = field == 0 ? ids.noneId : ids.firstFieldId + field - 1;
    QPushButton* button = NewPushLikeRadio(Id(id).c_str(), Field(field).label);
    fields->addButton(button, field);
    fieldRow->addWidget(button);
  }
  fieldGroups_[key] = fields;

  auto* directions = new QButtonGroup(this);
  auto* directionRow = new QHBoxLayout;
  QRadioButton* ascending = NewRadio(Id(ids.ascendingId).c_str(), "昇順");
  QRadioButton* descending = NewRadio(Id(ids.ascendingId + 1).c_str(), "降順");
  directions->addButton(ascending, 0);
  directions->addButton(descending, 1);
  directionRow->addWidget(ascending);
  directionRow->addWidget(descending);
  directionGroups_[key] = directions;

  auto* row = new QHBoxLayout;
  row->addLayout(fieldRow);
  row->addWidget(NewGroupBox(nullptr, "", directionRow));
  return NewGroupBox(nullptr, ids.title, row);
}

QWidget* SortKeyDialog::NewTieGroup() {
  tieGroup_ = new QButtonGroup(this);
  auto* choices = new QVBoxLayout;
  for (int choice = 0; choice < 3; ++choice) {
    QRadioButton* radio = NewRadio(Id(FirstTieId + choice).c_str(), TieChoiceTexts[choice]);
    tieGroup_->addButton(radio, choice);
    choices->addWidget(radio);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(NewGroupBox("1134", "", choices));
  row->addWidget(NewLabel("1136",
                          "高速版でないクイックソート、\nピックアップソートは、順番不定\n"
                          "になります。バブルソートは、\nそのアルゴリズムの特徴から、\n"
                          "昇順になります。"));
  row->addStretch(1);
  return NewGroupBox("1135", "キーが全て一致する時の、並び順の設定（クイックソート高速版の時のみ）",
                     row);
}

void SortKeyDialog::PressOk() {
  SortKeyFields fields;
  for (int key = 0; key < 3; ++key) {
    fields.keyField[key] = CheckedPosition(*fieldGroups_[key]);
    fields.keyDirection[key] = CheckedPosition(*directionGroups_[key]);
  }
  fields.tieChoice = CheckedPosition(*tieGroup_);
  const SortKeyOk ok = PressSortKeyOk(fields);
  if (!ok.code) {
    showMessage_(ok.message);
    return;
  }
  code_ = *ok.code;
  accept();
}

}  // namespace fixrec::gui
