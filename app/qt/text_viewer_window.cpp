#include "app/qt/text_viewer_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/core/control_ids.h"
#include "app/qt/app_icon.h"
#include "app/qt/dialog_parts.h"
#include "app/qt/fonts.h"
#include "app/qt/screen_fit.h"

namespace fixrec::gui {
namespace {

// Milliseconds a "not found" note stays in the status bar.
constexpr int NoteMilliseconds = 4000;
// The size the viewer opens with when the screen has room for it.
constexpr int PreferredWidth = 1000;
constexpr int PreferredHeight = 640;

}  // namespace

TextViewerWindow::TextViewerWindow(const QString& fileName, const QString& text, QWidget* parent)
    : QMainWindow(parent),
      text_(new QPlainTextEdit),
      findBar_(new QWidget),
      findBox_(new QLineEdit),
      position_(new QLabel) {
  setObjectName(QString::fromLatin1(TextViewerIds::Window));
  setWindowTitle(QFileInfo(fileName).fileName() + Text(" - テキスト表示"));
  setWindowIcon(ApplicationIcon());

  text_->setReadOnly(true);
  // Read-only, yet with a cursor that the keyboard moves, so that Ctrl+End, Page Down and
  // the arrows work as in any viewer.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(ListingFont());
  text_->setPlainText(text);

  findBox_->setObjectName(QString::fromLatin1(TextViewerIds::FindBox));
  findBox_->setClearButtonEnabled(true);
  QPushButton* next = NewButton(TextViewerIds::FindNext, "次を検索");
  QPushButton* close = NewButton(TextViewerIds::FindClose, "閉じる");
  auto* findRow = new QHBoxLayout(findBar_);
  findRow->setContentsMargins(4, 2, 4, 2);
  findRow->addWidget(NewLabel(nullptr, "検索："));
  findRow->addWidget(findBox_, 1);
  findRow->addWidget(next);
  findRow->addWidget(close);
  findBar_->hide();

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(text_, 1);
  layout->addWidget(findBar_);
  setCentralWidget(central);
  // Room for the longest position, so that the status bar does not cut it.
  position_->setMinimumWidth(
      position_->fontMetrics().horizontalAdvance(Text("行 0000000, 列 0000000")));
  statusBar()->addPermanentWidget(position_);

  connect(findBox_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(close, &QPushButton::clicked, this, [this] {
    findBar_->hide();
    text_->setFocus();
  });
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
          &TextViewerWindow::OpenFindBar);
  connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
          [this] { FindNext(); });
  connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
          [this] { FindNext(true); });
  // Escape closes the find bar when it is open, else the viewer; Ctrl+W always the viewer.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this, close] {
            if (findBar_->isVisible()) {
              close->click();
            } else {
              this->close();
            }
          });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
          &QWidget::close);
  connect(text_, &QPlainTextEdit::cursorPositionChanged, this, &TextViewerWindow::ShowPosition);

  ShowPosition();
  text_->setFocus();
  // Wide enough for a listing line where the screen allows, never larger than the screen.
  resize(FittedSize(QSize(PreferredWidth, PreferredHeight), screen()));
}

QString TextViewerWindow::PositionText() const { return position_->text(); }

void TextViewerWindow::FollowFile(const QString& path) {
  followedPath_ = QFileInfo(path).absoluteFilePath();
  if (watcher_ == nullptr) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &TextViewerWindow::Reload);
    // A file replaced by a rename leaves the watch on the old one: the folder tells of the
    // new one.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TextViewerWindow::Reload);
  }
  watcher_->addPath(followedPath_);
  watcher_->addPath(QFileInfo(followedPath_).absolutePath());
}

void TextViewerWindow::Reload() {
  QFile file(followedPath_);
  if (!file.open(QIODevice::ReadOnly)) return;  // gone for the moment: keep what is shown
  if (!watcher_->files().contains(followedPath_)) watcher_->addPath(followedPath_);
  const QString text = QString::fromUtf8(file.readAll());
  if (text == text_->toPlainText()) return;
  const int line = text_->textCursor().blockNumber();
  text_->setPlainText(text);
  const QTextBlock block = text_->document()->findBlockByNumber(line);
  if (block.isValid()) text_->setTextCursor(QTextCursor(block));
  statusBar()->showMessage(Text("ファイルが書き直されたので、読み込み直しました"),
                           NoteMilliseconds);
}

void TextViewerWindow::ShowPosition() {
  const QTextCursor cursor = text_->textCursor();
  position_->setText(
      Text("行 %1, 列 %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

void TextViewerWindow::OpenFindBar() {
  const QString selected = text_->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
    findBox_->setText(selected);
  }
  findBar_->show();
  findBox_->setFocus();
  findBox_->selectAll();
}

bool TextViewerWindow::FindNext(bool backward) {
  const QString wanted = findBox_->text();
  if (wanted.isEmpty()) {
    OpenFindBar();
    return false;
  }
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (text_->find(wanted, flags)) return true;
  // Round once: from the start (or the end), as viewers do.
  const QTextCursor before = text_->textCursor();
  QTextCursor from = before;
  from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
  text_->setTextCursor(from);
  if (text_->find(wanted, flags)) return true;
  text_->setTextCursor(before);
  statusBar()->showMessage(Text("「%1」は見つかりません").arg(wanted), NoteMilliseconds);
  return false;
}

}  // namespace fixrec::gui
