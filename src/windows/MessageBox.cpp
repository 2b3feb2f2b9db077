#include "windows/MessageBox.h"

namespace {

MessageBox::Handler& testHandler()
{
    static MessageBox::Handler handler;
    return handler;
}

} // namespace

namespace MessageBox {

QString applicationTitle()
{
    return QStringLiteral("Tessaro Server");
}

void setTestHandler(Handler handler)
{
    testHandler() = std::move(handler);
}

void show(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& title)
{
    if (testHandler()) {
        testHandler()({title, text, icon});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace MessageBox
