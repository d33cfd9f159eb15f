/*
 * Builds the labels, the exit button and the window settings for the demo windows; the widgets are
 * returned without a parent, so the caller must place them in a layout.
 */
#include "app/qt/demo_window_parts.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "app/core/control_ids.h"
#include "app/qt/app_icon.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {

QLabel* NewLibraryNote() {
  return NewLabel(nullptr, "※ 各ライブラリは C / C++ から呼び出す静的・共有の関数ライブラリです。");
}

QLabel* NewProcedureLabel() {
  return NewLabel(nullptr, "・操作手順\n①テーブル作成\n②キー設定\n③各ソートの実行");
}

QLabel* NewStatusLabel(const char* id, int lines) {
  QLabel* label = NewLabel(id, "");
  const QFontMetrics metrics(label->font());
  // Room for the longest status texts: "まだ測定されていません！" and a time of eight digits.
  label->setMinimumWidth(
      metrics.horizontalAdvance(Text("レコードのキーが 199999 件一致しました！")));
  label->setMinimumHeight(metrics.lineSpacing() * lines);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* NewExitButton(QDialog* window) {
  QPushButton* exit = NewButton(CommonIds::Ok, "終了");
  exit->setDefault(true);
  // accept() ends in the virtual done(), where DemoWindowShell closes its model or defers the
  // close during a run.
  QObject::connect(exit, &QPushButton::clicked, window, &QDialog::accept);
  return exit;
}

void SetUpDemoWindow(QDialog& window, const char* id, const char* title) {
  window.setObjectName(QString::fromLatin1(id));
  window.setWindowTitle(Text(title));
  window.setWindowIcon(ApplicationIcon());
  // Changing a window flag hides a window already on screen, so this belongs before the first
  // show.
  window.setWindowFlag(Qt::WindowMinimizeButtonHint, true);
}

}  // namespace fixrec::gui
