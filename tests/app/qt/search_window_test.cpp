// The search window's bindings, clicked on the real widgets: every button reaches its command,
// every model text reaches its label, the search key dialog's answer reaches the model, and
// closing and reopening from the chooser goes through the window's lifecycle. What the
// commands decide is proved by the window model's own tests.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "app/core/control_ids.h"
#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/search_demo_dialog.h"
#include "scripted_qt_port.h"

namespace fixrec::gui::testing {
namespace {

using Ids = SearchWindowIds;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Types only the count and leaves the dialog's other settings as offered. The count is captured by
// value, because the script runs later, when the dialog opens.
ScriptedQtPort::DialogScript EnterRecordCount(const QString& count) {
  return [count](QDialog& dialog) {
    TypeInto(dialog, RecordCountDialogIds::CountBox, count);
    ClickControl(dialog, CommonIds::Ok);
  };
}

// Chooses field, the search count and the hit percentage.
ScriptedQtPort::DialogScript ChooseSearchKey(FieldNumber field, const QString& count,
                                             const QString& percent) {
  // Copies all three arguments, since the script outlives this call. OK comes last because it
  // closes the dialog.
  return [=](QDialog& dialog) {
    ClickControl(dialog, SearchKeyDialogIds::FieldButton(field).c_str());
    TypeInto(dialog, SearchKeyDialogIds::CountBox, count);
    TypeInto(dialog, SearchKeyDialogIds::PercentBox, percent);
    ClickControl(dialog, CommonIds::Ok);
  };
}

}  // namespace

// Drives one search window per test function or data row: init() builds state, port and window
// afresh, so no table, key or recorded box carries over. The slots use the port's queues first and
// click second, then compare the widgets with the model.
class SearchWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoState> state_;
  std::unique_ptr<ScriptedQtPort> port_;
  // Built from the state and the port, so it is declared last and destroyed before them.
  std::unique_ptr<SearchDemoDialog> window_;

  QString Label(const char* id) { return ControlText(*window_, id); }
  // Returns the number of labels compared. Tests check it against 9, since a model that handed
  // over fewer labels would otherwise pass unnoticed.
  int LabelsMatchModel() {
    const auto labels = window_->model().labels();
    return CompareLabelsWithModel(*window_, {labels.begin(), labels.end()});
  }

