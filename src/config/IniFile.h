#pragma once

#include <QString>

// Config.ini in the program folder (INIModule), a profile file read and written line by line (ProfileText):
// the first section of a name and its first line of a key count, matched without regard to case; a value reads
// back without surrounding blanks and one pair of enclosing quotes, at most 254 characters. Every call reads
// or writes the file afresh, so hand edits take effect at the next read.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // An absent file, section or key and an empty key all give the empty text.
    QString ReadINI(const QString& key, const QString& section) const;
    // Replaces the key's line or adds one, creating file and section as needed; every other byte stays. Line
    // breaks in the value become blanks. A file that cannot be read is never written; the old file is replaced
    // only by a completely written new one with its permissions, and a failed write leaves it as it was.
    void WriteINI(const QString& key, const QString& value, const QString& section);

    static constexpr int MaxValueLength = 254;
    // A larger file is not a configuration file: it reads as empty and is never written.
    static constexpr qsizetype MaxFileSize = 1024 * 1024;

private:
    QString m_path;
};
