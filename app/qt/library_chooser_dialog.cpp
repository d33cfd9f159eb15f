#include "app/qt/library_chooser_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/control_ids.h"
#include "app/qt/app_icon.h"
#include "app/qt/dialog_parts.h"
#include "app/qt/opening_click_guard.h"
#include "app/qt/search_demo_dialog.h"
#include "app/qt/sort_demo_dialog.h"

namespace fixrec::gui {

LibraryChooserDialog::LibraryChooserDialog(DemoState& state, QtUiPort& port, QWidget* parent)
    : QDialog(parent), state_(state), port_(port) {
  setObjectName(LibraryChooserIds::Window);
  setWindowTitle(Text("ライブラリ選択"));
  setWindowIcon(ApplicationIcon());

  QPushButton* sortDemo =
      NewButton(LibraryChooserIds::SortDemo, "高速ソートアルゴリズムライブラリ（関数）");
  QPushButton* searchDemo =
      NewButton(LibraryChooserIds::SearchDemo, "高速検索アルゴリズムライブラリ（関数）");
  QPushButton* exit = NewButton(CommonIds::Ok, "終了");
  exit->setDefault(true);
  connect(sortDemo, &QPushButton::clicked, this, &LibraryChooserDialog::RunSortDemo);
  connect(searchDemo, &QPushButton::clicked, this, &LibraryChooserDialog::RunSearchDemo);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  // The second click of a double click on a demo button must not reach the new window.
  auto* guard = new OpeningClickGuard(*this);
  guard->Watch(*sortDemo);
  guard->Watch(*searchDemo);

  auto* exitRow = new QHBoxLayout;
  exitRow->addStretch(1);
  exitRow->addWidget(exit);
  exitRow->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sortDemo);
  layout->addWidget(searchDemo);
  layout->addLayout(exitRow);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Each demo window is made without a parent, runs modally over the chooser and is destroyed
// when it closes; the chooser stays open.
void LibraryChooserDialog::RunSortDemo() {
  SortDemoDialog window(state_, port_);
  port_.RunWindow(window);
}

void LibraryChooserDialog::RunSearchDemo() {
  SearchDemoDialog window(state_, port_);
  port_.RunWindow(window);
}

}  // namespace fixrec::gui