  // Leaves the window with 300 records, the given key and search count, and a hit percentage of
  // 20. Each script is queued before its click, because the dialog opens and is answered inside
  // ClickControl.
  void PrepareTableAndKey(FieldNumber field, const char* searches) {
    port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("300")));
    ClickControl(*window_, Ids::CreateTable);
    port_->ExpectDialog(
        SearchKeyDialogIds::Dialog,
        ChooseSearchKey(field, QString::fromLatin1(searches), QStringLiteral("20")));
    ClickControl(*window_, Ids::SetKey);
  }

 private slots:
  // Runs once before the first window is built, so that every window is laid out and measured in
  // this font.
  void initTestCase() { QApplication::setFont(DialogFont()); }

  void init() {
    state_ = std::make_unique<DemoState>();
    port_ = std::make_unique<ScriptedQtPort>();
    window_ = std::make_unique<SearchDemoDialog>(*state_, *port_);
    window_->show();
  }

  // The window goes first, so that problems noted while it is destroyed are still in failures when
  // they are checked. This is where an unexpected or unclosed dialog fails a test that does not
  // look at failures itself.
  void cleanup() {
    window_.reset();
    QVERIFY2(port_->failures.isEmpty(), qPrintable(port_->failures.join(QLatin1Char('\n'))));
  }

  void freshWindowShowsTheModelsTexts() {
    SaveScreenshot(*window_, QStringLiteral("window-133-fresh"));
    QCOMPARE(window_->objectName(), QString::fromLatin1(Ids::Window));
    QCOMPARE(window_->windowTitle(), U(SearchWindowTitle));
    QCOMPARE(LabelsMatchModel(), 9);
  }

  // The ids as the window description gives them, written out here: this is what checks
  // control_ids.h, which the view and the rest of this test use.
  void idsOfTheWindowDescription() {
    const std::pair<const char*, const char*> ids[] = {
        {Ids::Window, "133"},          {Ids::CreateTable, "1003"},
        {Ids::SetKey, "1008"},         {Ids::ListTable, "1004"},
        {Ids::ChangeRandom, "1133"},   {Ids::HashSearch, "1120"},
        {Ids::FastHashSearch, "1122"}, {Ids::FastSimpleHashSearch, "1123"},
        {Ids::Explain, "1128"},        {Ids::NormalSearch, "1121"},
        {Ids::RecordCount, "1126"},    {Ids::KeyStatus, "1134"},
        {Ids::SearchCount, "1127"},    {Ids::RegistrationTime, "1129"},
        {Ids::HashSearchTime, "1130"}, {Ids::HashStatus, "1125"},
        {Ids::HashMatches, "1131"},    {Ids::NormalStatus, "1112"},
        {Ids::NormalMatches, "1132"},
    };
    // The first wrong id ends the test, so the ids after it are not compared.
    for (const auto& [id, written] : ids)
      QCOMPARE(QString::fromLatin1(id), QString::fromLatin1(written));
  }

  void buttonTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> rows[] = {
        {Ids::CreateTable, "テーブル作成（ランダム）"},
        {Ids::SetKey, "キー設定"},
        {Ids::ListTable, "テーブル表示"},
        {Ids::ChangeRandom, "乱数変更"},
        {Ids::HashSearch, "ハッシュ法検索"},
        {Ids::FastHashSearch, "ハッシュ法検索（高速版）"},
        {Ids::FastSimpleHashSearch, "ハッシュ法検索\n（高速簡易版）"},
        {Ids::Explain, "関数の説明"},
        {Ids::NormalSearch, "通常検索"},
        {CommonIds::Ok, "終了"},
    };
    // The id doubles as the row's name, so a failing row tells which control is wrong.
    for (const auto& [id, text] : rows) QTest::newRow(id) << id << U(text);
  }
  void buttonTexts() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    QCOMPARE(ControlText(*window_, id.toLatin1().constData()), text);
  }

  // Each button on a window without a table: the first thing its command does.
  void everyButtonReachesItsCommand() {
    // Must live until the loop has ended: without the file the Explain button would show a box
    // instead of reaching the viewer.
    const ExplanationFiles explanations({QStringLiteral("HashReadMe.txt")});
    // Cancelling the record count dialog is followed by a box, cancelling the search key dialog by
    // none. The first row therefore has both a dialog and a text.
    const ButtonOutcome rows[] = {
        {Ids::CreateTable, RecordCountDialogIds::Dialog, "キャンセルしました！", "テーブル作成",
         nullptr},
        {Ids::SetKey, SearchKeyDialogIds::Dialog, nullptr, nullptr, nullptr},
        {Ids::ListTable, nullptr, "レコードが作成されていません！", "レコード表示", nullptr},
        {Ids::ChangeRandom, nullptr, nullptr, nullptr, nullptr},
        {Ids::HashSearch, nullptr, "レコードが作成されていません！", "ハッシュ法検索", nullptr},
        {Ids::FastHashSearch, nullptr, "レコードが作成されていません！", "ハッシュ法検索", nullptr},
        {Ids::FastSimpleHashSearch, nullptr, "レコードが作成されていません！", "ハッシュ法検索",
         nullptr},
        {Ids::NormalSearch, nullptr, "レコードが作成されていません！", "通常検索", nullptr},
        {Ids::Explain, nullptr, nullptr, nullptr, "HashReadMe.txt"},
    };
    // All rows share one window. This works because the dialogs are cancelled, so no row creates
    // the table whose absence the later rows rely on.
    for (const ButtonOutcome& row : rows) CheckButtonOutcome(*port_, *window_, row);
  }

  // The search key dialog opens with the model's settings and its answer reaches the model;
  // every run's refreshes show the model's texts, the running text included.
  void dialogAnswerAndRunsReachTheModel() {
    port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("2000")));
    ClickControl(*window_, Ids::CreateTable);
    // The opening values are checked inside the script, the only time the dialog is on screen.
    port_->ExpectDialog(SearchKeyDialogIds::Dialog, [](QDialog& dialog) {
      const QString none = QString::fromStdString(SearchKeyDialogIds::FieldButton(NoField));
      QVERIFY(dialog.findChild<QAbstractButton*>(none)->isChecked());
      QCOMPARE(ControlText(dialog, SearchKeyDialogIds::CountBox), QStringLiteral("10000"));
      QCOMPARE(ControlText(dialog, SearchKeyDialogIds::PercentBox), QStringLiteral("20"));
      // Builds the usual answer script and runs it at once on this same dialog.
      ChooseSearchKey(Char3Field, QStringLiteral("500"), QStringLiteral("50"))(dialog);
    });
    ClickControl(*window_, Ids::SetKey);
    QVERIFY(port_->boxes.empty());
    // The answers differ from the offered settings (500 against 10000, 50 against 20), so an
    // answer that got lost would show here.
    QCOMPARE(state_->KeySelection, Char3Field);
    QCOMPARE(state_->SearchCount, 500);
    QCOMPARE(state_->HitPercent, 50);
    QCOMPARE(LabelsMatchModel(), 9);
    QCOMPARE(Label(Ids::SearchCount), U("検索数： 500"));

    QStringList statusAtRefresh;
    // Called in the middle of a run, the only time the running text can be seen. Both status
    // labels are collected, so the loop below need not know which of them a run writes to.
    port_->onRefresh = [&] {
      LabelsMatchModel();
      statusAtRefresh << Label(Ids::HashStatus) << Label(Ids::NormalStatus);
    };
    for (const char* run :
         {Ids::HashSearch, Ids::FastHashSearch, Ids::FastSimpleHashSearch, Ids::NormalSearch}) {
      // Otherwise the running text of the previous run would satisfy the check for this one.
      statusAtRefresh.clear();
      const size_t first = port_->boxes.size();
      ClickControl(*window_, run);
      // A lower bound, since a run may ask its estimate question before the closing message. Only
      // the last box is compared.
      QVERIFY2(port_->boxes.size() >= first + 1, run);
      QVERIFY2(port_->boxes.back().text == U("終了！"), run);
      QVERIFY2(statusAtRefresh.contains(U("検索実行中...")), run);
    }
    port_->onRefresh = nullptr;
    QCOMPARE(LabelsMatchModel(), 9);
    SaveScreenshot(*window_, QStringLiteral("window-133-searched"));
  }

  // Cancel in the estimate question reaches the model: nothing runs.
  void declinedHashSearchKeepsTheLabels() {
    PrepareTableAndKey(IdField, "100");
    // Meant for the estimate question. The preparation must show no box, or that box would use up
    // the answer; the count of 1 below confirms it.
    port_->AnswerBoxes({false});
    ClickControl(*window_, Ids::FastHashSearch);
    QCOMPARE(port_->boxes.size(), size_t{1});
    // The Cancel button tells the question from a plain refusal, which would also leave the labels
    // alone.
    QVERIFY(port_->boxes[0].withCancel);
    QCOMPARE(Label(Ids::HashStatus), U("まだ測定されていません！"));
    QCOMPARE(LabelsMatchModel(), 9);
  }

  // A run refused at once shows its message with the window idle: every button enabled, no
  // run going.
  void refusedRunLeavesTheWindowIdle_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("message");
    const QString noTable = U("レコードが作成されていません！");
    QTest::newRow("hash, no table") << Ids::HashSearch << false << noTable;
    QTest::newRow("normal, no table") << Ids::NormalSearch << false << noTable;
    // An empty message means that the text of the box is not compared, only that exactly one box
    // appears.
    QTest::newRow("packed, no key") << Ids::FastHashSearch << true << QString();
  }
  void refusedRunLeavesTheWindowIdle() {
    QFETCH(QString, id);
    QFETCH(bool, withTable);
    QFETCH(QString, message);
    if (withTable) {
      port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("300")));
      ClickControl(*window_, Ids::CreateTable);
    }
    // Counted after the table has been made, so that only boxes of the refused run are compared.
    const size_t first = port_->boxes.size();
    QVERIFY(ClickWithWindowIdleDuringBoxes(*port_, *window_, id.toLatin1().constData()));
    // Needed beside the idle check, which also holds when no box is shown at all.
    QCOMPARE(port_->boxes.size(), first + 1);
    if (!message.isEmpty()) QCOMPARE(port_->boxes.back().text, message);
  }

  void closeAndReopenFromTheChooserIsFresh() {
    // The chooser opens a search window of its own on the same state, so the one from init() has
    // to go first.
    window_.reset();
    LibraryChooserDialog chooser(*state_, *port_);
    chooser.show();

    // The demo window is itself a scripted dialog. Its script queues the inner dialogs while it
    // runs, which works because the port has already removed the outer entry.
    port_->ExpectDialog(Ids::Window, [this](QDialog& window) {
      port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("300")));
      ClickControl(window, Ids::CreateTable);
      // With 100 searches and a hit percentage of 100 every search should hit, which gives the 100
      // matches expected below.
      port_->ExpectDialog(SearchKeyDialogIds::Dialog,
                          ChooseSearchKey(IdField, QStringLiteral("100"), QStringLiteral("100")));
      ClickControl(window, Ids::SetKey);
      ClickControl(window, Ids::NormalSearch);
      QCOMPARE(ControlText(window, Ids::NormalMatches),
               U("レコードのキーが 100 件一致しました！\n"));
      // The script must close the window, or the port reports it as left open. Escape is used here
      // and the exit button in the second round.
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    // Returns only after the whole script has run and the window is closed, so the state can be
    // checked right away.
    ClickControl(chooser, LibraryChooserIds::SearchDemo);
    QVERIFY(state_->Table.empty());

    // The second window must show nothing of the first: no record count, no matches, and a search
    // count of 10000 again instead of the 100 entered before.
    port_->ExpectDialog(Ids::Window, [this](QDialog& window) {
      QCOMPARE(ControlText(window, Ids::RecordCount), U("レコード数：　未設定"));
      QCOMPARE(ControlText(window, Ids::NormalMatches), QString());
      port_->ExpectDialog(SearchKeyDialogIds::Dialog, [](QDialog& dialog) {
        QCOMPARE(ControlText(dialog, SearchKeyDialogIds::CountBox), QStringLiteral("10000"));
        ClickControl(dialog, CommonIds::Cancel);
      });
      ClickControl(window, Ids::SetKey);
      ClickControl(window, CommonIds::Ok);
    });
    ClickControl(chooser, LibraryChooserIds::SearchDemo);
    // Closing the demo window twice must not have closed the chooser with it.
    QVERIFY(chooser.isVisible());
  }
};

}  // namespace fixrec::gui::testing

// Supplies main() with a QApplication and runs the private slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(fixrec::gui::testing::SearchWindowTest)
#include "search_window_test.moc"
