#include "config/IniFile.h"

#include "config/Windows1252.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Bytes pass through untouched: the file is Windows-1252, decoded by our own codec.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

namespace {

bool loadInto(CSimpleIniA& ini, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    return ini.LoadData(content.constData(), static_cast<size_t>(content.size())) >= 0;
}

QString stripEnclosingQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// The profile format of the stored file ends every line with CR LF. A lone CR stays: the reader ends a line
// there, and dropping it would join what was read as two lines into one of another meaning.
std::string withCrLf(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

// Replaces the file only by a completely written copy: a full disk or a crash leaves the old one whole.
void writeWhole(const QString& path, const QByteArray& content)
{
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return;
    if (temp.write(content) != content.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return;
    const QFile old(path);
    temp.setPermissions(old.exists() ? old.permissions()
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) == 0)
        temp.setAutoRemove(false);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadINI(const QString& key, const QString& section) const
{
    if (key.isEmpty())
        return {};
    CSimpleIniA ini(false, false, false);
    if (!loadInto(ini, m_path))
        return {};
    const char* raw =
        ini.GetValue(Windows1252::encode(section).constData(), Windows1252::encode(key).constData(), nullptr);
    if (!raw)
        return {};
    QString value = stripEnclosingQuotes(Windows1252::decode(QByteArray(raw)).trimmed());
    value.remove(QChar(u'\0'));
    return value.left(MaxValueLength);
}

void IniFile::WriteINI(const QString& key, const QString& value, const QString& section)
{
    if (key.isEmpty())
        return;
    CSimpleIniA ini(false, false, false);
    if (QFile::exists(m_path) && !loadInto(ini, m_path))
        return; // never replace a file we could not read with one that lacks its content
    if (ini.SetValue(Windows1252::encode(section).constData(), Windows1252::encode(key).constData(),
                     Windows1252::encode(value).constData()) < 0)
        return;
    std::string content;
    if (ini.Save(content) < 0)
        return;
    content = withCrLf(content);
    writeWhole(m_path, QByteArray::fromStdString(content));
}
