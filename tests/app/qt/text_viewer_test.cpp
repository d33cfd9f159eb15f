// The read-only viewer window of "fixrec-demo view FILE": a listing shows unwrapped, in a
// fixed-pitch font that has the Japanese characters, so its columns line up; the keys of a
// viewer move through it, Ctrl+F finds text, and the status bar shows the position.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <string>

#include "app/qt/fonts.h"
#include "app/qt/screen_fit.h"
#include "app/qt/text_viewer_window.h"
#include "scripted_qt_port.h"
#include "table/generate_table.h"
#include "table/listing_format.h"

namespace fixrec::gui::testing {

class TextViewerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setFont(DialogFont()); }

  void listingShowsAlignedAndReadOnly() {
    RandomSource source;
    const TableBlock table = GenerateTable(source, 20, 20);
    KeyMarkArray marks{};
    marks[1] = 1;
    std::string text = "テーブル表示\n" + FormatListingHeader(marks);
    char line[ListingLineCapacity];
    for (int32_t i = 0; i < table.recordCount(); ++i) {
      text.append(line, FormatListingRecord(table.data()[i], line));
    }

    TextViewerWindow window(QStringLiteral("/tmp/NewRecord.txt"), QString::fromStdString(text));
    window.show();
    SaveScreenshot(window, QStringLiteral("window-textviewer"));

    QCOMPARE(window.windowTitle(), QString::fromUtf8("NewRecord.txt - テキスト表示"));
    QVERIFY(window.text().isReadOnly());
    QCOMPARE(window.text().lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(window.text().toPlainText(), QString::fromStdString(text));
    // Every character of the listing is drawn by the font itself, not by a fallback.
    const QFontMetrics metrics(window.text().font());
    for (const QChar c : QString::fromUtf8("テーブル表示:-|0123456789abcxyz")) {
      QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
    }
    // Narrow and wide letters take the same room, so the listing's columns line up.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("MMMM")));
  }

  // Keys, find and position on a text of 300 numbered lines.
  void keysFindAndPosition() {
    QString text;
    for (int line = 1; line <= 300; ++line) text += QStringLiteral("line %1 end\n").arg(line);
    TextViewerWindow window(QStringLiteral("QuickSortDump.txt"), text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit& view = window.text();
    const auto line = [&view] { return view.textCursor().blockNumber() + 1; };
    QCOMPARE(window.PositionText(), QString::fromUtf8("行 1, 列 1"));

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(line(), 301);  // the empty line after the last line break
    QTest::keyClick(&view, Qt::Key_PageUp);
    QVERIFY2(line() < 300, qPrintable(window.PositionText()));
    const int afterPageUp = line();
    QTest::keyClick(&view, Qt::Key_PageDown);
    QVERIFY(line() > afterPageUp);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(line(), 1);

    QVERIFY(!window.findBox().isVisible());
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window.findBox().isVisible());
    QVERIFY(window.findBox().hasFocus());
    QTest::keyClicks(&window.findBox(), QStringLiteral("line 25 "));
    QTest::keyClick(&window.findBox(), Qt::Key_Return);
    QCOMPARE(line(), 25);
    QCOMPARE(window.PositionText(), QString::fromUtf8("行 25, 列 9"));
    SaveScreenshot(window, QStringLiteral("window-textviewer-find"));

    // Find next moves on, and wraps round from the last match to the first.
    window.findBox().setText(QStringLiteral("line 29"));
    QVERIFY(window.FindNext());
    QCOMPARE(line(), 29);
    QVERIFY(window.FindNext());
    QCOMPARE(line(), 290);
    QTest::keyClick(&window.findBox(), Qt::Key_F3);
    QCOMPARE(line(), 291);
    QVERIFY(window.FindNext(true));
    QCOMPARE(line(), 290);
    for (int i = 0; i < 10; ++i) QVERIFY(window.FindNext());
    QCOMPARE(line(), 29);
    window.findBox().setText(QStringLiteral("absent"));
    QVERIFY(!window.FindNext());
    QCOMPARE(line(), 29);
  }

  // The viewer opens within the screen, whatever its size, so that its scroll bars, find bar
  // and status bar are in reach.
  void opensWithinTheScreen() {
    TextViewerWindow window(QStringLiteral("NewRecord.txt"), QStringLiteral("text\n"));
    window.show();
    const QSize room = RoomOnScreen(window.screen());
    QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
  }

  // A followed file written anew, in place or by replacing it, shows its new text.
  void followedFileWrittenAnewShowsAgain_data() {
    QTest::addColumn<bool>("replaced");
    QTest::newRow("written in place") << false;
    QTest::newRow("replaced by a rename") << true;
  }
  void followedFileWrittenAnewShowsAgain() {
    QFETCH(bool, replaced);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("FollowedDump.txt"));
    const auto write = [](const QString& name, const QByteArray& text) {
      QFile file(name);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(text);
    };
    write(path, "first listing\n");
    TextViewerWindow window(path, QStringLiteral("first listing\n"));
    window.FollowFile(path);
    window.show();
    if (replaced) {
      const QString temporary = path + QStringLiteral(".new");
      write(temporary, "second listing\n");
      QVERIFY(QFile::remove(path));
      QVERIFY(QFile::rename(temporary, path));
    } else {
      write(path, "second listing\n");
    }
    QTRY_COMPARE(window.text().toPlainText(), QStringLiteral("second listing\n"));
    QFile::remove(path);
  }

  // The keyboard closes the viewer: Escape, unless it closes the open find bar first, and
  // Ctrl+W always.
  void keysClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("findBarOpen");
    QTest::addColumn<bool>("viewerCloses");
    QTest::newRow("Escape") << int{Qt::Key_Escape} << 0 << false << true;
    QTest::newRow("Escape, find bar open") << int{Qt::Key_Escape} << 0 << true << false;
    QTest::newRow("Ctrl+W") << int{Qt::Key_W} << int{Qt::ControlModifier} << false << true;
    QTest::newRow("Ctrl+W, find bar open")
        << int{Qt::Key_W} << int{Qt::ControlModifier} << true << true;
  }
  void keysClose() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, findBarOpen);
    QFETCH(bool, viewerCloses);
    TextViewerWindow window(QStringLiteral("NewRecord.txt"), QStringLiteral("line 1\nline 2\n"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (findBarOpen) QTest::keyClick(&window.text(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(window.findBox().isVisible(), findBarOpen);
    QWidget* focus = findBarOpen ? static_cast<QWidget*>(&window.findBox()) : &window.text();
    QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window.isVisible(), !viewerCloses);
    QVERIFY(!window.findBox().isVisible());
  }
};

}  // namespace fixrec::gui::testing

QTEST_MAIN(fixrec::gui::testing::TextViewerTest)
#include "text_viewer_test.moc"
