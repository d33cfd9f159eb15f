/*
 * Answers the modal dialogs and message boxes of a Qt program under test in place of a user, and
 * offers helpers that click, type and compare in its windows. A test queues scripts and answers
 * first, then clicks; ExecModal runs within that click, takes the next queue entry and closes the
 * window before returning. What was shown or went wrong piles up in boxes, viewedFiles and
 * failures, so a check of one click starts from the sizes noted before it.
 */
#include "scripted_qt_port.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "app/core/control_ids.h"
#include "app/qt/background_run.h"
#include "app/qt/screen_fit.h"
#include "app/qt/window_caption.h"

namespace fixrec::gui::testing {

void ScriptedQtPort::ExpectDialog(const QString& dialogId, DialogScript script) {
  scripts_.push_back({dialogId, std::move(script)});
}

void ScriptedQtPort::AnswerBoxes(std::initializer_list<bool> answers) {
  answers_.insert(answers_.end(), answers);
}

QStringList ScriptedQtPort::BoxTextsFrom(size_t first) const {
  QStringList texts;
  for (size_t i = first; i < boxes.size(); ++i) texts << boxes[i].text;
  return texts;
}

void ScriptedQtPort::StartViewer(const std::string& fileName) { viewedFiles.push_back(fileName); }

void ScriptedQtPort::RefreshLabels() {
  QtUiPort::RefreshLabels();
  if (onRefresh) onRefresh();
}

// Size problems are only recorded, so the dialog is still answered. A dialog with no matching
// script adds two failures, unexpected and left open, and is then rejected.
void ScriptedQtPort::ExecModal(QDialog& dialog) {
  // Shown, not exec'd: the answer comes from the script on this call stack.
  dialog.show();
  if (dialog.width() < TitleBarWidth(dialog.windowTitle())) {
    failures << QStringLiteral("%1 \"%2\" is %3 pixels wide, its title needs %4")
                    .arg(dialog.objectName(), dialog.windowTitle())
                    .arg(dialog.width())
                    .arg(TitleBarWidth(dialog.windowTitle()));
  }
  const QSize room = RoomOnScreen(dialog.screen());
  if (dialog.width() > room.width() || dialog.height() > room.height()) {
    failures << QStringLiteral("%1 \"%2\" is %3 x %4 pixels, the screen has room for %5 x %6")
                    .arg(dialog.objectName(), dialog.windowTitle())
                    .arg(dialog.width())
                    .arg(dialog.height())
                    .arg(room.width())
                    .arg(room.height());
  }
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    const ShownBox shown{box->windowTitle(), box->text(),
                         box->button(QMessageBox::Cancel) != nullptr};
    // Stored before the screenshot, so that size() numbers the boxes from 1: the first image name
    // ends in 01.
    boxes.push_back(shown);
    SaveScreenshot(dialog, QStringLiteral("messagebox-%1-%2")
                               .arg(QString::fromLatin1(QTest::currentTestFunction()))
                               .arg(boxes.size(), 2, 10, QLatin1Char('0')));
    // The handler gets the local copy, since a reference into boxes would dangle if another box
    // made the vector grow.
    if (onBox) onBox(shown);
    bool ok = true;
    if (!answers_.empty()) {
      // Used up even if onBox has already closed the box, so the answers stay in step with the
      // boxes.
      ok = answers_.front();
      answers_.pop_front();
    }
    // onBox may have answered the box itself, by a key.
    if (box->isVisible()) {
      QTest::mouseClick(box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
    }
  } else if (scripts_.empty() || scripts_.front().dialogId != dialog.objectName()) {
    // Only the front script is compared, so dialogs must open in the order queued; on a mismatch
    // the script stays queued.
    failures << QStringLiteral("unexpected dialog %1 \"%2\"")
                    .arg(dialog.objectName(), dialog.windowTitle());
  } else {
    // Taken off the queue before it runs, so that a dialog opened by the script finds its own
    // entry at the front.
    const DialogScript script = std::move(scripts_.front().script);
    scripts_.pop_front();
    SaveScreenshot(dialog, QStringLiteral("dialog-") + dialog.objectName());
    script(dialog);
  }
  if (dialog.isVisible()) {
    failures << QStringLiteral("dialog %1 left open").arg(dialog.objectName());
    dialog.reject();
  }
}

void CheckButtonOutcome(ScriptedQtPort& port, QWidget& window, const ButtonOutcome& outcome) {
  // With 2 boxes before the click and 3 after, only the one at index 2 is checked.
  const size_t firstBox = port.boxes.size();
  const size_t firstFile = port.viewedFiles.size();
  if (outcome.dialog != nullptr) {
    port.ExpectDialog(QString::fromLatin1(outcome.dialog),
                      [](QDialog& dialog) { ClickControl(dialog, CommonIds::Cancel); });
  }
  ClickControl(window, outcome.button);
  QVERIFY2(port.failures.isEmpty(), outcome.button);
  if (outcome.text != nullptr) {
    // Comparing whole lists also demands exactly one new box. QCOMPARE returns on a mismatch, so
    // back() is not reached with an empty vector.
    QCOMPARE(port.BoxTextsFrom(firstBox), QStringList{QString::fromUtf8(outcome.text)});
    QCOMPARE(port.boxes.back().caption, QString::fromUtf8(outcome.caption));
  } else {
    QVERIFY2(port.boxes.size() == firstBox, outcome.button);
  }
  const std::vector<std::string> files(port.viewedFiles.begin() + long(firstFile),
                                       port.viewedFiles.end());
  QCOMPARE(files, outcome.file != nullptr ? std::vector<std::string>{outcome.file}
                                          : std::vector<std::string>{});
}

// Calls qFail because the bare return in QVERIFY does not fit an int function; the loop can then
// report every bad label. Of 3 labels, one missing and one wrong, it returns 2.
int CompareLabelsWithModel(QWidget& window, const std::vector<LabelText>& labels) {
  int compared = 0;
  for (const LabelText& label : labels) {
    auto* widget = window.findChild<QLabel*>(QString::fromLatin1(label.controlId));
    if (widget == nullptr) {
      QTest::qFail(qPrintable(QStringLiteral("no label %1").arg(label.controlId)), __FILE__,
                   __LINE__);
      continue;
    }
    if (widget->text() != QString::fromStdString(*label.text)) {
      QTest::qFail(qPrintable(QStringLiteral("label %1 shows \"%2\", the model \"%3\"")
                                  .arg(QString::fromLatin1(label.controlId), widget->text(),
                                       QString::fromStdString(*label.text))),
                   __FILE__, __LINE__);
    }
    ++compared;
  }
  return compared;
}

ExplanationFiles::ExplanationFiles(QStringList names) : names_(std::move(names)) {
  for (const QString& name : names_) {
    QFile file(name);
    // Opening truncates an existing file and the destructor deletes it, so names must not include
    // files worth keeping.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    file.write("explanation\n");
  }
}

ExplanationFiles::~ExplanationFiles() {
  for (const QString& name : names_) QFile::remove(name);
}

void SaveScreenshot(QWidget& widget, const QString& name) {
  // One folder per screen size, since the programs run on several.
  const QSize screen = widget.screen()->size();
  const QDir folder(
      QStringLiteral(FIXREC_GUI_SCREENSHOT_DIR "/%1x%2").arg(screen.width()).arg(screen.height()));
  folder.mkpath(QStringLiteral("."));
  // Prefixed by the test program, so that the programs do not overwrite each other's images.
  const QString file = QCoreApplication::applicationName() + QLatin1Char('-') + name;
  widget.grab().save(folder.filePath(file + QStringLiteral(".png")));
}

// An unset run property reads as false, so a window without a run passes the wait at once; a run
// gets two minutes.
void ClickControl(QWidget& parent, const char* id) {
  auto* button = parent.findChild<QAbstractButton*>(QString::fromLatin1(id));
  QVERIFY2(button != nullptr, id);
  // A click on a disabled button would do nothing, without any error.
  QVERIFY2(button->isVisible() && button->isEnabled(), id);
  QWidget* window = button->window();
  QTest::mouseClick(button, Qt::LeftButton);
  // A run goes on in the background: its boxes are answered while this waits for its end.
  QTRY_VERIFY_WITH_TIMEOUT(!window->property(RunGoingProperty).toBool(), 120000);
}

bool ClickWithWindowIdleDuringBoxes(ScriptedQtPort& port, QWidget& window, const char* id) {
  bool idle = true;
  // Replaces any handler the test had set. The result stays true if no box appears.
  port.onBox = [&](const ShownBox&) {
    if (window.property(RunGoingProperty).toBool()) idle = false;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
      if (!button->isEnabled()) idle = false;
    }
  };
  ClickControl(window, id);
  // The handler refers to the local idle, so it must be gone before this returns.
  port.onBox = nullptr;
  return idle;
}

void TypeInto(QWidget& parent, const char* id, const QString& text) {
  auto* edit = parent.findChild<QLineEdit*>(QString::fromLatin1(id));
  QVERIFY2(edit != nullptr, id);
  edit->selectAll();
  QTest::keyClicks(edit, text);
  // Empty text sends no key to replace the selection, so the old text is cleared directly.
  if (text.isEmpty()) edit->clear();
}

// A missing control gives a marker text with its id instead of failing the test, so the caller's
// comparison shows it.
QString ControlText(QWidget& parent, const char* id) {
  const QString name = QString::fromLatin1(id);
  if (auto* label = parent.findChild<QLabel*>(name)) return label->text();
  if (auto* button = parent.findChild<QAbstractButton*>(name)) return button->text();
  if (auto* edit = parent.findChild<QLineEdit*>(name)) return edit->text();
  return QStringLiteral("<no control %1>").arg(name);
}

}  // namespace fixrec::gui::testing
