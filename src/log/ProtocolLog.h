#pragma once

#include <QString>

class Clock;

// The day's action log in the program folder (ProtocolModul). Each entry opens, appends and closes the
// file, so the file is complete on disk after every entry. A log that cannot be written is skipped.
class ProtocolLog
{
public:
    ProtocolLog(QString folder, const Clock& clock);

    void WriteProtocol(const QString& user, const QString& action);

    // The file of the day of the given date text: a plain name in the folder, whatever the date form.
    QString fileNameFor(const QString& dateText) const;

    static constexpr int UserWidth = 15;
    static constexpr int ActionWidth = 42;

private:
    QString m_folder;
    const Clock& m_clock;
};
