// The five dialogs and the library chooser: every control with its id and text, and the
// bindings of OK: the boxes and buttons reach the dialog's rule, the rule's messages reach the
// port, the values it puts back reach the boxes, and its result is what the dialog closes
// with. Which inputs each rule accepts is proved by the rules' own tests.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "app/core/control_ids.h"
#include "app/qt/app_icon.h"
#include "app/qt/compare_choice_dialog.h"
#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/quick_sort_option_dialog.h"
#include "app/qt/record_count_dialog.h"
#include "app/qt/search_key_dialog.h"
#include "app/qt/sort_key_dialog.h"
#include "scripted_qt_port.h"

namespace fixrec::gui::testing {
namespace {

// The messages are spelled out here rather than taken from the program, so a changed text fails a
// comparison. CountPrompt answers a count or cutoff that is not an unsigned number, SignedPrompt a
// percentage that is not a number.
constexpr const char* CountPrompt = "正の整数を入力してください。";
constexpr const char* SignedPrompt = "整数を入力してください。";
constexpr const char* CountRange = "200000 以上又は 0 以下のレコード数は指定できません！";
constexpr const char* PercentRange = "一致するキーが何％は、０～１００の値を指定して下さい！";

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString S(const std::string& id) { return QString::fromStdString(id); }

// Records the boxes a dialog shows (text and caption).
struct Recorder {
  QStringList texts;
  QStringList captions;
  // The returned function keeps a pointer to this recorder, so the recorder must outlive the
  // dialog that holds the function. The tests declare the recorder before the dialog, and locals
  // are destroyed in reverse order.
  ShowMessageFn Sink() {
    return [this](const DialogMessage& message) {
      texts << QString::fromStdString(message.text);
      captions << QString::fromStdString(message.caption);
    };
  }
};

// A fresh dialog of each kind, opened as a window of the program opens it.
using DialogFactory = std::function<std::unique_ptr<QDialog>(ShowMessageFn)>;

// Maps a dialog id to a factory with fixed opening values: 10000 and 20 for the counts and
// percentages, 32 for the cutoff, no key for the key dialogs. The expected texts and restored
// values in the tables below depend on these numbers. The last return serves 135 and any id not
// named above it.
DialogFactory DialogNamed(const QString& id) {
  if (id == QLatin1String("129")) {
    return [](ShowMessageFn sink) {
      return std::make_unique<RecordCountDialog>(10000, 20, std::move(sink));
    };
  }
  if (id == QLatin1String("130")) {
    return [](ShowMessageFn sink) { return std::make_unique<SortKeyDialog>(0, std::move(sink)); };
  }
  if (id == QLatin1String("131")) {
    return [](ShowMessageFn sink) {
      return std::make_unique<QuickSortOptionDialog>(32, std::move(sink));
    };
  }
  if (id == QLatin1String("134")) {
    return
        [](ShowMessageFn sink) { return std::make_unique<CompareChoiceDialog>(std::move(sink)); };
  }
  return [](ShowMessageFn sink) {
    return std::make_unique<SearchKeyDialog>(SearchKeySettings{0, 10000, 20}, std::move(sink));
  };
}

// The dialog id opened and made the active window, as the user meets it.
std::unique_ptr<QDialog> ShowActive(const QString& id, Recorder& recorder) {
  auto window = DialogNamed(id)(recorder.Sink());
  window->show();
  // Keyboard focus belongs to the active window in Qt, and show() alone does not promise
  // activation. The tests of initial focus and selection therefore need this step before they look
  // at the focus widget.
  QApplication::setActiveWindow(window.get());
  return window;
}

bool IsChecked(QWidget& dialog, const char* id) {
  // The control ids are the object names of the widgets, which is what findChild searches by. An
  // id without a button counts as not checked, so a positive check on a missing control fails
  // instead of dereferencing null.
  auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(id));
  return button != nullptr && button->isChecked();
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the suffix then runs once per row. QFETCH finds a column
// by its name and type, so both must match the addColumn call.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test, so every dialog here is built and captured in a screenshot
  // with the same application font.
  void initTestCase() { QApplication::setFont(DialogFont()); }

