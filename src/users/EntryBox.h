#pragma once

class QLineEdit;

// A text box of the administrator and user windows; when masked it shows "*" for each character.
QLineEdit* entryBox(const char* objectName, bool masked);
