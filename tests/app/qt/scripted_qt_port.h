// The Qt UI port for GUI tests: the real dialogs and message boxes open, but instead of waiting
// for a user each one is answered at once by clicking its widgets, and a PNG of it is saved.
#ifndef FIXREC_TESTS_APP_QT_SCRIPTED_QT_PORT_H
#define FIXREC_TESTS_APP_QT_SCRIPTED_QT_PORT_H

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/qt_ui_port.h"

class QDialog;
class QWidget;

namespace fixrec::gui::testing {

// A message box as the user saw it.
struct ShownBox {
  QString caption;
  QString text;
  bool withCancel = false;
};

class ScriptedQtPort : public QtUiPort {
 public:
  using DialogScript = std::function<void(QDialog&)>;

  // The next dialog or demo window to open must have objectName dialogId ("129", "102", ...);
  // script then answers it by clicking and must close it.
  void ExpectDialog(const QString& dialogId, DialogScript script);
  // Answers of the coming message boxes, in order: true clicks OK, false Cancel. A box without
  // a queued answer gets OK.
  void AnswerBoxes(std::initializer_list<bool> answers);

  // Every message box shown, in order.
  std::vector<ShownBox> boxes;
  // Files handed to the text viewer (none is started); a missing file gets the port's box.
  std::vector<std::string> viewedFiles;
  // Problems: a dialog without a script, a script that left its dialog open, a dialog or box
  // too narrow for its title.
  QStringList failures;
  // Called while each box is open, so a test can look at the window at that moment; a box it
  // closes itself (by a key) is left as it closed it.
  std::function<void(const ShownBox&)> onBox;
  // Called after each refresh of the window's labels.
  std::function<void()> onRefresh;

  // Texts of the boxes shown since index first.
  QStringList BoxTextsFrom(size_t first) const;

  void RefreshLabels() override;

 protected:
  void ExecModal(QDialog& dialog) override;
  void StartViewer(const std::string& fileName) override;

 private:
  struct Expected {
    QString dialogId;
    DialogScript script;
  };
  std::deque<Expected> scripts_;
  std::deque<bool> answers_;
};

// What clicking a button of a window shows first: the dialog it opens (the check cancels it),
// the message box it shows, or the file it hands to the viewer.
struct ButtonOutcome {
  const char* button;
  const char* dialog;   // opened and cancelled, or null
  const char* text;     // the one box shown (UTF-8), or null for none
  const char* caption;  // its caption
  const char* file;     // handed to the viewer, or null for none
};
// Clicks outcome.button in window and fails the test unless exactly that outcome follows.
void CheckButtonOutcome(ScriptedQtPort& port, QWidget& window, const ButtonOutcome& outcome);

// Fails the test unless every label of the model shows in the window's label of the same
// control id with exactly the model's text. Returns the number of labels compared.
int CompareLabelsWithModel(QWidget& window, const std::vector<LabelText>& labels);

// Explanation files in the current folder for as long as it lives: the port opens only files
// that exist.
class ExplanationFiles {
 public:
  explicit ExplanationFiles(QStringList names);
  ExplanationFiles(const ExplanationFiles&) = delete;
  ExplanationFiles& operator=(const ExplanationFiles&) = delete;
  ~ExplanationFiles();

 private:
  QStringList names_;
};

// Saves a PNG of widget as <build folder>/screenshots/<screen W>x<H>/<test program>-<name>.png.
void SaveScreenshot(QWidget& widget, const QString& name);

// Clicks the button with object name id inside parent (fails the test if there is none or it
// is disabled), and waits until a run that the click started has ended.
void ClickControl(QWidget& parent, const char* id);
// Clicks the button id of window (as ClickControl) and returns whether the window was idle
// during every box the click showed: no run going, every button enabled.
bool ClickWithWindowIdleDuringBoxes(ScriptedQtPort& port, QWidget& window, const char* id);
// Replaces the text of the line edit id inside parent.
void TypeInto(QWidget& parent, const char* id, const QString& text);
// The text of the label or button id inside parent.
QString ControlText(QWidget& parent, const char* id);

}  // namespace fixrec::gui::testing

#endif  // FIXREC_TESTS_APP_QT_SCRIPTED_QT_PORT_H
