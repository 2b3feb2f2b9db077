#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes of a profile file, read and changed line by line. A line ends with LF, CR LF or a lone CR. A line
// whose first non-blank character is "[" starts a section named by the text up to the first "]" (without that
// "]" it starts a section no name matches); ";" or "#" starts a comment; "key=value" holds a key; any other
// line is kept and means nothing. Lines before the first section belong to none. Names match without regard
// to case, and only the first section of a name and its first line of a key count.
class ProfileText
{
public:
    explicit ProfileText(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    // Without the blanks around it and one pair of enclosing " or '; the empty text when absent.
    QString value(const QString& key, const QString& section) const;

    // The text with exactly one line changed: the key's line becomes "key=value" (the key spelt as in the
    // file), or "key=value" is added after the section's last line that is not blank, or "[section]" and
    // "key=value" are added at the end. Every other byte stays. Nothing when key or section could not be
    // found again as written (a line break, a key with "=", a section with "]", ...).
    std::optional<QByteArray> withValue(const QString& key, const QString& value, const QString& section) const;

private:
    QByteArray m_bytes;
};
