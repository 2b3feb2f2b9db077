// Config.ini with any content: read the keys below, write one of them, read them all again.
// - A value never reads longer than 254 characters, and every value read, before and after the write, is the
//   one that the first section of its name and the first line of its key in it hold (a plain second reader).
// - The written value reads back as written when nothing of it is trimmed away or unquoted (its line breaks
//   read back as blanks); keys of other names or sections keep their values.
// - The file after the write, split into lines at LF, CR LF and lone CR (each line with its line end), is the
//   file before it with exactly one change: none; or one line replaced by "<key as that line spells it>=<value>"
//   and that line's line end, where the line's text before "=" is the key in some case; or one line
//   "<key>=<value>" inserted anywhere; or the lines "[<section>]" and "<key>=<value>" added at the end. An old
//   last line without line end gains one when a line goes after it. An added line ends with the old file's
//   first line end that holds LF, or CR LF when it has none. <value> is the Windows-1252 value with each line
//   break (CR LF, CR, LF) made one blank. Where an inserted line goes is judged by the reads.
// - A key or section that could not be found again as written leaves the file unchanged.
#include "FuzzApplication.h"
#include "TestFolder.h"
#include "config/IniFile.h"
#include "platform/Windows1252.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

struct Entry
{
    const char* key; // UTF-8
    const char* section;
    bool storable;
};

const Entry Entries[] = {
    {"COM", "Config", true},
    {"KeySentence", "Config", true},
    {"Port1", "RoomConfiguration", true},
    {"Port6", "RoomConfiguration", true},
    {"Server", "SendMail", true},
    {"StartUp", "SendMail", true},
    {"Größe", "Küche", true},
    {"Co=M", "Config", false},
    {" COM", "Config", false},
    {";COM", "Config", false},
    {"COM", "Con]fig", false},
    {"COM", "Config\r\nX", false},
};
constexpr std::size_t EntryCount = std::size(Entries);

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString read(const IniFile& ini, const QString& key, const QString& section)
{
    const QString value = ini.ReadINI(key, section);
    FUZZ_CHECK(value.size() <= IniFile::MaxValueLength);
    return value;
}

QString oneLine(QString value)
{
    return value.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

// A value that is stored and read back unchanged: nothing trimmed or unquoted on reading, no NUL.
bool readsBackAsWritten(const QString& value)
{
    if (value.size() > IniFile::MaxValueLength || value != value.trimmed() || value.contains(QChar(u'\0')))
        return false;
    return value.size() < 2 || !(value.front() == u'"' || value.front() == u'\'') || value.back() != value.front();
}

// Each line with its line end.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.append(bytes.sliced(begin, i + 1 - begin));
            begin = i + 1;
        }
    }
    if (begin < bytes.size())
        lines.append(bytes.sliced(begin));
    return lines;
}

QStringList trimmedLinesOf(const QByteArray& file)
{
    QStringList lines;
    for (const QByteArray& line : linesOf(file))
        lines.append(Windows1252::decode(line).trimmed());
    return lines;
}

// The reading rules told plainly: the first "[section]" line of that name, then its first line "key=value"
// that is no comment, up to the next line that starts with "[".
QString firstOccurrence(const QStringList& trimmedLines, const QString& key, const QString& section)
{
    bool inSection = false;
    for (const QString& line : trimmedLines) {
        if (line.startsWith(u'[')) {
            if (inSection)
                return {};
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 && sameName(line.mid(1, close - 1).trimmed(), section);
        } else if (inSection && !line.startsWith(u';') && !line.startsWith(u'#') && line.contains(u'=') &&
                   sameName(line.section(u'=', 0, 0).trimmed(), key)) {
            QString value = line.section(u'=', 1).trimmed();
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value.remove(QChar(u'\0')).left(IniFile::MaxValueLength);
        }
    }
    return {};
}

bool hasLineEnd(const QByteArray& line)
{
    return line.endsWith('\n') || line.endsWith('\r');
}

QByteArray lineEndOf(const QByteArray& line)
{
    if (line.endsWith("\r\n"))
        return line.last(2);
    return hasLineEnd(line) ? line.last(1) : QByteArray();
}

