#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// Every message box of the program. Tests install a handler that answers the boxes instead of a person.
namespace MessageBox {

QString applicationTitle();

struct Shown
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool question = false; // Yes and No rather than OK
};
// Returns the answer to a question (true: Yes); for a box with OK only the answer is ignored.
using Handler = std::function<bool(const Shown&)>;

// While a handler is installed, boxes go to it and none is shown.
void setTestHandler(Handler handler);

// Makes the box wide enough for the frame to show its whole title; call it once the box is filled.
void fitTitle(QMessageBox& box);

// A modal box with an OK button; other events run while it is open.
void show(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon,
          const QString& title = applicationTitle());

// A modal question with Yes and No, No the default (Enter and Escape keep things as they are); true for Yes.
// Other events run while it is open.
bool ask(QWidget* parent, const QString& text);

} // namespace MessageBox
