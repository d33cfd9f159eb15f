// Small builders shared by every window and dialog: controls whose object name is their control
// id, so that tests and accessibility tools find them, and the OK / Cancel row of the dialogs.
#ifndef FIXREC_APP_QT_DIALOG_PARTS_H
#define FIXREC_APP_QT_DIALOG_PARTS_H

#include <QString>
#include <functional>
#include <string>

class QBoxLayout;
class QButtonGroup;
class QDialog;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace fixrec::gui {

// Texts of the program are UTF-8 in the source.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string Utf8(const QString& text) { return text.toStdString(); }

// The control id as object name; a null id leaves the control unnamed.
QPushButton* NewButton(const char* id, const char* text);
QLabel* NewLabel(const char* id, const char* text);
QLineEdit* NewEdit(const char* id);
QRadioButton* NewRadio(const char* id, const char* text);
QGroupBox* NewGroupBox(const char* id, const char* title, QLayout* content);

// A radio button drawn as a push button: checkable, never the default button, sized to its
// text, and filled in a strong colour while it is the chosen one.
QPushButton* NewPushLikeRadio(const char* id, const char* text);

// The row of button 1 "OK" (the default button, calls onOk) and button 2 "ｷｬﾝｾﾙ" (rejects the
// dialog), right-aligned.
QBoxLayout* NewOkCancelRow(QDialog* dialog, std::function<void()> onOk);

// After a refused OK has shown its messages and put the boxes' values back: the box that has
// the focus holds its value selected again, so that what the user types next replaces it.
void SelectFocusedBox(QDialog& dialog);

// Gives the focus to the checked button of group, or to its first one when none is checked:
// a dialog of field buttons opens with the focus on its first field.
void FocusFirstField(QButtonGroup& group);

// The position of the checked button of group, or -1 when none is checked.
int CheckedPosition(const QButtonGroup& group);
// Checks the button at position; any other position leaves every button unchecked.
void CheckPosition(QButtonGroup& group, int position);

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_DIALOG_PARTS_H
