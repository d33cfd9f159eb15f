// The desktop program's two entry points, called by the program's main function.
#ifndef FIXREC_APP_QT_DESKTOP_PROGRAM_H
#define FIXREC_APP_QT_DESKTOP_PROGRAM_H

namespace fixrec::gui {

// Starts the GUI: the library chooser, until it closes. The text viewer falls back to
// "<this program> view FILE" when the desktop cannot open a file. Returns the exit status.
int RunDesktopProgram(int& argc, char** argv);

// The read-only viewer window of fileName until it closes. Returns 0, or 1 with a message on
// standard error when the file cannot be read.
int RunTextViewerProgram(int& argc, char** argv, const char* fileName);

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_DESKTOP_PROGRAM_H
