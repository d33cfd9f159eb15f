// The sort window driven by clicks: its first texts, the record count and sort key dialogs
// opened from it, the four sorts with their estimate questions, the checks and the comparison,
// the quick sort option, and a fresh state after closing and reopening it from the chooser.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <memory>

#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/sort_demo_dialog.h"
#include "scripted_qt_port.h"

namespace fixrec::gui::testing {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* NotMeasured = "まだ測定されていません！";
constexpr const char* Finished = "終了！！";
constexpr const char* InOrder = "ソート結果のチェックで、順番が正しいと判定しました！";

// Answers the record count dialog with count and the offered percentage.
ScriptedQtPort::DialogScript EnterRecordCount(const QString& count) {
  return [count](QDialog& dialog) {
    TypeInto(dialog, "1009", count);
    ClickControl(dialog, "1");
  };
}

// Clicks the buttons ids of the sort key dialog, then OK.
ScriptedQtPort::DialogScript ChooseKeys(QStringList ids) {
  return [ids](QDialog& dialog) {
    for (const QString& id : ids) ClickControl(dialog, id.toLatin1().constData());
    ClickControl(dialog, "1");
  };
}

// IDs of the records of block, in order.
QList<uint32_t> Ids(const TableBlock& block) {
  QList<uint32_t> ids;
  for (int32_t i = 0; i < block.recordCount(); ++i) ids << block.data()[i].id;
  return ids;
}

}  // namespace

class SortWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoState> state_;
  std::unique_ptr<ScriptedQtPort> port_;
  std::unique_ptr<SortDemoDialog> window_;

  QString Label(const char* id) { return ControlText(*window_, id); }

  // A table of count records and the key "ID" descending.
  void PrepareTableAndKey(const char* count) {
    port_->ExpectDialog("129", EnterRecordCount(QString::fromLatin1(count)));
    ClickControl(*window_, "1003");
    port_->ExpectDialog("130", ChooseKeys({"1077", "1111"}));
    ClickControl(*window_, "1008");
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

  void freshWindow() {
    SaveScreenshot(*window_, QStringLiteral("window-102-fresh"));
    QCOMPARE(window_->windowTitle(),
             U("高速ソートアルゴリズムライブラリ評価版（高速版As)(TORVEKA01)"));
    for (const char* id : {"1111", "1112", "1113"}) QCOMPARE(Label(id), U(NotMeasured));
    QCOMPARE(Label("1126"), U("レコード数：　未設定"));
    QCOMPARE(Label("1134"), U("検索キー：　未設定"));
  }

  void buttonTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> rows[] = {
        {"1003", "テーブル作成（ランダム）"},
        {"1008", "キー設定"},
        {"1004", "テーブル表示"},
        {"1116", "オプション"},
        {"1005", "クイックソート"},
        {"1019", "クイックソート高速版"},
        {"1009", "テーブル表示"},
        {"1015", "ソート順チェック"},
        {"1011", "関数の説明"},
        {"1006", "ピックアップソート"},
        {"1010", "テーブル表示"},
        {"1017", "ソート順チェック"},
        {"1012", "関数の説明"},
        {"1007", "バブルソート"},
        {"1013", "テーブル表示"},
        {"1018", "ソート順チェック"},
        {"1014", "関数の説明"},
        {"1016", "実行結果比較"},
        {"1", "終了"},
    };
    for (const auto& [id, text] : rows) QTest::newRow(id) << id << U(text);
  }
  void buttonTexts() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    QCOMPARE(ControlText(*window_, id.toLatin1().constData()), text);
  }

  void recordCountDialogRefusesThenCreates() {
    port_->ExpectDialog("129", [](QDialog& dialog) {
      for (const char* count : {"0", "-5", "abc"}) {
        TypeInto(dialog, "1009", QString::fromLatin1(count));
        ClickControl(dialog, "1");
        QCOMPARE(ControlText(dialog, "1009"), QStringLiteral("10000"));
      }
      TypeInto(dialog, "1009", QStringLiteral("300"));
      ClickControl(dialog, "1");
    });
    ClickControl(*window_, "1003");
    QCOMPARE(port_->BoxTextsFrom(0),
             (QStringList{U("200000 以上又は 0 以下のレコード数は指定できません！"),
                          U("正の整数を入力してください。"), U("正の整数を入力してください。")}));
    QCOMPARE(Label("1126"), U("レコード数： 300"));
    QCOMPARE(state_->Table.recordCount(), 300);
    QCOMPARE(state_->DuplicatePercent, 20);
  }

  void cancelledRecordCountKeepsEverything() {
    port_->ExpectDialog("129", [](QDialog& dialog) { ClickControl(dialog, "2"); });
    ClickControl(*window_, "1003");
    QCOMPARE(port_->boxes.size(), size_t{1});
    QCOMPARE(port_->boxes[0].text, U("キャンセルしました！"));
    QCOMPARE(port_->boxes[0].caption, U("テーブル作成"));
    QCOMPARE(Label("1126"), U("レコード数：　未設定"));
    QVERIFY(state_->Table.empty());
  }

  void sortKeyRefusalsThenAllFourSorts() {
    port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("300")));
    ClickControl(*window_, "1003");
    port_->ExpectDialog("130", [](QDialog& dialog) {
      ClickControl(dialog, "1089");  // key 2 without key 1
      ClickControl(dialog, "1");
      ClickControl(dialog, "1077");  // key 1 ID, key 3 without key 2
      ClickControl(dialog, "1088");
      ClickControl(dialog, "1100");
      ClickControl(dialog, "1");
      ClickControl(dialog, "1089");  // key 2 the same as key 1
      ClickControl(dialog, "1");
      ClickControl(dialog, "1088");  // only key 1: ID descending
      ClickControl(dialog, "1099");
      ClickControl(dialog, "1111");
      ClickControl(dialog, "1");
    });
    ClickControl(*window_, "1008");
    QCOMPARE(port_->BoxTextsFrom(0),
             (QStringList{U("第１キーを設定しないと、第２第３キーは設定できません！"),
                          U("第２キーを設定しないと、第３キーは設定できません！"),
                          U("同じキーは指定できません！")}));
    QCOMPARE(Label("1134"), U("検索キー：　設定済"));
    QCOMPARE(state_->KeySelection, 0x11);

    QList<uint32_t> descending;
    for (uint32_t id = 300; id-- > 0;) descending << id;
    const struct {
      const char* run;
      const char* timeLabel;
      const TableBlock* result;
    } sorts[] = {
        {"1005", "1111", &state_->QuickResult},
        {"1019", "1111", &state_->QuickResult},
        {"1006", "1112", &state_->PickupResult},
        {"1007", "1113", &state_->BubbleResult},
    };
    for (const auto& sort : sorts) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, sort.run);
      // The estimate question (answered OK), then the end of the run.
      QCOMPARE(port_->boxes.size(), first + 2);
      QVERIFY(port_->boxes[first].withCancel);
      QVERIFY2(port_->boxes[first].text.contains(U("くらいかかります\n実行しますか？")),
               qPrintable(port_->boxes[first].text));
      QCOMPARE(port_->boxes[first + 1].text, U(Finished));
      QVERIFY2(Label(sort.timeLabel).startsWith(U("時間：")), sort.run);
      QVERIFY2(Label(sort.timeLabel).contains(U(" ms(ミリ秒)")), sort.run);
      QCOMPARE(Ids(*sort.result), descending);
    }
    SaveScreenshot(*window_, QStringLiteral("window-102-sorted"));

    // The library's order check agrees for each result.
    for (const char* check : {"1015", "1017", "1018"}) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, check);
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U(InOrder)});
      QCOMPARE(port_->boxes.back().caption, U("実行結果確認"));
    }

    // Quick (from the fast run) against bubble: unique keys, so the same order.
    port_->ExpectDialog("134", [](QDialog& dialog) {
      ClickControl(dialog, "1127");
      ClickControl(dialog, "1");
    });
    const size_t first = port_->boxes.size();
    ClickControl(*window_, "1016");
    QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("レコードは一致しました！")});
    QCOMPARE(port_->boxes.back().caption, U("実行結果比較"));
  }

  void declinedEstimateRunsNothing() {
    PrepareTableAndKey("300");
    port_->AnswerBoxes({false});
    const size_t first = port_->boxes.size();
    ClickControl(*window_, "1006");
    QCOMPARE(port_->boxes.size(), first + 1);
    QCOMPARE(Label("1112"), U(NotMeasured));
    QVERIFY(state_->PickupResult.empty());
  }

  void quickSortOptionAndCutoffError() {
    port_->ExpectDialog("131", [](QDialog& dialog) {
      QCOMPARE(ControlText(dialog, "1117"), QStringLiteral("32"));
      TypeInto(dialog, "1117", QStringLiteral("8"));
      ClickControl(dialog, "1");
    });
    ClickControl(*window_, "1116");
    QCOMPARE(port_->BoxTextsFrom(0), QStringList{U("８以下は指定できません！")});
    QCOMPARE(port_->boxes.back().caption, QString());
    QCOMPARE(state_->PickupCutoff, 32);

    port_->ExpectDialog("131", [](QDialog& dialog) {
      QCOMPARE(ControlText(dialog, "1117"), QStringLiteral("32"));
      TypeInto(dialog, "1117", QStringLiteral("129"));
      ClickControl(dialog, "1");
    });
    ClickControl(*window_, "1116");
    QCOMPARE(state_->PickupCutoff, 129);

    PrepareTableAndKey("300");
    // While the library's message is open, the window shows the run in progress.
    QString timeWhileError;
    port_->onBox = [&](const ShownBox& box) {
      if (box.caption == QLatin1String("SortError")) timeWhileError = Label("1111");
    };
    const size_t first = port_->boxes.size();
    ClickControl(*window_, "1005");
    port_->onBox = nullptr;
    QCOMPARE(port_->boxes.size(), first + 3);
    QCOMPARE(port_->boxes[first + 1].caption, QStringLiteral("SortError"));
    QCOMPARE(port_->boxes[first + 1].text,
             U("ピックアップソートに変更する値が不正です（８～１２８まで）！"));
    QCOMPARE(timeWhileError, U("ソート実行中..."));
    QCOMPARE(port_->boxes[first + 2].text, U(Finished));
    QVERIFY(Label("1111").startsWith(U("時間：")));
  }

  void commandsThatNeedAResult() {
    const struct {
      const char* button;
      const char* text;
      const char* caption;
    } rows[] = {
        {"1005", "レコードが作成されていません！", "QuickSort"},
        {"1007", "レコードが作成されていません！", "BubleSort"},
        {"1004", "レコードが作成されていません！", "レコード表示"},
        {"1009", "クイックソートが実行されていません！", "実行結果表示"},
        {"1010", "ピックアップソートが実行されていません！", "実行結果表示"},
        {"1013", "バブルソートが実行されていません！", "実行結果表示"},
        {"1018", "バブルソートが実行されていません！", "実行結果確認"},
    };
    for (const auto& row : rows) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, row.button);
      QCOMPARE(port_->boxes.size(), first + 1);
      QCOMPARE(port_->boxes.back().text, U(row.text));
      QCOMPARE(port_->boxes.back().caption, U(row.caption));
    }
  }

  void explanationsOpenWithoutATable() {
    for (const char* id : {"1011", "1012", "1014"}) ClickControl(*window_, id);
    QCOMPARE(port_->viewedFiles,
             (std::vector<std::string>{"QuickSortReadMe.txt", "PicUpBubleSortReadMe.txt",
                                       "PicUpBubleSortReadMe.txt"}));
    QVERIFY(port_->boxes.empty());
  }

  // Button 1, Escape and the close box all close the window and free its tables.
  void closingFreesTheTables_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"exit button", "escape", "close box"}) QTest::newRow(how) << how;
  }
  void closingFreesTheTables() {
    QFETCH(QString, how);
    PrepareTableAndKey("300");
    ClickControl(*window_, "1007");
    QVERIFY(!state_->BubbleResult.empty());
    if (how == QLatin1String("exit button")) {
      ClickControl(*window_, "1");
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

    port_->ExpectDialog("102", [this](QDialog& window) {
      port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("300")));
      ClickControl(window, "1003");
      port_->ExpectDialog("130", ChooseKeys({"1077"}));
      ClickControl(window, "1008");
      port_->ExpectDialog("131", [](QDialog& dialog) {
        TypeInto(dialog, "1117", QStringLiteral("64"));
        ClickControl(dialog, "1");
      });
      ClickControl(window, "1116");
      ClickControl(window, "1005");
      QCOMPARE(ControlText(window, "1126"), U("レコード数： 300"));
      ClickControl(window, "1");
    });
    ClickControl(chooser, "1119");
    QVERIFY(state_->Table.empty());
    QVERIFY(state_->QuickResult.empty());

    port_->ExpectDialog("102", [this](QDialog& window) {
      QCOMPARE(window.windowTitle(),
               U("高速ソートアルゴリズムライブラリ評価版（高速版As)(TORVEKA01)"));
      for (const char* id : {"1111", "1112", "1113"})
        QCOMPARE(ControlText(window, id), U(NotMeasured));
      QCOMPARE(ControlText(window, "1126"), U("レコード数：　未設定"));
      QCOMPARE(ControlText(window, "1134"), U("検索キー：　未設定"));
      const size_t first = port_->boxes.size();
      ClickControl(window, "1009");  // no result any more
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("クイックソートが実行されていません！")});
      port_->ExpectDialog("131", [](QDialog& dialog) {
        QCOMPARE(ControlText(dialog, "1117"), QStringLiteral("32"));
        ClickControl(dialog, "2");
      });
      ClickControl(window, "1116");
      port_->ExpectDialog("130", [](QDialog& dialog) {
        QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("1087"))->isChecked());
        ClickControl(dialog, "2");
      });
      ClickControl(window, "1008");
      ClickControl(window, "1");
    });
    ClickControl(chooser, "1119");
    QVERIFY(chooser.isVisible());
  }
};

}  // namespace fixrec::gui::testing

QTEST_MAIN(fixrec::gui::testing::SortWindowTest)
#include "sort_window_test.moc"
