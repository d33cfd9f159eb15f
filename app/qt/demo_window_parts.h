// Parts shared by the two demo windows.
#ifndef FIXREC_APP_QT_DEMO_WINDOW_PARTS_H
#define FIXREC_APP_QT_DEMO_WINDOW_PARTS_H

class QDialog;
class QLabel;
class QPushButton;

namespace fixrec::gui {

// The one-line note at the top of both windows.
QLabel* NewLibraryNote();
// "・操作手順 ..." under the table group of both windows.
QLabel* NewProcedureLabel();
// A status label, empty until its window model shows its text, that keeps room for lines of
// its longest texts, so that the window does not jump when a text changes.
QLabel* NewStatusLabel(const char* id, int lines = 2);
// Button 1 "終了", the default button, which closes the window.
QPushButton* NewExitButton(QDialog* window);
// Window decorations of both demo windows: the application icon and a minimize box.
void SetUpDemoWindow(QDialog& window, const char* id, const char* title);

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_DEMO_WINDOW_PARTS_H
