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
};
using Handler = std::function<void(const Shown&)>;

// While a handler is installed, boxes go to it and none is shown.
void setTestHandler(Handler handler);

// Makes the box wide enough for the frame to show its whole title; call it once the box is filled.
void fitTitle(QMessageBox& box);

// A modal box with an OK button; other events run while it is open.
void show(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon,
          const QString& title = applicationTitle());

// A modal question with Yes and No (No is the default); true for Yes. Under a test handler the box is handed
// to it and answered with the answer set by setTestAnswer.
bool confirm(QWidget* parent, const QString& text, const QString& title = applicationTitle());
void setTestAnswer(bool yes);

} // namespace MessageBox