// The old lines with `added` inserted before old line `at`; an old last line without line end gains one.
QByteArray withLinesInserted(QList<QByteArray> lines, qsizetype at, const QList<QByteArray>& added,
                             const QByteArray& lineEnd)
{
    if (at == lines.size() && !lines.isEmpty() && !hasLineEnd(lines.last()))
        lines.last().append(lineEnd);
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(at + i, added[i]);
    return lines.join();
}

void checkOneLineChanged(const QByteArray& before, const QByteArray& after, const QString& key, const QString& section,
                         const QByteArray& value)
{
    if (after == before)
        return;
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    qsizetype first = 0;
    while (first < old.size() && first < now.size() && old[first] == now[first])
        ++first;

    if (now.size() == old.size()) {
        FUZZ_CHECK(first < old.size());
        const QByteArray ending = lineEndOf(old[first]);
        const QByteArray oldText = old[first].chopped(ending.size());
        const qsizetype equals = oldText.indexOf('=');
        FUZZ_CHECK(equals >= 0);
        const QByteArray spelling = Windows1252::encode(Windows1252::decode(oldText.first(equals)).trimmed());
        FUZZ_CHECK(sameName(Windows1252::decode(spelling), key));
        FUZZ_CHECK(now[first] == spelling + '=' + value + ending);
        FUZZ_CHECK(now.sliced(first + 1) == old.sliced(first + 1));
        return;
    }

    const qsizetype lf = before.indexOf('\n');
    const QByteArray lineEnd = lf < 0 || (lf > 0 && before[lf - 1] == '\r') ? "\r\n" : "\n";
    const QByteArray keyLine = Windows1252::encode(key) + '=' + value + lineEnd;
    if (now.size() == old.size() + 1) {
        // An old last line without line end may differ from its new form only by the line end it gained.
        FUZZ_CHECK(after == withLinesInserted(old, first, {keyLine}, lineEnd) ||
                   (first == old.size() - 1 && after == withLinesInserted(old, old.size(), {keyLine}, lineEnd)));
        return;
    }
    FUZZ_CHECK(now.size() == old.size() + 2);
    FUZZ_CHECK(after == withLinesInserted(old, old.size(),
                                          {'[' + Windows1252::encode(section) + ']' + lineEnd, keyLine}, lineEnd));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    static TestFolder folder;
    static IniFile ini(folder.iniPath());

    FuzzedDataProvider input(data, size);
    const std::size_t written = input.ConsumeIntegralInRange<std::size_t>(0, EntryCount - 1);
    const bool otherCase = input.ConsumeBool();
    const QString value = Windows1252::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(300)));
    folder.writeFile(QStringLiteral("Config.ini"), QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
    const QByteArray fileBefore = folder.readFile(QStringLiteral("Config.ini"));

    const QStringList linesBefore = trimmedLinesOf(fileBefore);
    QString before[EntryCount];
    for (std::size_t i = 0; i < EntryCount; ++i) {
        const QString entryKey = QString::fromUtf8(Entries[i].key);
        const QString entrySection = QString::fromUtf8(Entries[i].section);
        before[i] = read(ini, entryKey, entrySection);
        FUZZ_CHECK(before[i] == firstOccurrence(linesBefore, entryKey, entrySection));
    }

    // Keys and sections match without regard to case.
    QString key = QString::fromUtf8(Entries[written].key);
    QString section = QString::fromUtf8(Entries[written].section);
    if (otherCase) {
        key = key.toLower();
        section = section.toUpper();
    }
    ini.WriteINI(key, value, section);

    const QByteArray fileAfter = folder.readFile(QStringLiteral("Config.ini"));
    if (!Entries[written].storable) {
        FUZZ_CHECK(fileAfter == fileBefore);
        return 0;
    }
    checkOneLineChanged(fileBefore, fileAfter, key, section, Windows1252::encode(oneLine(value)));

    const QStringList linesAfter = trimmedLinesOf(fileAfter);

    for (std::size_t i = 0; i < EntryCount; ++i) {
        const QString entryKey = QString::fromUtf8(Entries[i].key);
        const QString entrySection = QString::fromUtf8(Entries[i].section);
        const QString after = read(ini, entryKey, entrySection);
        FUZZ_CHECK(after == firstOccurrence(linesAfter, entryKey, entrySection));
        if (!sameName(entryKey, key) || !sameName(entrySection, section))
            FUZZ_CHECK(after == before[i]);
        else if (readsBackAsWritten(oneLine(value)))
            FUZZ_CHECK(after == oneLine(value));
    }
    return 0;
}
