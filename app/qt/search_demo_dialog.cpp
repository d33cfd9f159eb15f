#include "app/qt/search_demo_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt/demo_window_parts.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

SearchDemoDialog::SearchDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent)
    : QDialog(parent), port_(port), model_(state, port, counter_) {
  SetUpDemoWindow(*this, "133", SearchWindowTitle);
  BuildControls();
  port_.Attach(this, [this] { ShowLabels(); });
  libraryMessages_.emplace(port_);
  open_ = true;
  model_.Open();
}

SearchDemoDialog::~SearchDemoDialog() { CloseModel(); }

void SearchDemoDialog::done(int result) {
  CloseModel();
  QDialog::done(result);
}

void SearchDemoDialog::CloseModel() {
  if (!open_) return;
  open_ = false;
  model_.Close();
  libraryMessages_.reset();
  port_.Detach();
}

void SearchDemoDialog::BuildControls() {
  // Each button calls one command of the model.
  auto button = [this](const char* id, const char* text, auto command) {
    QPushButton* pushButton = NewButton(id, text);
    connect(pushButton, &QPushButton::clicked, this, [this, command] { command(model_); });
    return pushButton;
  };

  recordCount_ = NewStatusLabel("1126", "レコード数：　未設定", 1);
  keyStatus_ = NewStatusLabel("1134", "検索キー：　未設定", 1);
  searchCount_ = NewStatusLabel("1127", "検索数：　未設定", 1);

  auto* table = new QGridLayout;
  table->addWidget(
      button("1003", "テーブル作成（ランダム）", [](SearchWindow& m) { m.CreateTable(); }), 0, 0);
  table->addWidget(button("1008", "キー設定", [](SearchWindow& m) { m.SetKey(); }), 0, 1);
  table->addWidget(button("1004", "テーブル表示", [](SearchWindow& m) { m.ListTable(); }), 0, 2);
  table->addWidget(recordCount_, 1, 0, 1, 3);
  table->addWidget(keyStatus_, 2, 0, 1, 3);
  table->addWidget(searchCount_, 3, 0, 1, 3);

  auto* random = new QVBoxLayout;
  random->addWidget(button("1133", "乱数変更", [](SearchWindow& m) { m.ChangeRandom(); }));
  random->addWidget(NewProcedureLabel());
  random->addStretch(1);

  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(NewGroupBox(nullptr, "新規テーブル作成", table), 1);
  tableRow->addLayout(random);

  registrationTime_ = NewStatusLabel("1129", "");
  hashSearchTime_ = NewStatusLabel("1130", "");
  hashStatus_ = NewStatusLabel("1125", "まだ測定されていません！");
  hashMatches_ = NewStatusLabel("1131", "");

  auto* hashButtons = new QHBoxLayout;
  hashButtons->addWidget(
      button("1120", "ハッシュ法検索", [](SearchWindow& m) { m.RunHashSearch(); }));
  hashButtons->addWidget(
      button("1122", "ハッシュ法検索（高速版）", [](SearchWindow& m) { m.RunFastHashSearch(); }));
  hashButtons->addWidget(button("1123", "ハッシュ法検索\n（高速簡易版）",
                                [](SearchWindow& m) { m.RunFastSimpleHashSearch(); }));
  auto* hash = new QVBoxLayout;
  hash->addLayout(hashButtons);
  hash->addWidget(registrationTime_);
  hash->addWidget(hashSearchTime_);
  hash->addWidget(hashStatus_);
  hash->addWidget(hashMatches_);
  hash->addWidget(button("1128", "関数の説明", [](SearchWindow& m) { m.Explain(); }), 0,
                  Qt::AlignLeft);

  normalStatus_ = NewStatusLabel("1112", "まだ測定されていません！");
  normalMatches_ = NewStatusLabel("1132", "");
  auto* normal = new QVBoxLayout;
  normal->addWidget(button("1121", "通常検索", [](SearchWindow& m) { m.RunNormalSearch(); }), 0,
                    Qt::AlignLeft);
  normal->addWidget(normalStatus_);
  normal->addWidget(normalMatches_);

  auto* bottomRow = new QHBoxLayout;
  bottomRow->addStretch(1);
  bottomRow->addWidget(NewExitButton(this));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLibraryNote());
  layout->addLayout(tableRow);
  layout->addWidget(NewGroupBox(nullptr, "ハッシュ法", hash));
  layout->addWidget(NewGroupBox(nullptr, "通常検索", normal));
  layout->addLayout(bottomRow);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void SearchDemoDialog::ShowLabels() {
  recordCount_->setText(Text(model_.recordCountText()));
  keyStatus_->setText(Text(model_.keyStatusText()));
  searchCount_->setText(Text(model_.searchCountText()));
  registrationTime_->setText(Text(model_.registrationTimeText()));
  hashSearchTime_->setText(Text(model_.hashSearchTimeText()));
  hashStatus_->setText(Text(model_.hashStatusText()));
  hashMatches_->setText(Text(model_.hashMatchText()));
  normalStatus_->setText(Text(model_.normalStatusText()));
  normalMatches_->setText(Text(model_.normalMatchText()));
  // Painted now: a run that follows blocks the event loop, and its "検索実行中..." must be on
  // screen meanwhile.
  repaint();
}

}  // namespace fixrec::gui
