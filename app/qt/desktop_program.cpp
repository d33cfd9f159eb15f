#include "app/qt/desktop_program.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/core/text_viewer.h"
#include "app/qt/app_icon.h"
#include "app/qt/fonts.h"
#include "app/qt/library_chooser_dialog.h"
#include "app/qt/qt_ui_port.h"
#include "app/qt/screen_fit.h"
#include "app/qt/text_viewer_window.h"
#include "app/qt/window_caption.h"
#include "table/demo_state.h"

namespace fixrec::gui {
namespace {

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("fixrec-demo"));
  QApplication::setFont(DialogFont());
  app.setWindowIcon(ApplicationIcon());
}

}  // namespace

int RunDesktopProgram(int& argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  SetFallbackViewer({QApplication::applicationFilePath().toStdString(), "view"});

  DemoState state;
  QtUiPort port;
  LibraryChooserDialog chooser(state, port);
  KeepTitleWhole(chooser);
  FitToScreen(chooser);
  // The chooser is the only top-level window: whatever it closes with, the program ends.
  chooser.exec();
  return 0;
}

int RunTextViewerProgram(int& argc, char** argv, const char* fileName) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  QFile file(QString::fromLocal8Bit(fileName));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "fixrec-demo view: %s: %s\n", fileName,
                 file.errorString().toLocal8Bit().constData());
    return 1;
  }
  TextViewerWindow window(file.fileName(), QString::fromUtf8(file.readAll()));
  // A listing written anew shows in the viewer that is already open on it.
  window.FollowFile(file.fileName());
  window.show();
  return app.exec();
}

}  // namespace fixrec::gui
