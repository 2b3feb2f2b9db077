#pragma once

#include <QIcon>
#include <QString>

class QPushButton;

// Pictures from the ":/icons/" resources and the buttons that carry them.
QIcon picture(const char* name);
// The icon of every window of the program; it is installed as the program's icon, too.
QIcon programIcon();
// A button with a picture and a caption (with its "&" mnemonic). Enter presses it while it has the focus.
QPushButton* pictureButton(const QString& caption, const char* iconName, const char* objectName);
// A button that shows only a picture; the description is its tool tip and its name for screen readers.
QPushButton* pictureOnlyButton(const char* iconName, const char* objectName, const QString& description);
