#pragma once

#include <QIcon>
#include <QString>

class QPushButton;

// Pictures from the ":/icons/" resources and the buttons that carry them.
QIcon picture(const char* name);
QPushButton* pictureButton(const QString& caption, const char* iconName, const char* objectName);
