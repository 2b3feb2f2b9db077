#pragma once

class QLabel;
class QLineEdit;
class QString;
class QWidget;

// A text box of the administrator and user windows; when masked it shows "*" for each character.
QLineEdit* entryBox(const char* objectName, bool masked);
// The caption on the left of a text box; its mnemonic moves to the box.
QLabel* entryLabel(const QString& caption, const char* objectName, QWidget* box);
