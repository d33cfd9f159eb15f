// The read-only text viewer ("fixrec-demo view FILE"): what the program opens a listing or an
// explanation file with when the desktop's own viewer cannot.
#ifndef FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H
#define FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H

#include <QMainWindow>

class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace fixrec::gui {

class TextViewerWindow : public QMainWindow {
 public:
  // Shows text (the contents of fileName) unwrapped in a fixed-pitch Japanese font, so that
  // the columns of a listing line up. The keys of a read-only viewer move the cursor
  // (arrows, Page Up / Page Down, Ctrl+Home / Ctrl+End); Ctrl+F opens the find bar, where
  // Enter or F3 finds the next match and Shift+F3 the previous one, from the end round to the
  // start. The status bar shows the cursor's line and column. Escape (when the find bar is
  // closed) and Ctrl+W close the viewer. It opens no larger than the screen's free area.
  TextViewerWindow(const QString& fileName, const QString& text, QWidget* parent = nullptr);

  QPlainTextEdit& text() { return *text_; }
  // The find bar's text box; hidden until Ctrl+F.
  QLineEdit& findBox() { return *findBox_; }
  // The status bar's position text, "行 L, 列 C" (both counted from 1).
  QString PositionText() const;

  // Follows the file at path: when it is written anew (also by replacing it), the viewer
  // shows the new text, keeping the cursor's line where it can.
  void FollowFile(const QString& path);

  // Finds the find box's text after the cursor (before it when backward), wrapping round
  // once; selects the match and returns true, or says so in the status bar and returns false.
  bool FindNext(bool backward = false);

 private:
  void OpenFindBar();
  void ShowPosition();
  void Reload();

  QPlainTextEdit* text_;
  QWidget* findBar_;
  QLineEdit* findBox_;
  QLabel* position_;
  QFileSystemWatcher* watcher_ = nullptr;
  QString followedPath_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_TEXT_VIEWER_WINDOW_H
