// The lifecycle both demo windows share: a QDialog that owns its window model, opens it on the
// demo state once the view's controls exist, shows the model's label texts at each refresh,
// routes the libraries' messages to the port while open, runs the timed commands on a worker
// thread (BackgroundRun), and closes the model exactly once however the window ends, after a
// run that is still going.
#ifndef FIXREC_APP_QT_DEMO_WINDOW_SHELL_H
#define FIXREC_APP_QT_DEMO_WINDOW_SHELL_H

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/library_messages.h"
#include "app/core/stopwatch.h"
#include "app/core/ui_port.h"
#include "app/qt/background_run.h"
#include "app/qt/demo_window_parts.h"
#include "app/qt/dialog_parts.h"
#include "app/qt/qt_ui_port.h"
#include "app/qt/stray_escape_guard.h"
#include "table/demo_state.h"

namespace fixrec::gui {

// Model is SortWindow or SearchWindow: constructed from (state, port, counter), with Open(),
// Close() and labels().
template <class Model>
class DemoWindowShell : public QDialog {
 public:
  DemoWindowShell(const DemoWindowShell&) = delete;
  DemoWindowShell& operator=(const DemoWindowShell&) = delete;
  ~DemoWindowShell() override {
    run_.WaitUntilIdle();
    CloseModel();
  }

  // Closing by button 1, Enter, Escape or the close box closes the model (which frees its
  // tables and resets the state); during a run, once the run has ended.
  void done(int result) override {
    if (run_.DeferClose(result, [this](int deferred) { done(deferred); })) return;
    CloseModel();
    QDialog::done(result);
  }

  // The window model, for reading its texts.
  const Model& model() const { return model_; }

 protected:
  // The view's constructor builds its controls, then calls Open().
  DemoWindowShell(DemoState& state, QtUiPort& port, const char* windowId, const char* title,
                  QWidget* parent)
      : QDialog(parent), port_(port), run_(port, *this), model_(state, run_.port(), counter_) {
    SetUpDemoWindow(*this, windowId, title);
    // An Escape that closed a box of this window must not close the window as well.
    new StrayEscapeGuard(*this);
  }

  // Binds every label of the model to the view's QLabel of the same control id, places the run
  // status row under the view's controls, then opens the model, which shows the first texts.
  void Open() {
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->addWidget(run_.statusRow());
    for (const LabelText& label : model_.labels()) {
      labels_.emplace_back(findChild<QLabel*>(QString::fromLatin1(label.controlId)), label.text);
    }
    port_.Attach(this, [this] { ShowLabels(); });
    libraryMessages_.emplace(run_.port());
    open_ = true;
    model_.Open();
  }

  // The model whose commands the buttons call.
  Model& commandModel() { return model_; }
  // Runs a timed command of the model on the worker thread; the window stays live meanwhile.
  // canStart makes the command's first checks here: a command refused at once shows its
  // message and never puts the window into the running state.
  void StartRun(const std::function<bool(Model&)>& canStart, std::function<void(Model&)> command) {
    if (!canStart(model_)) return;
    run_.Start([this, command = std::move(command)] { command(model_); });
  }

 private:
  void ShowLabels() {
    for (const auto& [label, text] : labels_) {
      if (label != nullptr) label->setText(Text(*text));
    }
    // Painted now, not when the event loop next runs: a run that follows blocks the loop and
    // its "running" text must be on screen meanwhile.
    repaint();
  }

  void CloseModel() {
    if (!open_) return;
    open_ = false;
    model_.Close();
    libraryMessages_.reset();
    port_.Detach();
  }

  QtUiPort& port_;
  BackgroundRun run_;
  CounterSource counter_;
  Model model_;
  std::optional<LibraryMessageForwarding> libraryMessages_;
  std::vector<std::pair<QLabel*, const std::string*>> labels_;
  bool open_ = false;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_DEMO_WINDOW_SHELL_H
