/*
 * Builds the controls of the search demo window and ties each button to a SearchWindow command.
 * Plain commands run within the click on the model that commandModel returns, while the four
 * searches go through StartRun with a check of whether they can start. The layouts are put
 * together from the inside out, group by group, and joined into the window's own layout at the
 * end.
 */
#include "app/qt/search_demo_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/control_ids.h"
#include "app/qt/demo_window_parts.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

SearchDemoDialog::SearchDemoDialog(DemoState& state, QtUiPort& port, QWidget* parent)
    : DemoWindowShell(state, port, SearchWindowIds::Window, SearchWindowTitle, parent) {
  // The controls must exist before Open, which shows the model's first texts in the labels.
  BuildControls();
  Open();
}

void SearchDemoDialog::BuildControls() {
  // Each button calls one command of the model.
  auto button = [this](const char* id, const char* text, auto command) {
    QPushButton* pushButton = NewButton(id, text);
    // The command is captured by value because the helper's arguments are gone by the time of a
    // click. The model is fetched anew at each click, and the connection ends with the window.
    connect(pushButton, &QPushButton::clicked, this, [this, command] { command(commandModel()); });
    return pushButton;
  };
  // A run button makes the run's checks here and hands a run that may start to the worker.
  auto runButton = [this](const char* id, const char* text, auto canStart, auto command) {
    QPushButton* pushButton = NewButton(id, text);
    // Check and command are both kept by value in the connection, since they are needed long after
    // BuildControls has returned.
    connect(pushButton, &QPushButton::clicked, this,
            [this, canStart, command] { StartRun(canStart, command); });
    return pushButton;
  };
  // The three hash searches share this check; the normal search brings its own.
  const auto hashCanStart = [](SearchWindow& m) { return m.HashSearchCanStart(); };

  QLabel* recordCount = NewStatusLabel(SearchWindowIds::RecordCount, 1);
  QLabel* keyStatus = NewStatusLabel(SearchWindowIds::KeyStatus, 1);
  QLabel* searchCount = NewStatusLabel(SearchWindowIds::SearchCount, 1);

  auto* table = new QGridLayout;
  table->addWidget(button(SearchWindowIds::CreateTable, "テーブル作成（ランダム）",
                          [](SearchWindow& m) { m.CreateTable(); }),
                   0, 0);
  table->addWidget(button(SearchWindowIds::SetKey, "キー設定", [](SearchWindow& m) { m.SetKey(); }),
                   0, 1);
  table->addWidget(
      button(SearchWindowIds::ListTable, "テーブル表示", [](SearchWindow& m) { m.ListTable(); }), 0,
      2);
  // Each status line spans the three button columns, so its text has the whole width of the group.
  table->addWidget(recordCount, 1, 0, 1, 3);
  table->addWidget(keyStatus, 2, 0, 1, 3);
  table->addWidget(searchCount, 3, 0, 1, 3);

  auto* random = new QVBoxLayout;
  random->addWidget(
      button(SearchWindowIds::ChangeRandom, "乱数変更", [](SearchWindow& m) { m.ChangeRandom(); }));
  random->addWidget(NewProcedureLabel());
  // The stretch takes the spare height and keeps the button and the label at the top.
  random->addStretch(1);

  auto* tableRow = new QHBoxLayout;
  // The group box has the only stretch factor in this row, so it takes the extra width when the
  // window grows.
  tableRow->addWidget(NewGroupBox(nullptr, "新規テーブル作成", table), 1);
  tableRow->addLayout(random);

  QLabel* registrationTime = NewStatusLabel(SearchWindowIds::RegistrationTime);
  QLabel* hashSearchTime = NewStatusLabel(SearchWindowIds::HashSearchTime);
  QLabel* hashStatus = NewStatusLabel(SearchWindowIds::HashStatus);
  QLabel* hashMatches = NewStatusLabel(SearchWindowIds::HashMatches);

  auto* hashButtons = new QHBoxLayout;
  hashButtons->addWidget(runButton(SearchWindowIds::HashSearch, "ハッシュ法検索", hashCanStart,
                                   [](SearchWindow& m) { m.RunHashSearch(); }));
  hashButtons->addWidget(runButton(SearchWindowIds::FastHashSearch, "ハッシュ法検索（高速版）",
                                   hashCanStart, [](SearchWindow& m) { m.RunFastHashSearch(); }));
  hashButtons->addWidget(runButton(SearchWindowIds::FastSimpleHashSearch,
                                   "ハッシュ法検索\n（高速簡易版）", hashCanStart,
                                   [](SearchWindow& m) { m.RunFastSimpleHashSearch(); }));
  // The four results stand two by two, so that the window fits a 600-pixel-high screen.
  auto* hashResults = new QGridLayout;
  hashResults->addWidget(registrationTime, 0, 0);
  hashResults->addWidget(hashSearchTime, 0, 1);
  hashResults->addWidget(hashStatus, 1, 0);
  hashResults->addWidget(hashMatches, 1, 1);
  auto* hash = new QVBoxLayout;
  hash->addLayout(hashButtons);
  hash->addLayout(hashResults);
  // Without the left alignment the layout would widen the button across the whole group.
  hash->addWidget(
      button(SearchWindowIds::Explain, "関数の説明", [](SearchWindow& m) { m.Explain(); }), 0,
      Qt::AlignLeft);

  QLabel* normalStatus = NewStatusLabel(SearchWindowIds::NormalStatus);
  QLabel* normalMatches = NewStatusLabel(SearchWindowIds::NormalMatches);
  auto* normal = new QVBoxLayout;
  // Aligned left for the same reason as the explanation button, while the two labels below it may
  // use the full width.
  normal->addWidget(runButton(
                        SearchWindowIds::NormalSearch, "通常検索",
                        [](SearchWindow& m) { return m.NormalSearchCanStart(); },
                        [](SearchWindow& m) { m.RunNormalSearch(); }),
                    0, Qt::AlignLeft);
  normal->addWidget(normalStatus);
  normal->addWidget(normalMatches);

  auto* bottomRow = new QHBoxLayout;
  // The stretch pushes the exit button to the right edge.
  bottomRow->addStretch(1);
  bottomRow->addWidget(NewExitButton(this));

  // Being made with the window as parent, this layout becomes the window's own, and the parts
  // added to it come to belong to the window.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewLibraryNote());
  layout->addLayout(tableRow);
  layout->addWidget(NewGroupBox(nullptr, "ハッシュ法", hash));
  layout->addWidget(NewGroupBox(nullptr, "通常検索", normal));
  layout->addLayout(bottomRow);
  // The window cannot be made smaller than its contents need but may grow, unlike the dialogs of
  // fixed size. On a screen too small for that, FitToScreen moves this layout into a scroll area
  // before the window is shown.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

}  // namespace fixrec::gui