  void titles_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::newRow("record count") << "129" << U("レコード数入力");
    QTest::newRow("sort key") << "130" << U("ソートキー選択");
    QTest::newRow("option") << "131" << U("クイックソートのオプション");
    QTest::newRow("compare") << "134" << U("比較選択");
    QTest::newRow("search key") << "135" << U("検索キー選択");
  }
  void titles() {
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    Recorder recorder;
    const auto window = DialogNamed(dialog)(recorder.Sink());
    window->show();
    SaveScreenshot(*window, QStringLiteral("dialog-") + dialog);
    // The dialog carries its own id as object name, which also shows that DialogNamed opened the
    // kind the row asked for.
    QCOMPARE(window->objectName(), dialog);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(ControlText(*window, "1"), U("OK"));
    QCOMPARE(ControlText(*window, "2"), U("ｷｬﾝｾﾙ"));
  }

  // The ids as the dialog descriptions give them, written out here: this table is what checks
  // control_ids.h, which the views and the other tests use.
  void controls_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    struct Row {
      const char* dialog;
      const char* id;
      const char* text;
    };
    // Ids are unique only within one dialog: 1117 is a tie order button in 130 and the cutoff box
    // in 131, and 1123 is a choice in 134 but a number box in 135. In the first key group the
    // fields run from 1077 to 1086 and "none" follows as 1087, while the other two groups start
    // with "none" at 1088 and 1099. USIN(31), field 5, is thus 1077 + 4 = 1081.
    const Row rows[] = {
        {"129", "1009", "10000"},
        {"129", "1010", "20"},
        {"130", "1087", "なし"},
        {"130", "1077", "ID"},
        {"130", "1086", "CHAR(120)"},
        {"130", "1110", "昇順"},
        {"130", "1111", "降順"},
        {"130", "1088", "なし"},
        {"130", "1089", "ID"},
        {"130", "1098", "CHAR(120)"},
        {"130", "1112", "昇順"},
        {"130", "1113", "降順"},
        {"130", "1099", "なし"},
        {"130", "1100", "ID"},
        {"130", "1109", "CHAR(120)"},
        {"130", "1114", "昇順"},
        {"130", "1115", "降順"},
        {"130", "1116", "昇順（元のレコードの上から順番）"},
        {"130", "1117", "降順（元のレコードの下から順番）"},
        {"130", "1118", "速度優先（順番不定）"},
        {"130", "1136",
         "高速版でないクイックソート、\nピックアップソートは、順番不定\nになります。バブルソート"
         "は、\nそのアルゴリズムの特徴から、\n昇順になります。"},
        {"131", "1117", "32"},
        {"134", "1122", "クイックソート結果"},
        {"134", "1123", "ピックアップソート結果"},
        {"134", "1124", "バブルソート結果"},
        {"134", "1125", "クイックソート結果"},
        {"134", "1126", "ピックアップソート結果"},
        {"134", "1127", "バブルソート結果"},
        {"135", "1087", "なし"},
        {"135", "1077", "ID"},
        {"135", "1081", "USIN(31)"},
        {"135", "1085", "CHAR(3)"},
        {"135", "1086", "CHAR(120)"},
        {"135", "1123", "10000"},
        {"135", "1124", "20"},
    };
    for (const Row& row : rows) {
      // The row name joins dialog and control id, such as "130/1087", so a failure names the
      // control at once and the same id in two dialogs gives two distinct rows.
      QTest::addRow("%s/%s", row.dialog, row.id) << row.dialog << row.id << U(row.text);
    }
  }
  void controls() {
    QFETCH(QString, dialog);
    QFETCH(QString, id);
    QFETCH(QString, text);
    Recorder recorder;
    const auto window = DialogNamed(dialog)(recorder.Sink());
    // The window is not shown in this test, so each text must already be in place once the dialog
    // is constructed.
    QCOMPARE(ControlText(*window, id.toLatin1().constData()), text);
  }

  void chooser() {
    DemoState state;
    ScriptedQtPort port;
    LibraryChooserDialog chooser(state, port);
    chooser.show();
    SaveScreenshot(chooser, QStringLiteral("window-132"));
    QCOMPARE(chooser.windowTitle(), U("ライブラリ選択"));
    QCOMPARE(ControlText(chooser, LibraryChooserIds::SortDemo),
             U("高速ソートアルゴリズムライブラリ（関数）"));
    QCOMPARE(ControlText(chooser, LibraryChooserIds::SearchDemo),
             U("高速検索アルゴリズムライブラリ（関数）"));
    QCOMPARE(ControlText(chooser, CommonIds::Ok), U("終了"));
    // The chooser has no separate exit id: the button captioned 終了 carries the common OK id, and
    // pressing it must close the window.
    ClickControl(chooser, CommonIds::Ok);
    QVERIFY(!chooser.isVisible());
  }

  void applicationIcon() {
    const QIcon icon = ApplicationIcon();
    // The smallest and the largest size are checked as images of their own. QIcon scales a larger
    // image down but not a smaller one up, so the 256 pixel image is also what lets the 128 pixel
    // preview below fill its size.
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    QLabel preview;
    preview.setPixmap(icon.pixmap(128, 128));
    SaveScreenshot(preview, QStringLiteral("application-icon"));
  }

  // Record count dialog opened with 10000 and 20: what one press of OK shows and leaves.
  void recordCountOk_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("choice");  // -1: the dialog stays open
    QTest::addColumn<QString>("countAfter");
    QTest::addColumn<QString>("percentAfter");
    // The choice packs the percentage above bit 24 and the count below it: 20 * 16777216 + 199999
    // = 335744319. Even 100 percent with the largest count stays below 2^31, so a valid choice
    // cannot be mistaken for -1. The two empty texts are not compared, because the dialog closes.
    QTest::newRow("largest") << "199999"
                             << "20" << QStringList{} << (20 << 24) + 199999 << ""
                             << "";
    // One press of OK reports both boxes, count first, and puts both opening values back; the rule
    // does not stop at the first refusal.
    QTest::newRow("both out of range")
        << "0"
        << "150" << QStringList{U(CountRange), U(PercentRange)} << -1 << "10000"
        << "20";
    // Only the refused box is restored: the valid 300 stays in the count box while the percentage
    // returns to 20.
    QTest::newRow("percentage not a number") << "300"
                                             << "x" << QStringList{U(SignedPrompt)} << -1 << "300"
                                             << "20";
  }
  void recordCountOk() {
    QFETCH(QString, count);
    QFETCH(QString, percent);
    QFETCH(QStringList, messages);
    QFETCH(int, choice);
    QFETCH(QString, countAfter);
    QFETCH(QString, percentAfter);

    Recorder recorder;
    RecordCountDialog dialog(10000, 20, recorder.Sink());
    dialog.show();
    // Set, not typed: the test's key clicks know only ASCII.
    dialog.findChild<QLineEdit*>(RecordCountDialogIds::CountBox)->setText(count);
    dialog.findChild<QLineEdit*>(RecordCountDialogIds::PercentBox)->setText(percent);
    ClickControl(dialog, CommonIds::Ok);

    QCOMPARE(recorder.texts, messages);
    // The count dialog shows its messages with an empty caption, unlike the sort key and compare
    // dialogs, which use a title.
    for (const QString& caption : recorder.captions) QCOMPARE(caption, QString());
    QCOMPARE(dialog.Choice(), choice);
    // A choice of -1 goes with a dialog that is still open here; after a cancel the same -1 goes
    // with a closed one, as the next test shows.
    QCOMPARE(dialog.isVisible(), choice == -1);
    if (choice == -1) {
      QCOMPARE(ControlText(dialog, RecordCountDialogIds::CountBox), countAfter);
      QCOMPARE(ControlText(dialog, RecordCountDialogIds::PercentBox), percentAfter);
    }
  }

  void recordCountCancel() {
    Recorder recorder;
    RecordCountDialog dialog(10000, 20, recorder.Sink());
    dialog.show();
    // 300 would be a valid count, so the -1 below shows that cancelling discards the boxes instead
    // of evaluating them.
    TypeInto(dialog, RecordCountDialogIds::CountBox, QStringLiteral("300"));
    ClickControl(dialog, CommonIds::Cancel);
    QCOMPARE(dialog.Choice(), -1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(recorder.texts.isEmpty());
  }

  // Sort key dialog: the buttons pressed in the three key groups and what OK answers.
  void sortKeyOk_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("message");  // empty: the dialog closes
    QTest::addColumn<int>("code");
    // The second key differs from both others, so the check must compare the first key with the
    // third and not just neighbouring keys.
    QTest::newRow("first and third the same")
        << QStringList{S(SortKeyDialogIds::FieldButton(0, IdField)),
                       S(SortKeyDialogIds::FieldButton(1, SinIntField)),
                       S(SortKeyDialogIds::FieldButton(2, IdField))}
        << U("同じキーは指定できません！") << -1;
    // The first key sits in the low byte: field 1 in the low four bits and direction 1,
    // descending, in bit 4, which gives 0x11.
    QTest::newRow("ID descending") << QStringList{S(SortKeyDialogIds::FieldButton(0, IdField)),
                                                  S(SortKeyDialogIds::DirectionButton(0, 1))}
                                   << QString() << 0x11;
    // Read in hex the code is 0x020A1109: 0x09 is CHAR(3) ascending, 0x11 is ID descending, 0x0A
    // is CHAR(120) ascending and the top byte 2 is the tie order. The direction of the second key
    // is pressed before its field, so choosing a field must not reset the direction.
    QTest::newRow("three keys, tie order speed first")
        << QStringList{S(SortKeyDialogIds::FieldButton(0, Char3Field)),
                       S(SortKeyDialogIds::DirectionButton(1, 1)),
                       S(SortKeyDialogIds::FieldButton(1, IdField)),
                       S(SortKeyDialogIds::FieldButton(2, Char120Field)),
                       S(SortKeyDialogIds::TieButton(2))}
        << QString() << 9 + (1 << 12) + (1 << 8) + (10 << 16) + (2 << 24);
    // Sorting without a key is a valid choice with code 0, distinct from the -1 of a dialog that
    // has no answer yet.
    QTest::newRow("no key at all") << QStringList{} << QString() << 0;
  }
  void sortKeyOk() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, message);
    QFETCH(int, code);
    Recorder recorder;
    SortKeyDialog dialog(0, recorder.Sink());
    dialog.show();
    // The buttons are pressed in the order of the row, starting from code 0: no fields, all
    // directions ascending and tie order 0.
    for (const QString& id : clicks) ClickControl(dialog, id.toLatin1().constData());
    ClickControl(dialog, CommonIds::Ok);
    if (message.isEmpty()) {
      QVERIFY(recorder.texts.isEmpty());
      QVERIFY(!dialog.isVisible());
    } else {
      QCOMPARE(recorder.texts, QStringList{message});
      QCOMPARE(recorder.captions, QStringList{U("ソートキー設定")});
      QVERIFY(dialog.isVisible());
      // The user's choice stays.
      for (const QString& id : clicks) QVERIFY(IsChecked(dialog, id.toLatin1().constData()));
    }
    // Checked in both cases: a refused OK must leave the code at -1 as well as keep the dialog
    // open.
    QCOMPARE(dialog.Code(), code);
  }

  void sortKeyOpensWithStoredChoice() {
    Recorder recorder;
    // In hex this is 0x01000219: low byte 0x19 for the first key, 0x02 for the second, a zero byte
    // for the absent third key and 1 for the tie order. It is the inverse of sortKeyOk, which
    // builds such a code from clicks.
    const int code = 9 + (1 << 4) + (2 << 8) + (1 << 24);  // CHAR(3) desc, SIN(INT) asc, tie 1
    SortKeyDialog dialog(code, recorder.Sink());
    using K = SortKeyDialogIds;
    for (const std::string& id :
         {K::FieldButton(0, Char3Field), K::DirectionButton(0, 1), K::FieldButton(1, SinIntField),
          K::DirectionButton(1, 0), K::FieldButton(2, NoField), K::DirectionButton(2, 0),
          K::TieButton(1)}) {
      // QVERIFY2 adds the id to the failure text, since the loop alone would not tell which button
      // was wrong.
      QVERIFY2(IsChecked(dialog, id.c_str()), id.c_str());
    }
    // These are buttons a dialog opened with code 0 would have checked. They must be off now, so
    // the stored choice replaces the default in each group rather than being added to it.
    for (const std::string& id : {K::FieldButton(0, NoField), K::DirectionButton(0, 0),
                                  K::FieldButton(1, NoField), K::TieButton(0)}) {
      QVERIFY2(!IsChecked(dialog, id.c_str()), id.c_str());
    }
  }

  void compareChoice() {
    Recorder recorder;
    CompareChoiceDialog dialog(recorder.Sink());
    dialog.show();
    QVERIFY(IsChecked(dialog, CompareChoiceDialogIds::FirstChoice(0).c_str()));
    QVERIFY(IsChecked(dialog, CompareChoiceDialogIds::SecondChoice(0).c_str()));
    // Both groups open on their first entry, which names the same result twice, so an immediate OK
    // has to be refused.
    ClickControl(dialog, CommonIds::Ok);
    QCOMPARE(recorder.texts, QStringList{U("比較の１番目と２番目は違うものを指定して下さい！")});
    QCOMPARE(recorder.captions, QStringList{U("比較選択")});
    QVERIFY(dialog.isVisible());

    // The same dialog goes on after the refusal. Only the first group is changed; the second keeps
    // entry 0, which makes the pair valid.
    ClickControl(dialog, CompareChoiceDialogIds::FirstChoice(2).c_str());
    ClickControl(dialog, CommonIds::Ok);
    QCOMPARE(dialog.Choice(), 2);  // bubble first, quick second
    QVERIFY(!dialog.isVisible());
  }

  // Unlike the record count dialog, the result is just the field number; count and percentage are
  // read through separate getters. The last two columns are therefore used in accepted rows too.
  void searchKeyOk_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("result");  // -1: the dialog stays open
    QTest::addColumn<QString>("countAfter");
    QTest::addColumn<QString>("percentAfter");
    QTest::newRow("CHAR(3), 500 searches, 50%")
        << S(SearchKeyDialogIds::FieldButton(Char3Field)) << "500"
        << "50" << QStringList{} << 9 << "500"
        << "50";
    // Both upper limits are accepted, 199999 searches and 100 percent. Field 0, "none", is a valid
    // answer as well, so a result of 0 must close the dialog and only -1 means that it stays open.
    QTest::newRow("largest count, none") << S(SearchKeyDialogIds::FieldButton(NoField)) << "199999"
                                         << "100" << QStringList{} << 0 << "199999"
                                         << "100";
    QTest::newRow("both out of range")
        << S(SearchKeyDialogIds::FieldButton(IdField)) << "0"
        << "150" << QStringList{U(CountRange), U(PercentRange)} << -1 << "10000"
        << "20";
  }
  void searchKeyOk() {
    QFETCH(QString, field);
    QFETCH(QString, count);
    QFETCH(QString, percent);
    QFETCH(QStringList, messages);
    QFETCH(int, result);
    QFETCH(QString, countAfter);
    QFETCH(QString, percentAfter);

    Recorder recorder;
    SearchKeyDialog dialog(SearchKeySettings{0, 10000, 20}, recorder.Sink());
    dialog.show();
    QVERIFY(IsChecked(dialog, SearchKeyDialogIds::FieldButton(NoField).c_str()));
    ClickControl(dialog, field.toLatin1().constData());
    TypeInto(dialog, SearchKeyDialogIds::CountBox, count);
    TypeInto(dialog, SearchKeyDialogIds::PercentBox, percent);
    ClickControl(dialog, CommonIds::Ok);

    QCOMPARE(recorder.texts, messages);
    QCOMPARE(dialog.Result(), result);
    QCOMPARE(dialog.isVisible(), result == -1);
    // While the dialog is open the boxes must show the restored values and the chosen field must
    // stay checked. Once it has closed, the getters must deliver the accepted numbers.
    if (result == -1) {
      QCOMPARE(ControlText(dialog, SearchKeyDialogIds::CountBox), countAfter);
      QCOMPARE(ControlText(dialog, SearchKeyDialogIds::PercentBox), percentAfter);
      QVERIFY(IsChecked(dialog, field.toLatin1().constData()));
    } else {
      QCOMPARE(QString::number(dialog.SearchCount()), countAfter);
      QCOMPARE(QString::number(dialog.HitPercent()), percentAfter);
    }
  }

  void quickSortOption_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("messages");
    // The column is 64 bits wide because the largest accepted cutoff, 4294967295, does not fit a
    // signed 32-bit int.
    QTest::addColumn<qint64>("value");
    QTest::newRow("129") << "129" << QStringList{} << qint64{129};
    QTest::newRow("largest unsigned") << "4294967295" << QStringList{} << qint64{4294967295};
    // This dialog treats bad input differently from the others: it shows the prompt, but closes
    // all the same and delivers the 32 it was opened with.
    QTest::newRow("not a number") << "abc" << QStringList{U(CountPrompt)} << qint64{32};
  }
  void quickSortOption() {
    QFETCH(QString, box);
    QFETCH(QStringList, messages);
    QFETCH(qint64, value);
    Recorder recorder;
    QuickSortOptionDialog dialog(32, recorder.Sink());
    dialog.show();
    TypeInto(dialog, QuickSortOptionDialogIds::CutoffBox, box);
    ClickControl(dialog, CommonIds::Ok);
    QCOMPARE(recorder.texts, messages);
    QVERIFY(!dialog.isVisible());
    // QVERIFY leaves the test function when it fails, so the optional is not dereferenced below
    // unless it holds a value.
    QVERIFY(dialog.Value().has_value());
    QCOMPARE(qint64{*dialog.Value()}, value);
  }

  // A number box that has the focus when its dialog opens holds its value selected, so that
  // what the user types replaces it instead of being added to it.
  void typingReplacesTheOfferedNumber_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    QTest::newRow("record count") << "129" << RecordCountDialogIds::CountBox;
    QTest::newRow("quick sort option") << "131" << QuickSortOptionDialogIds::CutoffBox;
  }
  void typingReplacesTheOfferedNumber() {
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    Recorder recorder;
    const auto window = ShowActive(dialog, recorder);
    auto* edit = window->findChild<QLineEdit*>(box);
    QVERIFY(edit != nullptr);
    // Nothing has been clicked yet, so the focus must come from the dialog's own opening.
    QCOMPARE(window->focusWidget(), edit);
    // Without the selection the typed digits would join the offered ones: 10000 would become
    // 1000060000, and the cutoff 32 would become 3260000.
    QTest::keyClicks(edit, QStringLiteral("60000"));
    QCOMPARE(edit->text(), QStringLiteral("60000"));
  }

  // Each dialog with field buttons opens with the focus on its first field, so that the arrow
  // keys and Space work at once; not on OK, where a stray Enter would close it unchanged.
  void focusStartsOnTheFirstField_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    // The first field of a key group is its "none" button, number 0, which is also the checked one
    // in a dialog opened without a key.
    QTest::newRow("sort key") << "130" << S(SortKeyDialogIds::FieldButton(0, 0));
    QTest::newRow("search key") << "135" << S(SearchKeyDialogIds::FieldButton(NoField));
  }
  void focusStartsOnTheFirstField() {
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    Recorder recorder;
    const auto window = ShowActive(dialog, recorder);
    // Tested first because the next line reads the name through this pointer, and a window without
    // a focus widget returns null.
    QVERIFY(window->focusWidget() != nullptr);
    QCOMPARE(window->focusWidget()->objectName(), field);
  }

  // After a refused OK the box that keeps the focus holds its restored value selected again,
  // so that typing replaces it rather than being added to it.
  void aRefusedBoxIsSelectedAgain_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("restored");
    QTest::newRow("record count") << "129" << RecordCountDialogIds::CountBox << "10000";
    QTest::newRow("search count") << "135" << SearchKeyDialogIds::CountBox << "10000";
  }
  void aRefusedBoxIsSelectedAgain() {
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, restored);
    Recorder recorder;
    const auto window = ShowActive(dialog, recorder);
    auto* edit = window->findChild<QLineEdit*>(box);
    QVERIFY(edit != nullptr);
    // Needed for the search key dialog, which opens with the focus on a field button and not on
    // its count box.
    edit->setFocus();
    // setText drops any selection in the box, so the replacement at the end can only come from a
    // selection made after the refusal.
    edit->setText(QStringLiteral("12x"));
    // Return presses OK without moving the focus, whereas a mouse click on the button could take
    // it out of the box under test.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!recorder.texts.isEmpty());
    QVERIFY(window->isVisible());
    QCOMPARE(edit->text(), restored);
    // If the restored value were not selected, the text would end up as 10000500.
    QTest::keyClicks(edit, QStringLiteral("500"));
    QCOMPARE(edit->text(), QStringLiteral("500"));
  }

  // Full-width digits, as typed with the input method on, are the digits they are; a
  // full-width minus too where a sign is allowed. Other full-width signs keep the prompt.
  void fullWidthDigits_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<qint64>("choice");
    // Both boxes take full-width digits, and the packed choice is the same as for ASCII input: 20
    // * 16777216 + 1000 = 335545320.
    QTest::newRow("full-width count")
        << U("１０００") << U("２０") << QStringList{} << qint64{PackCountChoice(1000, 20)};
    QTest::newRow("mixed widths") << U("1０0") << U("5") << QStringList{}
                                  << qint64{PackCountChoice(100, 5)};
    // The count box reads an unsigned number, so the minus makes the text malformed and brings the
    // prompt. It is not read as -5, which would bring the range message instead.
    QTest::newRow("full-width minus refused where no sign is allowed")
        << U("－５") << U("20") << QStringList{U(CountPrompt)} << qint64{-1};
    QTest::newRow("full-width plus is no digit")
        << U("＋５") << U("20") << QStringList{U(CountPrompt)} << qint64{-1};
  }
  void fullWidthDigits() {
    QFETCH(QString, count);
    QFETCH(QString, percent);
    QFETCH(QStringList, messages);
    QFETCH(qint64, choice);
    Recorder recorder;
    RecordCountDialog dialog(10000, 20, recorder.Sink());
    dialog.show();
    // Set, not typed: the test's key clicks know only ASCII.
    dialog.findChild<QLineEdit*>(RecordCountDialogIds::CountBox)->setText(count);
    dialog.findChild<QLineEdit*>(RecordCountDialogIds::PercentBox)->setText(percent);
    ClickControl(dialog, CommonIds::Ok);
    QCOMPARE(recorder.texts, messages);
    // The expected -1 only marks a refused row; for those the message and the open dialog are what
    // is compared.
    if (choice >= 0) QCOMPARE(qint64{dialog.Choice()}, choice);
    QCOMPARE(dialog.isVisible(), choice < 0);
  }

  // Escape and the close box cancel every dialog, like button 2.
  void escapeCancels_data() {
    QTest::addColumn<QString>("dialog");
    // The id doubles as row name and data, and the list holds each dialog that DialogNamed can
    // open.
    for (const char* id : {"129", "130", "131", "134", "135"}) QTest::newRow(id) << id;
  }
  void escapeCancels() {
    QFETCH(QString, dialog);
    Recorder recorder;
    const auto window = DialogNamed(dialog)(recorder.Sink());
    window->show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // QCOMPARE needs both sides to have the same type, and result() returns int, so the enumerator
    // is converted first.
    QCOMPARE(window->result(), int{QDialog::Rejected});
    QVERIFY(recorder.texts.isEmpty());
  }

  // Enter presses OK even when a field button had the focus.
  void enterPressesOk() {
    Recorder recorder;
    SortKeyDialog dialog(0, recorder.Sink());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* field = dialog.findChild<QAbstractButton*>(S(SortKeyDialogIds::FieldButton(0, IdField)));
    QTest::mouseClick(field, Qt::LeftButton);
    // The focus is put on the field button explicitly, so that Return arrives there and not at OK.
    field->setFocus();
    // The focus frame shows on the chosen button.
    SaveScreenshot(dialog, QStringLiteral("dialog-130-focus"));
    QTest::keyClick(field, Qt::Key_Return);
    // Code 1 is ID ascending with tie order 0. It shows that Return confirmed the clicked field
    // and neither changed the selection nor closed the dialog without an answer.
    QCOMPARE(dialog.Code(), 1);
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace fixrec::gui::testing

// QTEST_MAIN supplies main() and creates the QApplication that widgets require before the tests
// run. The moc output included after it must come after the class, because a Q_OBJECT class
// defined in a .cpp file has no header for moc's code to include.
QTEST_MAIN(fixrec::gui::testing::DialogsTest)
#include "dialogs_test.moc"
