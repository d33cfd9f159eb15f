#include "app/qt/sort_demo_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt/demo_window_parts.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

SortDemoDialog::SortDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent)
    : QDialog(parent), port_(port), model_(state, port, counter_) {
  SetUpDemoWindow(*this, "102", SortWindowTitle);
  BuildControls();
  port_.Attach(this, [this] { ShowLabels(); });
  libraryMessages_.emplace(port_);
  open_ = true;
  model_.Open();
}

SortDemoDialog::~SortDemoDialog() { CloseModel(); }

void SortDemoDialog::done(int result) {
  CloseModel();
  QDialog::done(result);
}

void SortDemoDialog::CloseModel() {
  if (!open_) return;
  open_ = false;
  model_.Close();
  libraryMessages_.reset();
  port_.Detach();
}

void SortDemoDialog::BuildControls() {
  // Each button calls one command of the model.
  auto button = [this](const char* id, const char* text, auto command) {
    QPushButton* pushButton = NewButton(id, text);
    connect(pushButton, &QPushButton::clicked, this, [this, command] { command(model_); });
    return pushButton;
  };

  auto* tableButtons = new QVBoxLayout;
  tableButtons->addWidget(
      button("1003", "テーブル作成（ランダム）", [](SortWindow& m) { m.CreateTable(); }));
  tableButtons->addWidget(button("1008", "キー設定", [](SortWindow& m) { m.SetKeys(); }));
  tableButtons->addWidget(button("1004", "テーブル表示", [](SortWindow& m) { m.ListTable(); }));

  recordCount_ = NewStatusLabel("1126", "レコード数：　未設定", 1);
  keyStatus_ = NewStatusLabel("1134", "ソートキー：　未設定", 1);
  auto* tableTexts = new QVBoxLayout;
  tableTexts->addWidget(recordCount_);
  tableTexts->addWidget(keyStatus_);
  tableTexts->addWidget(NewProcedureLabel());
  tableTexts->addStretch(1);

  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(NewGroupBox(nullptr, "新規テーブル作成", tableButtons));
  tableRow->addLayout(tableTexts, 1);

  const char* initialTime = "時間：    0000 ms(ミリ秒)";
  quickTime_ = NewStatusLabel("1111", initialTime);
  pickupTime_ = NewStatusLabel("1112", initialTime);
  bubbleTime_ = NewStatusLabel("1113", initialTime);

  auto* quick = new QVBoxLayout;
  quick->addWidget(button("1116", "オプション", [](SortWindow& m) { m.SetQuickSortOption(); }));
  quick->addWidget(
      button("1005", "クイックソート", [](SortWindow& m) { m.TimedSortRun(SortRunKind::Quick); }));
  quick->addWidget(button("1019", "クイックソート高速版",
                          [](SortWindow& m) { m.TimedSortRun(SortRunKind::FastQuick); }));
  quick->addWidget(quickTime_);
  quick->addWidget(
      button("1009", "テーブル表示", [](SortWindow& m) { m.ListResult(ResultSlot::Quick); }));
  quick->addWidget(
      button("1015", "ソート順チェック", [](SortWindow& m) { m.CheckResult(ResultSlot::Quick); }));
  quick->addWidget(button("1011", "関数の説明", [](SortWindow& m) { m.ExplainQuickSort(); }));

  auto* pickup = new QVBoxLayout;
  pickup->addWidget(button("1006", "ピックアップソート",
                           [](SortWindow& m) { m.TimedSortRun(SortRunKind::Pickup); }));
  pickup->addWidget(pickupTime_);
  pickup->addWidget(
      button("1010", "テーブル表示", [](SortWindow& m) { m.ListResult(ResultSlot::Pickup); }));
  pickup->addWidget(
      button("1017", "ソート順チェック", [](SortWindow& m) { m.CheckResult(ResultSlot::Pickup); }));
  pickup->addWidget(
      button("1012", "関数の説明", [](SortWindow& m) { m.ExplainPickupBubbleSort(); }));
  pickup->addStretch(1);

  auto* bubble = new QVBoxLayout;
  bubble->addWidget(
      button("1007", "バブルソート", [](SortWindow& m) { m.TimedSortRun(SortRunKind::Bubble); }));
  bubble->addWidget(bubbleTime_);
  bubble->addWidget(
      button("1013", "テーブル表示", [](SortWindow& m) { m.ListResult(ResultSlot::Bubble); }));
  bubble->addWidget(
      button("1018", "ソート順チェック", [](SortWindow& m) { m.CheckResult(ResultSlot::Bubble); }));
  bubble->addWidget(
      button("1014", "関数の説明", [](SortWindow& m) { m.ExplainPickupBubbleSort(); }));
  bubble->addStretch(1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(NewGroupBox(nullptr, "クイックソート", quick));
  columns->addWidget(NewGroupBox(nullptr, "ピックアップソート", pickup));
  columns->addWidget(NewGroupBox(nullptr, "バブルソート", bubble));

  auto* bottomRow = new QHBoxLayout;
  bottomRow->addWidget(button("1016", "実行結果比較", [](SortWindow& m) { m.CompareResults(); }));
  bottomRow->addStretch(1);
  bottomRow->addWidget(NewExitButton(this));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLibraryNote());
  layout->addLayout(tableRow);
  layout->addLayout(columns);
  layout->addLayout(bottomRow);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void SortDemoDialog::ShowLabels() {
  quickTime_->setText(Text(model_.quickTimeText()));
  pickupTime_->setText(Text(model_.pickupTimeText()));
  bubbleTime_->setText(Text(model_.bubbleTimeText()));
  recordCount_->setText(Text(model_.recordCountText()));
  keyStatus_->setText(Text(model_.keyStatusText()));
  // Painted now, not when the event loop next runs: a run that follows blocks the loop and its
  // "ソート実行中..." must be on screen meanwhile.
  repaint();
}

}  // namespace fixrec::gui
