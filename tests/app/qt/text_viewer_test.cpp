// The read-only viewer window of "fixrec-demo view FILE": a listing shows unwrapped, in a
// fixed-pitch font that has the Japanese characters, so its columns line up.
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <string>

#include "app/qt/fonts.h"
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
    QVERIFY(window.isReadOnly());
    QCOMPARE(window.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(window.toPlainText(), QString::fromStdString(text));
    // Every character of the listing is drawn by the font itself, not by a fallback.
    const QFontMetrics metrics(window.font());
    for (const QChar c : QString::fromUtf8("テーブル表示:-|0123456789abcxyz")) {
      QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
    }
    // Narrow and wide letters take the same room, so the listing's columns line up.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("MMMM")));
  }
};

}  // namespace fixrec::gui::testing

QTEST_MAIN(fixrec::gui::testing::TextViewerTest)
#include "text_viewer_test.moc"
