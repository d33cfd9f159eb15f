// The sort window's bindings, clicked on the real widgets: every button reaches its command,
// every model text reaches its label, the dialogs' answers reach the model, and closing and
// reopening from the chooser goes through the window's lifecycle. What the commands decide is
// proved by the window model's own tests.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "app/core/control_ids.h"
#include "app/qt/background_run.h"
#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/phrase_label.h"
#include "app/qt/sort_demo_dialog.h"
#include "app/qt/stray_escape_guard.h"
#include "scripted_qt_port.h"

namespace fixrec::gui::testing {
namespace {

using Ids = SortWindowIds;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* Finished = "終了！！";
constexpr const char* InOrder = "ソート結果のチェックで、順番が正しいと判定しました！";

// Answers the record count dialog with count and the offered percentage.
ScriptedQtPort::DialogScript EnterRecordCount(const QString& count) {
  return [count](QDialog& dialog) {
    TypeInto(dialog, RecordCountDialogIds::CountBox, count);
    ClickControl(dialog, CommonIds::Ok);
  };
}

// Clicks the buttons ids of the sort key dialog, then OK.
ScriptedQtPort::DialogScript ChooseKeys(std::vector<std::string> ids) {
  return [ids](QDialog& dialog) {
    for (const std::string& id : ids) ClickControl(dialog, id.c_str());
    ClickControl(dialog, CommonIds::Ok);
  };
}

// A press and release on widget's centre with the time stamp time, as the platform delivers
// them; waits for a run that the click started.
void ClickAtTime(QWidget& widget, quint64 time) {
  const QPointF centre = QRectF(widget.rect()).center();
  const QPointF global = widget.mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  press.setTimestamp(time);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  release.setTimestamp(time + 20);
  QApplication::sendEvent(&widget, &release);
  QTRY_VERIFY(!widget.window()->property(RunGoingProperty).toBool());
}

// An Escape press with the time stamp time (repeated: as a held key repeats it) to the focus
// widget of window, as the platform delivers it.
void SendEscape(QWidget& window, quint64 time, bool repeated) {
  QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeated);
  press.setTimestamp(time);
  QApplication::sendEvent(target, &press);
}

// The key "ID" descending.
ScriptedQtPort::DialogScript ChooseIdDescending() {
  return ChooseKeys(
      {SortKeyDialogIds::FieldButton(0, IdField), SortKeyDialogIds::DirectionButton(0, 1)});
}

}  // namespace

class SortWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoState> state_;
  std::unique_ptr<ScriptedQtPort> port_;
  std::unique_ptr<SortDemoDialog> window_;

  QString Label(const char* id) { return ControlText(*window_, id); }
  int LabelsMatchModel() {
    const auto labels = window_->model().labels();
    return CompareLabelsWithModel(*window_, {labels.begin(), labels.end()});
  }

  // A table of count records and the key "ID" descending.
  void PrepareTableAndKey(const char* count) {
    port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QString::fromLatin1(count)));
    ClickControl(*window_, Ids::CreateTable);
    port_->ExpectDialog(SortKeyDialogIds::Dialog, ChooseIdDescending());
    ClickControl(*window_, Ids::SetKeys);
  }

 private slots:
  void initTestCase() { QApplication::setFont(DialogFont()); }

  void init() {
    state_ = std::make_unique<DemoState>();
    port_ = std::make_unique<ScriptedQtPort>();
    window_ = std::make_unique<SortDemoDialog>(*state_, *port_);
    window_->show();
  }

  void cleanup() {
    window_.reset();
    QVERIFY2(port_->failures.isEmpty(), qPrintable(port_->failures.join(QLatin1Char('\n'))));
  }

  void freshWindowShowsTheModelsTexts() {
    SaveScreenshot(*window_, QStringLiteral("window-102-fresh"));
    QCOMPARE(window_->objectName(), QString::fromLatin1(Ids::Window));
    QCOMPARE(window_->windowTitle(), U(SortWindowTitle));
    QCOMPARE(LabelsMatchModel(), 5);
  }

  // The ids as the window description gives them, written out here: this is what checks
  // control_ids.h, which the view and the rest of this test use.
  void idsOfTheWindowDescription() {
    const std::pair<const char*, const char*> ids[] = {
        {Ids::Window, "102"},
        {Ids::CreateTable, "1003"},
        {Ids::SetKeys, "1008"},
        {Ids::ListTable, "1004"},
        {Ids::QuickSortOption, "1116"},
        {Ids::QuickSort, "1005"},
        {Ids::FastQuickSort, "1019"},
        {Ids::ListQuickResult, "1009"},
        {Ids::CheckQuickResult, "1015"},
        {Ids::ExplainQuickSort, "1011"},
        {Ids::PickupSort, "1006"},
        {Ids::ListPickupResult, "1010"},
        {Ids::CheckPickupResult, "1017"},
        {Ids::ExplainPickupSort, "1012"},
        {Ids::BubbleSort, "1007"},
        {Ids::ListBubbleResult, "1013"},
        {Ids::CheckBubbleResult, "1018"},
        {Ids::ExplainBubbleSort, "1014"},
        {Ids::CompareResults, "1016"},
        {Ids::QuickTime, "1111"},
        {Ids::PickupTime, "1112"},
        {Ids::BubbleTime, "1113"},
        {Ids::RecordCount, "1126"},
        {Ids::KeyStatus, "1134"},
        {CommonIds::Ok, "1"},
        {CommonIds::Cancel, "2"},
        {LibraryChooserIds::Window, "132"},
        {LibraryChooserIds::SortDemo, "1119"},
        {LibraryChooserIds::SearchDemo, "1120"},
    };
    for (const auto& [id, written] : ids)
      QCOMPARE(QString::fromLatin1(id), QString::fromLatin1(written));
  }

  void buttonTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> rows[] = {
        {Ids::CreateTable, "テーブル作成（ランダム）"},
        {Ids::SetKeys, "キー設定"},
        {Ids::ListTable, "テーブル表示"},
        {Ids::QuickSortOption, "オプション"},
        {Ids::QuickSort, "クイックソート"},
        {Ids::FastQuickSort, "クイックソート高速版"},
        {Ids::ListQuickResult, "テーブル表示"},
        {Ids::CheckQuickResult, "ソート順チェック"},
        {Ids::ExplainQuickSort, "関数の説明"},
        {Ids::PickupSort, "ピックアップソート"},
        {Ids::ListPickupResult, "テーブル表示"},
        {Ids::CheckPickupResult, "ソート順チェック"},
        {Ids::ExplainPickupSort, "関数の説明"},
        {Ids::BubbleSort, "バブルソート"},
        {Ids::ListBubbleResult, "テーブル表示"},
        {Ids::CheckBubbleResult, "ソート順チェック"},
        {Ids::ExplainBubbleSort, "関数の説明"},
        {Ids::CompareResults, "実行結果比較"},
        {CommonIds::Ok, "終了"},
    };
    for (const auto& [id, text] : rows) QTest::newRow(id) << id << U(text);
  }
  void buttonTexts() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    QCOMPARE(ControlText(*window_, id.toLatin1().constData()), text);
  }

  // Each button on a window without a table: the first thing its command does, which tells
  // the commands apart (the dialog it opens, the caption of its refusal, the file it opens).
  void everyButtonReachesItsCommand() {
    const ExplanationFiles explanations(
        {QStringLiteral("QuickSortReadMe.txt"), QStringLiteral("PicUpBubleSortReadMe.txt")});
    const ButtonOutcome rows[] = {
        {Ids::CreateTable, RecordCountDialogIds::Dialog, "キャンセルしました！", "テーブル作成",
         nullptr},
        {Ids::SetKeys, SortKeyDialogIds::Dialog, nullptr, nullptr, nullptr},
        {Ids::ListTable, nullptr, "レコードが作成されていません！", "レコード表示", nullptr},
        {Ids::QuickSortOption, QuickSortOptionDialogIds::Dialog, nullptr, nullptr, nullptr},
        {Ids::QuickSort, nullptr, "レコードが作成されていません！", "QuickSort", nullptr},
        {Ids::FastQuickSort, nullptr, "レコードが作成されていません！", "QuickSort", nullptr},
        {Ids::PickupSort, nullptr, "レコードが作成されていません！", "PicUpSort", nullptr},
        {Ids::BubbleSort, nullptr, "レコードが作成されていません！", "BubleSort", nullptr},
        {Ids::ListQuickResult, nullptr, "クイックソートが実行されていません！", "実行結果表示",
         nullptr},
        {Ids::ListPickupResult, nullptr, "ピックアップソートが実行されていません！", "実行結果表示",
         nullptr},
        {Ids::ListBubbleResult, nullptr, "バブルソートが実行されていません！", "実行結果表示",
         nullptr},
        {Ids::CheckQuickResult, nullptr, "クイックソートが実行されていません！", "実行結果確認",
         nullptr},
        {Ids::CheckPickupResult, nullptr, "ピックアップソートが実行されていません！",
         "実行結果確認", nullptr},
        {Ids::CheckBubbleResult, nullptr, "バブルソートが実行されていません！", "実行結果確認",
         nullptr},
        {Ids::ExplainQuickSort, nullptr, nullptr, nullptr, "QuickSortReadMe.txt"},
        {Ids::ExplainPickupSort, nullptr, nullptr, nullptr, "PicUpBubleSortReadMe.txt"},
        {Ids::ExplainBubbleSort, nullptr, nullptr, nullptr, "PicUpBubleSortReadMe.txt"},
        {Ids::CompareResults, CompareChoiceDialogIds::Dialog, nullptr, nullptr, nullptr},
    };
    for (const ButtonOutcome& row : rows) CheckButtonOutcome(*port_, *window_, row);
  }

  // A missing explanation file is named in a box. Its caption is empty, and Qt would fill an
  // empty title with the program's name: the box shows the window's title instead.
  void missingExplanationFileIsNamed() {
    const ExplanationFiles explanations({QStringLiteral("QuickSortReadMe.txt")});
    ClickControl(*window_, Ids::ExplainPickupSort);
    QVERIFY(port_->viewedFiles.empty());
    QCOMPARE(port_->BoxTextsFrom(0),
             QStringList{U("ファイル「PicUpBubleSortReadMe.txt」が見つかりません！")});
    QCOMPARE(port_->boxes.back().caption, window_->windowTitle());
  }

  // The dialogs' answers reach the model, and the labels follow the model through a run.
  void dialogAnswersAndRunsReachTheModel() {
    port_->ExpectDialog(RecordCountDialogIds::Dialog, [](QDialog& dialog) {
      QCOMPARE(ControlText(dialog, RecordCountDialogIds::CountBox), QStringLiteral("10000"));
      QCOMPARE(ControlText(dialog, RecordCountDialogIds::PercentBox), QStringLiteral("20"));
      EnterRecordCount(QStringLiteral("300"))(dialog);
    });
    ClickControl(*window_, Ids::CreateTable);
    QCOMPARE(state_->Table.recordCount(), 300);
    QCOMPARE(Label(Ids::RecordCount), U("レコード数： 300"));

    port_->ExpectDialog(SortKeyDialogIds::Dialog, ChooseIdDescending());
    ClickControl(*window_, Ids::SetKeys);
    QCOMPARE(state_->KeySelection, 0x11);
    QCOMPARE(LabelsMatchModel(), 5);

    port_->ExpectDialog(QuickSortOptionDialogIds::Dialog, [](QDialog& dialog) {
      QCOMPARE(ControlText(dialog, QuickSortOptionDialogIds::CutoffBox), QStringLiteral("32"));
      TypeInto(dialog, QuickSortOptionDialogIds::CutoffBox, QStringLiteral("64"));
      ClickControl(dialog, CommonIds::Ok);
    });
    ClickControl(*window_, Ids::QuickSortOption);
    QCOMPARE(state_->PickupCutoff, 64);

    // Every refresh shows the model's texts, the running text included.
    int refreshes = 0;
    port_->onRefresh = [&] {
      ++refreshes;
      LabelsMatchModel();
    };
    const struct {
      const char* run;
      const TableBlock* result;
    } sorts[] = {
        {Ids::QuickSort, &state_->QuickResult},
        {Ids::FastQuickSort, &state_->QuickResult},
        {Ids::PickupSort, &state_->PickupResult},
        {Ids::BubbleSort, &state_->BubbleResult},
    };
    for (const auto& sort : sorts) {
      const size_t first = port_->boxes.size();
      refreshes = 0;
      ClickControl(*window_, sort.run);
      // The estimate question (answered OK), then the end of the run.
      QCOMPARE(port_->boxes.size(), first + 2);
      QVERIFY(port_->boxes[first].withCancel);
      QCOMPARE(port_->boxes[first + 1].text, U(Finished));
      QCOMPARE(refreshes, 2);
      QCOMPARE(sort.result->recordCount(), 300);
    }
    port_->onRefresh = nullptr;
    SaveScreenshot(*window_, QStringLiteral("window-102-sorted"));

    for (const char* check :
         {Ids::CheckQuickResult, Ids::CheckPickupResult, Ids::CheckBubbleResult}) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, check);
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U(InOrder)});
    }
    for (const char* list : {Ids::ListTable, Ids::ListQuickResult}) ClickControl(*window_, list);
    QCOMPARE(port_->viewedFiles, (std::vector<std::string>{"NewRecord.txt", "QuickSortDump.txt"}));

    // Quick (from the fast run) against bubble: the dialog's choice reaches the comparison.
    port_->ExpectDialog(CompareChoiceDialogIds::Dialog, [](QDialog& dialog) {
      ClickControl(dialog, CompareChoiceDialogIds::SecondChoice(2).c_str());
      ClickControl(dialog, CommonIds::Ok);
    });
    const size_t first = port_->boxes.size();
    ClickControl(*window_, Ids::CompareResults);
    QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("レコードは一致しました！")});
  }

  // Cancel in the estimate question reaches the model: nothing runs.
  void declinedEstimateRunsNothing() {
    PrepareTableAndKey("300");
    port_->AnswerBoxes({false});
    const size_t first = port_->boxes.size();
    ClickControl(*window_, Ids::PickupSort);
    QCOMPARE(port_->boxes.size(), first + 1);
    QVERIFY(state_->PickupResult.empty());
    QCOMPARE(LabelsMatchModel(), 5);
  }

  // The running text is painted before the run: it is on screen while the library's message
  // (a cutoff it refuses) is open during the timed call.
  void runningTextIsOnScreenDuringTheRun() {
    port_->ExpectDialog(QuickSortOptionDialogIds::Dialog, [](QDialog& dialog) {
      TypeInto(dialog, QuickSortOptionDialogIds::CutoffBox, QStringLiteral("129"));
      ClickControl(dialog, CommonIds::Ok);
    });
    ClickControl(*window_, Ids::QuickSortOption);
    PrepareTableAndKey("300");
    QString timeWhileError;
    port_->onBox = [&](const ShownBox& box) {
      if (box.caption == QLatin1String("SortError")) timeWhileError = Label(Ids::QuickTime);
    };
    ClickControl(*window_, Ids::QuickSort);
    port_->onBox = nullptr;
    QCOMPARE(timeWhileError, U("ソート実行中..."));
    QCOMPARE(LabelsMatchModel(), 5);
  }

  // The run row's note breaks its lines only between phrases, never inside a word: each line
  // is whole phrases (the blanks that begin a line left out), and together they give the text.
  void runNoteWrapsBetweenPhrases_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 150;
    QTest::newRow("as at 800x600") << 260;
    QTest::newRow("wide") << 2000;
  }
  void runNoteWrapsBetweenPhrases() {
    QFETCH(int, width);
    const QStringList phrases{U("経過 1 分 25 秒"), U(" ／ 見積もり 1 分 18 秒"),
                              U("（見積もりを過ぎました。"), U("大きなテーブルでは"),
                              U("よくあります）")};
    PhraseLabel note;
    note.resize(width, 100);
    note.SetPhrases(phrases);
    const QStringList lines = note.text().split(QLatin1Char('\n'));
    qsizetype next = 0;
    for (const QString& line : lines) {
      QString rest = line;
      bool first = true;
      while (!rest.isEmpty() && next < phrases.size()) {
        const QString phrase = first ? phrases[next].trimmed() : phrases[next];
        QVERIFY2(rest.startsWith(phrase), qPrintable(line));
        rest.remove(0, phrase.size());
        first = false;
        ++next;
      }
      QVERIFY2(rest.isEmpty(), qPrintable(line));
      if (line.size() > 0 && lines.size() > 1) {
        QVERIFY2(note.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
      }
    }
    QCOMPARE(next, phrases.size());
    QCOMPARE(lines.size() > 1, width < 1000);
  }

  // A library error during a run: the run row's clock stops when the library returns, before
  // its box, and the row says that the run stopped with an error, with no estimate note.
  void aLibraryErrorStopsTheRunClock() {
    port_->ExpectDialog(QuickSortOptionDialogIds::Dialog, [](QDialog& dialog) {
      TypeInto(dialog, QuickSortOptionDialogIds::CutoffBox, QStringLiteral("200"));
      ClickControl(dialog, CommonIds::Ok);
    });
    ClickControl(*window_, Ids::QuickSortOption);
    PrepareTableAndKey("300");
    QString noteWhileError;
    port_->onBox = [&](const ShownBox& box) {
      if (box.caption != QLatin1String("SortError")) return;
      noteWhileError = Label(RunStatusIds::Note);
      SaveScreenshot(*window_, QStringLiteral("window-102-library-error"));
    };
    ClickControl(*window_, Ids::QuickSort);
    port_->onBox = nullptr;
    QVERIFY2(noteWhileError.startsWith(U("エラーで停止　所要 ")), qPrintable(noteWhileError));
    QVERIFY2(!noteWhileError.contains(U("見積もりを過ぎました")), qPrintable(noteWhileError));
  }

  // Escape pressed twice on the estimate question: the first cancels it, the second belongs to
  // it too and must not close the window with its table; nor must a held Escape's repeats. A
  // deliberate Escape, after the key-repeat delay, still closes the window.
  void anEscapeMeantForABoxLeavesTheWindowOpen() {
    PrepareTableAndKey("300");
    constexpr quint64 BoxEscapeAt = 100000;
    port_->onBox = [&](const ShownBox& box) {
      if (!box.withCancel) return;
      QWidget* question = QApplication::activeModalWidget();
      QVERIFY(question != nullptr && question != window_.get());
      // Its cancel button carries the text of every dialog's button 2.
      auto* cancel = question->findChild<QAbstractButton*>(QString::fromLatin1(CommonIds::Cancel));
      QVERIFY(cancel != nullptr);
      QCOMPARE(cancel->text(), U("ｷｬﾝｾﾙ"));
      SendEscape(*question, BoxEscapeAt, false);
    };
    ClickControl(*window_, Ids::QuickSort);
    port_->onBox = nullptr;
    QVERIFY(state_->QuickResult.empty());
    SendEscape(*window_, BoxEscapeAt + 80, false);
    QVERIFY(window_->isVisible());
    SendEscape(*window_, BoxEscapeAt + StrayEscapeMilliseconds + 50, true);
    QVERIFY(window_->isVisible());
    QVERIFY(!state_->Table.empty());
    SendEscape(*window_, BoxEscapeAt + StrayEscapeMilliseconds + 900, false);
    QVERIFY(!window_->isVisible());
  }

  // A run goes on a worker thread: while the sort runs, every button of the window is disabled
  // and the status row shows the time elapsed against the confirmed estimate; when the work is
  // done the row says so; after the run every button works again and the row is hidden.
  void buttonsAreDisabledDuringARun() {
    PrepareTableAndKey("300");
    const QList<QAbstractButton*> buttons = window_->findChildren<QAbstractButton*>();
    QStringList enabledWhileSorting;
    QString noteWhileSorting;
    port_->onRefresh = [&] {
      if (Label(Ids::PickupTime) != U("ソート実行中...")) return;
      for (QAbstractButton* button : buttons) {
        if (button->isEnabled()) enabledWhileSorting << button->objectName();
      }
      noteWhileSorting = Label(RunStatusIds::Note);
      SaveScreenshot(*window_, QStringLiteral("window-102-running"));
    };
    // While "終了！！" waits for OK, the work is done: the row says so, its clock stands.
    QString noteAtFinish;
    port_->onBox = [&](const ShownBox& box) {
      if (box.text != U(Finished)) return;
      noteAtFinish = Label(RunStatusIds::Note);
      SaveScreenshot(*window_, QStringLiteral("window-102-finished"));
    };
    ClickControl(*window_, Ids::PickupSort);
    port_->onRefresh = nullptr;
    port_->onBox = nullptr;
    QVERIFY2(noteAtFinish.startsWith(U("終了　所要 ")), qPrintable(noteAtFinish));
    QVERIFY2(Label(Ids::PickupTime).startsWith(U("時間：")), qPrintable(Label(Ids::PickupTime)));
    QVERIFY2(enabledWhileSorting.isEmpty(), qPrintable(enabledWhileSorting.join(QLatin1Char(' '))));
    QVERIFY2(noteWhileSorting.startsWith(U("経過 ")), qPrintable(noteWhileSorting));
    QVERIFY2(noteWhileSorting.contains(U("見積もり")), qPrintable(noteWhileSorting));
    for (QAbstractButton* button : buttons) {
      QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    }
    QVERIFY(!window_->findChild<QWidget*>(QString::fromLatin1(RunStatusIds::Row))->isVisible());
  }

  // The close box during a run: the window says that it waits, the run ends, then the window
  // closes without showing "終了！！" and frees the tables, once (a free while the sort still
  // works on a table, or a second free, fails under the sanitizers).
  void closeDuringARunWaitsForItsEnd() {
    PrepareTableAndKey("300");
    bool openAfterClose = false;
    size_t boxesAtClose = 0;
    QString noteAfterClose;
    port_->onBox = [&](const ShownBox& box) {
      if (box.withCancel) {  // the estimate question: the run has begun
        window_->close();
        openAfterClose = window_->isVisible();
        boxesAtClose = port_->boxes.size();
      }
    };
    port_->onRefresh = [&] {
      if (boxesAtClose > 0) noteAfterClose = Label(RunStatusIds::Note);
    };
    ClickControl(*window_, Ids::BubbleSort);
    port_->onBox = nullptr;
    port_->onRefresh = nullptr;
    QVERIFY(openAfterClose);
    QVERIFY2(noteAfterClose.contains(U("ウィンドウを閉じます")), qPrintable(noteAfterClose));
    QCOMPARE(port_->BoxTextsFrom(boxesAtClose), QStringList{});
    QVERIFY(!window_->isVisible());
    QVERIFY(state_->Table.empty());
    QVERIFY(state_->BubbleResult.empty());
    QCOMPARE(state_->KeySelection, 0);
  }

  // After a run, by mouse or by keyboard, the focus is back on the button that started it, so
  // a further Enter starts that run again (here declined) instead of closing the window with
  // its table and results.
  void focusReturnsToTheRunButton_data() {
    QTest::addColumn<QString>("id");
    for (const char* id : {Ids::QuickSort, Ids::FastQuickSort, Ids::PickupSort, Ids::BubbleSort}) {
      QTest::newRow(id) << QString::fromLatin1(id);
    }
  }
  void focusReturnsToTheRunButton() {
    QFETCH(QString, id);
    PrepareTableAndKey("300");
    auto* runButton = window_->findChild<QAbstractButton*>(id);
    ClickControl(*window_, id.toLatin1().constData());
    QCOMPARE(port_->boxes.back().text, U(Finished));
    QCOMPARE(window_->focusWidget(), runButton);

    const size_t first = port_->boxes.size();
    port_->AnswerBoxes({false});
    QTest::keyClick(window_->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!window_->property(RunGoingProperty).toBool());
    QCOMPARE(port_->boxes.size(), first + 1);
    QVERIFY(port_->boxes.back().withCancel);
    QVERIFY(window_->isVisible());
    QVERIFY(!state_->Table.empty());
    QCOMPARE(window_->focusWidget(), runButton);
  }

  // A run refused at once ("no table yet", "no key yet") shows its message with the window
  // idle: no button is disabled and no status row appears.
  void refusedRunLeavesTheWindowIdle_data() {
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("message");
    QTest::newRow("no table") << false << U("レコードが作成されていません！");
    QTest::newRow("no key") << true << U("ソートキーが設定されていません！");
  }
  void refusedRunLeavesTheWindowIdle() {
    QFETCH(bool, withTable);
    QFETCH(QString, message);
    if (withTable) {
      port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("300")));
      ClickControl(*window_, Ids::CreateTable);
    }
    const size_t first = port_->boxes.size();
    QVERIFY(ClickWithWindowIdleDuringBoxes(*port_, *window_, Ids::PickupSort));
    QCOMPARE(port_->BoxTextsFrom(first), QStringList{message});
  }

  // The second click of a double click on the chooser's button comes within the double-click
  // interval of the first, when the sort window may already lie under the pointer: it must not
  // press the button there. A click after the interval works as usual.
  void secondClickOfAChooserDoubleClickIsDropped() {
    window_.reset();
    LibraryChooserDialog chooser(*state_, *port_);
    chooser.show();
    port_->ExpectDialog(Ids::Window, [this](QDialog& window) {
      auto* pickup = window.findChild<QAbstractButton*>(QString::fromLatin1(Ids::PickupSort));
      // QTest has moved its clock one double-click interval past the opening release.
      const auto openedAt = static_cast<quint64>(QTest::lastMouseTimestamp) -
                            static_cast<quint64>(QTest::mouseDoubleClickInterval);
      const size_t first = port_->boxes.size();
      ClickAtTime(*pickup, openedAt + 80);
      QCOMPARE(port_->boxes.size(), first);
      QVERIFY(!window.property(RunGoingProperty).toBool());
      ClickControl(window, Ids::PickupSort);
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("レコードが作成されていません！")});
      ClickControl(window, CommonIds::Ok);
    });
    ClickControl(chooser, LibraryChooserIds::SortDemo);
    QVERIFY(chooser.isVisible());
  }

  // Button 1, Escape and the close box all close the window and free its tables.
  void closingFreesTheTables_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"exit button", "escape", "close box"}) QTest::newRow(how) << how;
  }
  void closingFreesTheTables() {
    QFETCH(QString, how);
    PrepareTableAndKey("300");
    ClickControl(*window_, Ids::BubbleSort);
    QVERIFY(!state_->BubbleResult.empty());
    if (how == QLatin1String("exit button")) {
      ClickControl(*window_, CommonIds::Ok);
    } else if (how == QLatin1String("escape")) {
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    } else {
      window_->close();
    }
    QVERIFY(!window_->isVisible());
    QVERIFY(state_->Table.empty());
    QVERIFY(state_->BubbleResult.empty());
    QCOMPARE(state_->KeySelection, 0);
    QCOMPARE(state_->RecordCount, 10000);
  }

  void closeAndReopenFromTheChooserIsFresh() {
    window_.reset();
    LibraryChooserDialog chooser(*state_, *port_);
    chooser.show();

    port_->ExpectDialog(Ids::Window, [this](QDialog& window) {
      port_->ExpectDialog(RecordCountDialogIds::Dialog, EnterRecordCount(QStringLiteral("300")));
      ClickControl(window, Ids::CreateTable);
      port_->ExpectDialog(SortKeyDialogIds::Dialog, ChooseIdDescending());
      ClickControl(window, Ids::SetKeys);
      ClickControl(window, Ids::QuickSort);
      QCOMPARE(ControlText(window, Ids::RecordCount), U("レコード数： 300"));
      ClickControl(window, CommonIds::Ok);
    });
    ClickControl(chooser, LibraryChooserIds::SortDemo);
    QVERIFY(state_->Table.empty());
    QVERIFY(state_->QuickResult.empty());

    port_->ExpectDialog(Ids::Window, [this](QDialog& window) {
      QCOMPARE(ControlText(window, Ids::RecordCount), U("レコード数：　未設定"));
      QCOMPARE(ControlText(window, Ids::QuickTime), U("まだ測定されていません！"));
      port_->ExpectDialog(SortKeyDialogIds::Dialog, [](QDialog& dialog) {
        const std::string none = SortKeyDialogIds::FieldButton(0, NoField);
        QVERIFY(dialog.findChild<QAbstractButton*>(QString::fromStdString(none))->isChecked());
        ClickControl(dialog, CommonIds::Cancel);
      });
      ClickControl(window, Ids::SetKeys);
      ClickControl(window, CommonIds::Ok);
    });
    ClickControl(chooser, LibraryChooserIds::SortDemo);
    QVERIFY(chooser.isVisible());
  }
};

}  // namespace fixrec::gui::testing

QTEST_MAIN(fixrec::gui::testing::SortWindowTest)
#include "sort_window_test.moc"
