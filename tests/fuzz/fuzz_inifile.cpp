// Config.ini with any content: read the program's keys, write one of them, read them all again. A value never
// reads longer than 254 characters; the written value reads back as written when nothing of it is trimmed away;
// the other keys keep their values.
#include "FuzzApplication.h"
#include "TestFolder.h"
#include "config/IniFile.h"
#include "config/Windows1252.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

struct Entry
{
    const char* key;
    const char* section;
};

const Entry Entries[] = {
    {"COM", "Config"},      {"KeySentence", "Config"}, {"Port1", "RoomConfiguration"}, {"Port6", "RoomConfiguration"},
    {"Server", "SendMail"}, {"StartUp", "SendMail"},
};
constexpr std::size_t EntryCount = std::size(Entries);

QString read(const IniFile& ini, const Entry& entry)
{
    const QString value = ini.ReadINI(QString::fromLatin1(entry.key), QString::fromLatin1(entry.section));
    FUZZ_CHECK(value.size() <= IniFile::MaxValueLength);
    return value;
}

// A value that is stored and read back unchanged: one line, nothing trimmed or unquoted on reading.
bool readsBackAsWritten(const QString& value)
{
    if (value.size() > IniFile::MaxValueLength || value != value.trimmed())
        return false;
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0')))
        return false;
    return value.size() < 2 || !(value.front() == u'"' || value.front() == u'\'') || value.back() != value.front();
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

    QString before[EntryCount];
    for (std::size_t i = 0; i < EntryCount; ++i)
        before[i] = read(ini, Entries[i]);

    // Keys and sections match without regard to case.
    QString key = QString::fromLatin1(Entries[written].key);
    QString section = QString::fromLatin1(Entries[written].section);
    if (otherCase) {
        key = key.toLower();
        section = section.toUpper();
    }
    ini.WriteINI(key, value, section);

    const bool lineBreaks = value.contains(u'\r') || value.contains(u'\n');
    for (std::size_t i = 0; i < EntryCount; ++i) {
        const QString after = read(ini, Entries[i]);
        if (i == written && readsBackAsWritten(value))
            FUZZ_CHECK(after == value);
        // A value with line breaks becomes lines of its own, which may hold other keys.
        if (i != written && !lineBreaks)
            FUZZ_CHECK(after == before[i]);
    }
    return 0;
}
