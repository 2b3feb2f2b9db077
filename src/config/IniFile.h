#pragma once

#include <QString>

// Config.ini in the program folder (INIModule). Sections and keys match without regard to case; a value
// reads back without surrounding blanks and one pair of enclosing quotes, at most 254 characters. Every
// call reads or writes the file afresh, so hand edits take effect at the next read.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // An absent file, section or key and an empty key all give the empty text.
    QString ReadINI(const QString& key, const QString& section) const;
    // Creates file and section as needed; other sections, keys and comments stay. The old file is replaced
    // only by a completely written new one, and a failed write leaves it as it was.
    void WriteINI(const QString& key, const QString& value, const QString& section);

    static constexpr int MaxValueLength = 254;

private:
    QString m_path;
};
