/*
 * Routes every message box of the program either to a modal QMessageBox or, once a test handler is
 * installed, to that handler alone. Before each real box opens, show and ask both widen it with
 * fitTitle.
 */
#include "windows/MessageBox.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace {

// The window menu, minimise, maximise and close buttons of a title bar, and its margins.
constexpr int TitleBarExtras = 160;

// The handler is a function-local static, so it exists from first use and stays installed until
// replaced. An empty std::function means real boxes are shown.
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

void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // Title bars use a bold face as a rule.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // For a title 200 pixels wide in bold, the width asked for is 360.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarExtras;
    // A fixed-size spacer in a new last row spanning all columns keeps the box at least that wide.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void show(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& title)
{
    if (testHandler()) {
        // For an OK box the handler's answer is dropped.
        testHandler()({title, text, icon});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    fitTitle(box);
    box.exec();
}

bool ask(QWidget* parent, const QString& text)
{
    if (testHandler())
        return testHandler()({applicationTitle(), text, QMessageBox::Question, true});
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

} // namespace MessageBox
