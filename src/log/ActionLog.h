#pragma once

#include <QString>

class Clock;

// The day's action log in the program folder (ProtocolModul). Each entry opens, appends and closes the
// file, so the file is complete on disk after every entry. A log that cannot be written is skipped.
class ActionLog
{
public:
    ActionLog(QString folder, const Clock& clock);

    // One entry: control characters in either text become blanks, so that no text can add a line of its
    // own. Only a CR LF that ends the action stays (the exit entry's own line break).
    void WriteProtocol(const QString& user, const QString& action);
    // The text with every control character replaced by a blank.
    static QString printable(const QString& text);

    // The file of the day of the given date text: a plain name in the folder, whatever the date form.
    QString fileNameFor(const QString& dateText) const;

    static constexpr int UserWidth = 15;
    static constexpr int ActionWidth = 42;

private:
    QString m_folder;
    const Clock& m_clock;
};
