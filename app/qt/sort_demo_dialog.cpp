/*
 * Lays out the window's buttons and labels and ties the command buttons to SortWindow calls. Plain
 * commands run straight from the click through commandModel(), while sort runs go through
 * StartRun, which takes a check and the work as two separate callables. The three sort columns
 * repeat one pattern of run, time, list, check and explain, with a ResultSlot naming the result
 * that the list and check buttons act on.
 */
#include "app/qt/sort_demo_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/control_ids.h"
#include "app/qt/demo_window_parts.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

SortDemoDialog::SortDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent)
    : DemoWindowShell(state, port, SortWindowIds::Window, SortWindowTitle, parent) {
  // The controls must exist before Open(), because opening makes the model show its first texts
  // and the labels have to be there to receive them.
  BuildControls();
  Open();
}

void SortDemoDialog::BuildControls() {
  // Each button calls one command of the model.
  auto button = [this](const char* id, const char* text, auto command) {
    QPushButton* pushButton = NewButton(id, text);
    // The model is fetched at click time, not while the window is being built. Passing this as the
    // context object drops the connection when the window is destroyed, so the captured pointer is
    // not used after that.
    connect(pushButton, &QPushButton::clicked, this, [this, command] { command(commandModel()); });
    return pushButton;
  };
  // A run button makes the run's checks here and hands a run that may start to the worker.
  auto runButton = [this](const char* id, const char* text, SortRunKind kind) {
    QPushButton* pushButton = NewButton(id, text);
    connect(pushButton, &QPushButton::clicked, this, [this, kind] {
      // The first callable answers whether the run may start, the second does the timed run. Both
      // capture just kind, by value, so they hold no reference to this handler's locals. As the
      // second is meant for the worker, it must not touch widgets.
      StartRun([kind](SortWindow& m) { return m.SortRunCanStart(kind); },
               [kind](SortWindow& m) { m.TimedSortRun(kind); });
    });
    return pushButton;
  };

  auto* tableButtons = new QVBoxLayout;
  tableButtons->addWidget(button(SortWindowIds::CreateTable, "テーブル作成（ランダム）",
                                 [](SortWindow& m) { m.CreateTable(); }));
  tableButtons->addWidget(
      button(SortWindowIds::SetKeys, "キー設定", [](SortWindow& m) { m.SetKeys(); }));
  tableButtons->addWidget(
      button(SortWindowIds::ListTable, "テーブル表示", [](SortWindow& m) { m.ListTable(); }));

  QLabel* recordCount = NewStatusLabel(SortWindowIds::RecordCount, 1);
  QLabel* keyStatus = NewStatusLabel(SortWindowIds::KeyStatus, 1);
  auto* tableTexts = new QVBoxLayout;
  tableTexts->addWidget(recordCount);
  tableTexts->addWidget(keyStatus);
  tableTexts->addWidget(NewProcedureLabel());
  tableTexts->addStretch(1);

  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(NewGroupBox(nullptr, "新規テーブル作成", tableButtons));
  tableRow->addLayout(tableTexts, 1);

  QLabel* quickTime = NewStatusLabel(SortWindowIds::QuickTime);
  QLabel* pickupTime = NewStatusLabel(SortWindowIds::PickupTime);
  QLabel* bubbleTime = NewStatusLabel(SortWindowIds::BubbleTime);

  auto* quick = new QVBoxLayout;
  quick->addWidget(button(SortWindowIds::QuickSortOption, "オプション",
                          [](SortWindow& m) { m.SetQuickSortOption(); }));
  quick->addWidget(runButton(SortWindowIds::QuickSort, "クイックソート", SortRunKind::Quick));
  quick->addWidget(
      runButton(SortWindowIds::FastQuickSort, "クイックソート高速版", SortRunKind::FastQuick));
  // One label and one slot serve both quick sorts: the list and check buttons below name
  // ResultSlot::Quick and have no way to tell the normal version from the fast one.
  quick->addWidget(quickTime);
  quick->addWidget(button(SortWindowIds::ListQuickResult, "テーブル表示",
                          [](SortWindow& m) { m.ListResult(ResultSlot::Quick); }));
  quick->addWidget(button(SortWindowIds::CheckQuickResult, "ソート順チェック",
                          [](SortWindow& m) { m.CheckResult(ResultSlot::Quick); }));
  quick->addWidget(button(SortWindowIds::ExplainQuickSort, "関数の説明",
                          [](SortWindow& m) { m.ExplainQuickSort(); }));

  auto* pickup = new QVBoxLayout;
  pickup->addWidget(
      runButton(SortWindowIds::PickupSort, "ピックアップソート", SortRunKind::Pickup));
  pickup->addWidget(pickupTime);
  pickup->addWidget(button(SortWindowIds::ListPickupResult, "テーブル表示",
                           [](SortWindow& m) { m.ListResult(ResultSlot::Pickup); }));
  pickup->addWidget(button(SortWindowIds::CheckPickupResult, "ソート順チェック",
                           [](SortWindow& m) { m.CheckResult(ResultSlot::Pickup); }));
  // Pickup and bubble sort share one explanation, so this button and the one in the bubble column
  // call the same command.
  pickup->addWidget(button(SortWindowIds::ExplainPickupSort, "関数の説明",
                           [](SortWindow& m) { m.ExplainPickupBubbleSort(); }));
  // This column holds five widgets against the quick sort's seven; the stretch takes the spare
  // height at the bottom and keeps the buttons together at the top.
  pickup->addStretch(1);

  auto* bubble = new QVBoxLayout;
  bubble->addWidget(runButton(SortWindowIds::BubbleSort, "バブルソート", SortRunKind::Bubble));
  bubble->addWidget(bubbleTime);
  bubble->addWidget(button(SortWindowIds::ListBubbleResult, "テーブル表示",
                           [](SortWindow& m) { m.ListResult(ResultSlot::Bubble); }));
  bubble->addWidget(button(SortWindowIds::CheckBubbleResult, "ソート順チェック",
                           [](SortWindow& m) { m.CheckResult(ResultSlot::Bubble); }));
  bubble->addWidget(button(SortWindowIds::ExplainBubbleSort, "関数の説明",
                           [](SortWindow& m) { m.ExplainPickupBubbleSort(); }));
  bubble->addStretch(1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(NewGroupBox(nullptr, "クイックソート", quick));
  columns->addWidget(NewGroupBox(nullptr, "ピックアップソート", pickup));
  columns->addWidget(NewGroupBox(nullptr, "バブルソート", bubble));

  auto* bottomRow = new QHBoxLayout;
  bottomRow->addWidget(button(SortWindowIds::CompareResults, "実行結果比較",
                              [](SortWindow& m) { m.CompareResults(); }));
  bottomRow->addStretch(1);
  bottomRow->addWidget(NewExitButton(this));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLibraryNote());
  layout->addLayout(tableRow);
  layout->addLayout(columns);
  layout->addLayout(bottomRow);
  // Makes the layout's minimum the window's smallest size; the user can still enlarge it.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

}  // namespace fixrec::gui
