/*
 * Builds the text boxes and captions of the administrator and user windows. Each box is at least
 * 200 pixels wide and masked with "*" when asked, and each caption is tied to its box as buddy.
 */
#include "windows/EntryBox.h"

#include <QLabel>
#include <QLineEdit>

QLineEdit* entryBox(const char* objectName, bool masked)
{
    auto* box = new QLineEdit;
    box->setObjectName(QLatin1String(objectName));
    // The style's own mask character is a dot; the windows promise "*".
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    box->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    box->setMinimumWidth(200);
    return box;
}

QLabel* entryLabel(const QString& caption, const char* objectName, QWidget* box)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QLatin1String(objectName));
    label->setBuddy(box);
    return label;
}
