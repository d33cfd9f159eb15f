// The search window driven by clicks: its first texts, the search key dialog opened from it,
// the four searches agreeing on the match count, the run preconditions, and a fresh state
// after closing and reopening it from the chooser.
#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/search_demo_dialog.h"
#include "scripted_qt_port.h"

namespace fixrec::gui::testing {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* NotMeasured = "まだ測定されていません！";
constexpr const char* Title = "高速検索アルゴリズムライブラリ評価版（高速版As)(TORVEKA01)";

ScriptedQtPort::DialogScript EnterRecordCount(const QString& count) {
  return [count](QDialog& dialog) {
    TypeInto(dialog, "1009", count);
    ClickControl(dialog, "1");
  };
}

// Chooses the field button fieldId, the search count and the hit percentage.
ScriptedQtPort::DialogScript ChooseSearchKey(const char* fieldId, const QString& count,
                                             const QString& percent) {
  return [=](QDialog& dialog) {
    ClickControl(dialog, fieldId);
    TypeInto(dialog, "1123", count);
    TypeInto(dialog, "1124", percent);
    ClickControl(dialog, "1");
  };
}

// The number of "レコードのキーが %d 件一致しました！\n", or -1.
int Matches(const QString& text) {
  static const QRegularExpression pattern(U("^レコードのキーが (\\d+) 件一致しました！\n$"));
  const QRegularExpressionMatch match = pattern.match(text);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

class SearchWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoState> state_;
  std::unique_ptr<ScriptedQtPort> port_;
  std::unique_ptr<SearchDemoDialog> window_;

  QString Label(const char* id) { return ControlText(*window_, id); }

 private slots:
  void initTestCase() { QApplication::setFont(DialogFont()); }

  void init() {
    state_ = std::make_unique<DemoState>();
    port_ = std::make_unique<ScriptedQtPort>();
    window_ = std::make_unique<SearchDemoDialog>(*state_, *port_);
    window_->show();
  }

  void cleanup() {
    window_.reset();
    QVERIFY2(port_->failures.isEmpty(), qPrintable(port_->failures.join(QLatin1Char('\n'))));
  }

  void freshWindow() {
    SaveScreenshot(*window_, QStringLiteral("window-133-fresh"));
    QCOMPARE(window_->windowTitle(), U(Title));
    QCOMPARE(Label("1125"), U(NotMeasured));
    QCOMPARE(Label("1112"), U(NotMeasured));
    for (const char* id : {"1129", "1130", "1131", "1132"}) QCOMPARE(Label(id), QString());
    QCOMPARE(Label("1126"), U("レコード数：　未設定"));
    QCOMPARE(Label("1134"), U("検索キー：　未設定"));
    QCOMPARE(Label("1127"), U("検索数：　未設定"));
  }

  void buttonTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> rows[] = {
        {"1003", "テーブル作成（ランダム）"},
        {"1008", "キー設定"},
        {"1004", "テーブル表示"},
        {"1133", "乱数変更"},
        {"1120", "ハッシュ法検索"},
        {"1122", "ハッシュ法検索（高速版）"},
        {"1123", "ハッシュ法検索\n（高速簡易版）"},
        {"1128", "関数の説明"},
        {"1121", "通常検索"},
        {"1", "終了"},
    };
    for (const auto& [id, text] : rows) QTest::newRow(id) << id << U(text);
  }
  void buttonTexts() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    QCOMPARE(ControlText(*window_, id.toLatin1().constData()), text);
  }

  void fourSearchesAgree() {
    port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("2000")));
    ClickControl(*window_, "1003");
    port_->ExpectDialog("135", [](QDialog& dialog) {
      QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("1087"))->isChecked());
      QCOMPARE(ControlText(dialog, "1123"), QStringLiteral("10000"));
      QCOMPARE(ControlText(dialog, "1124"), QStringLiteral("20"));
      ChooseSearchKey("1085", QStringLiteral("500"), QStringLiteral("50"))(dialog);
    });
    ClickControl(*window_, "1008");
    QVERIFY(port_->boxes.empty());
    QCOMPARE(Label("1126"), U("レコード数： 2000"));
    QCOMPARE(Label("1134"), U("検索キー：　設定済"));
    QCOMPARE(Label("1127"), U("検索数： 500"));

    // The status label as the window showed it at each refresh.
    QStringList statusAtRefresh;
    port_->onRefresh = [&] { statusAtRefresh << Label("1125"); };
    QList<int> hashMatches;
    for (const char* run : {"1120", "1122", "1123"}) {
      statusAtRefresh.clear();
      const size_t first = port_->boxes.size();
      ClickControl(*window_, run);
      // Every hash run asks, then ends with "終了！".
      QCOMPARE(port_->boxes.size(), first + 2);
      QVERIFY(port_->boxes[first].withCancel);
      QCOMPARE(port_->boxes[first].caption, U("通常検索"));
      QCOMPARE(port_->boxes[first + 1].text, U("終了！"));
      QVERIFY2(statusAtRefresh.contains(U("検索実行中...")), run);
      QVERIFY2(Label("1129").startsWith(U("登録時間：")), run);
      QVERIFY2(Label("1130").startsWith(U("検索時間：")), run);
      QVERIFY2(Label("1125").startsWith(U("計　　　：")), run);
      hashMatches << Matches(Label("1131"));
    }
    port_->onRefresh = nullptr;
    SaveScreenshot(*window_, QStringLiteral("window-133-searched"));

    ClickControl(*window_, "1121");
    QVERIFY(Label("1112").startsWith(U("検索時間：")));
    const int normalMatches = Matches(Label("1132"));
    // Half the keys are copied from the table, so at least 250 of 500 searches match.
    QVERIFY2(normalMatches >= 250, qPrintable(Label("1132")));
    QCOMPARE(hashMatches, (QList<int>{normalMatches, normalMatches, normalMatches}));
  }

  void declinedHashSearchKeepsTheLabels() {
    port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("300")));
    ClickControl(*window_, "1003");
    port_->ExpectDialog("135",
                        ChooseSearchKey("1077", QStringLiteral("100"), QStringLiteral("20")));
    ClickControl(*window_, "1008");
    port_->AnswerBoxes({false});
    ClickControl(*window_, "1122");
    QCOMPARE(port_->boxes.size(), size_t{1});
    QCOMPARE(Label("1125"), U(NotMeasured));
    QCOMPARE(Label("1131"), QString());
  }

  void runsNeedATableAndAKey() {
    const struct {
      const char* run;
      const char* caption;
    } runs[] = {{"1120", "ハッシュ法検索"}, {"1123", "ハッシュ法検索"}, {"1121", "通常検索"}};
    for (const auto& run : runs) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, run.run);
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("レコードが作成されていません！")});
      QCOMPARE(port_->boxes.back().caption, U(run.caption));
    }
    port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("300")));
    ClickControl(*window_, "1003");
    for (const auto& run : runs) {
      const size_t first = port_->boxes.size();
      ClickControl(*window_, run.run);
      QCOMPARE(port_->BoxTextsFrom(first), QStringList{U("キーが設定されていません！")});
      QCOMPARE(port_->boxes.back().caption, U(run.caption));
    }
    QCOMPARE(Label("1125"), U(NotMeasured));
    QCOMPARE(Label("1112"), U(NotMeasured));
  }

  void explanationAndRandomChangeShowNothing() {
    ClickControl(*window_, "1128");
    ClickControl(*window_, "1133");
    QCOMPARE(port_->viewedFiles, std::vector<std::string>{"HashReadMe.txt"});
    QVERIFY(port_->boxes.empty());
  }

  void closeAndReopenFromTheChooserIsFresh() {
    window_.reset();
    LibraryChooserDialog chooser(*state_, *port_);
    chooser.show();

    port_->ExpectDialog("133", [this](QDialog& window) {
      port_->ExpectDialog("129", EnterRecordCount(QStringLiteral("300")));
      ClickControl(window, "1003");
      port_->ExpectDialog("135",
                          ChooseSearchKey("1077", QStringLiteral("100"), QStringLiteral("100")));
      ClickControl(window, "1008");
      ClickControl(window, "1121");
      QCOMPARE(Matches(ControlText(window, "1132")), 100);  // every ID key finds its record
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    ClickControl(chooser, "1120");
    QVERIFY(state_->Table.empty());

    port_->ExpectDialog("133", [this](QDialog& window) {
      QCOMPARE(window.windowTitle(), U(Title));
      QCOMPARE(ControlText(window, "1126"), U("レコード数：　未設定"));
      QCOMPARE(ControlText(window, "1134"), U("検索キー：　未設定"));
      QCOMPARE(ControlText(window, "1127"), U("検索数：　未設定"));
      QCOMPARE(ControlText(window, "1112"), U(NotMeasured));
      QCOMPARE(ControlText(window, "1132"), QString());
      port_->ExpectDialog("135", [](QDialog& dialog) {
        QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("1087"))->isChecked());
        QCOMPARE(ControlText(dialog, "1123"), QStringLiteral("10000"));
        QCOMPARE(ControlText(dialog, "1124"), QStringLiteral("20"));
        ClickControl(dialog, "2");
      });
      ClickControl(window, "1008");
      ClickControl(window, "1");
    });
    ClickControl(chooser, "1120");
    QVERIFY(chooser.isVisible());
  }
};

}  // namespace fixrec::gui::testing

QTEST_MAIN(fixrec::gui::testing::SearchWindowTest)
#include "search_window_test.moc"
