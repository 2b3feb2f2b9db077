#include "config/ProfileText.h"

#include "platform/Windows1252.h"

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Text the file holds as itself: every character has a byte, and no blanks around it get lost on reading.
bool storesAsItself(const QString& text)
{
    return text == text.trimmed() && !hasLineBreak(text) && Windows1252::decode(Windows1252::encode(text)) == text;
}

// A caller's value must not become lines of its own, which could hold other keys or sections: each line break
// (CR LF, CR or LF) becomes one blank.
QString oneLine(QString value)
{
    return value.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

QString withoutEnclosingQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// An added line ends like the file's first line that ends in LF (CR LF or LF), CR LF when there is none. A
// lone CR is kept where it stands but never copied: followed by a line that starts with LF, it would join it.
QByteArray lineEndOf(const QByteArray& bytes)
{
    const qsizetype lf = bytes.indexOf('\n');
    if (lf < 0 || (lf > 0 && bytes[lf - 1] == '\r'))
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

// Where a key stands in the file, found in one pass over the lines; offsets are byte offsets.
struct Place
{
    qsizetype keyBegin = -1;      // the key's line: its first byte, -1 when the section lacks the key
    qsizetype keyEnd = -1;        // the end of the key's line without its line end
    QString key;                  // the key as the file spells it
    QString value;                // everything after "="
    qsizetype sectionEnd = -1;    // after the section's last line that is not blank; -1 when no section matches
    bool sectionEndsOpen = false; // that line ends the file without a line end
};

Place find(const QByteArray& bytes, const QString& key, const QString& section)
{
    // Windows-1252 gives one character per byte, so positions in the text are byte offsets too.
    const QString text = Windows1252::decode(bytes);
    Place place;
    bool inSection = false;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        if (next < text.size())
            next += text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n' ? 2 : 1;

        const QStringView line = QStringView(text).sliced(begin, end - begin);
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            if (inSection)
                break;
            const qsizetype close = trimmed.indexOf(u']');
            inSection = close > 0 && sameName(trimmed.sliced(1, close - 1).trimmed(), section);
        } else if (!inSection || trimmed.isEmpty()) {
            begin = next;
            continue;
        } else if (!trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals >= 0 && sameName(line.first(equals).trimmed(), key)) {
                place.keyBegin = begin;
                place.keyEnd = end;
                place.key = line.first(equals).trimmed().toString();
                place.value = line.sliced(equals + 1).toString();
                break;
            }
        }
        if (inSection) {
            place.sectionEnd = next;
            place.sectionEndsOpen = next == end;
        }
        begin = next;
    }
    return place;
}

} // namespace

QString ProfileText::value(const QString& key, const QString& section) const
{
    return withoutEnclosingQuotes(find(m_bytes, key, section).value.trimmed());
}

std::optional<QByteArray> ProfileText::withValue(const QString& key, const QString& value, const QString& section) const
{
    if (key.isEmpty() || !storesAsItself(key) || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';') ||
        key.startsWith(u'#') || !storesAsItself(section) || section.contains(u']'))
        return std::nullopt;
    const Place place = find(m_bytes, key, section);
    const QByteArray valueBytes = Windows1252::encode(oneLine(value));
    if (place.keyBegin >= 0) {
        QByteArray result = m_bytes;
        return result.replace(place.keyBegin, place.keyEnd - place.keyBegin,
                              Windows1252::encode(place.key) + '=' + valueBytes);
    }

    const QByteArray lineEnd = lineEndOf(m_bytes);
    const QByteArray line = Windows1252::encode(key) + '=' + valueBytes + lineEnd;
    QByteArray result = m_bytes;
    if (place.sectionEnd >= 0)
        return result.insert(place.sectionEnd, place.sectionEndsOpen ? lineEnd + line : line);
    if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r'))
        result.append(lineEnd);
    return result.append('[' + Windows1252::encode(section) + ']' + lineEnd + line);
}
