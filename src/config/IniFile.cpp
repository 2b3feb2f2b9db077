#include "config/IniFile.h"

#include "config/ProfileText.h"
#include "platform/Diagnostics.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

// The whole file, or nothing when it cannot be read or is too large to be a configuration file.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // In pieces: a buffer of the bound for every read would cost more than the usual file holds.
    QByteArray content;
    char piece[16 * 1024];
    for (;;) {
        const qint64 got = file.read(piece, sizeof piece);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return content;
        content.append(piece, got);
        if (content.size() > IniFile::MaxFileSize)
            return std::nullopt;
    }
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A symbolic link stays a link: the file it leads to, through any chain of links and also when that file does
// not exist yet, is the one written. Nothing for a loop of links.
std::optional<QString> linkTarget(const QString& path)
{
    constexpr int MaxLinks = 40; // as the system gives up on a path
    QString current = path;
    for (int links = 0; links < MaxLinks; ++links) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return std::nullopt;
}

// Replaces the file only by a completely written copy: a full disk or a crash leaves the old one whole.
// Nothing when that worked, else why not.
std::optional<QString> writeWhole(const QString& path, const QByteArray& content)
{
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return QStringLiteral("cannot create a file beside it: ") + temp.errorString();
    if (temp.write(content) != content.size() || !temp.flush())
        return QStringLiteral("cannot write: ") + temp.errorString();
    if (::fsync(temp.handle()) != 0)
        return QStringLiteral("cannot write: ") + systemError();
    const QFile old(path);
    temp.setPermissions(old.exists() ? old.permissions()
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("cannot replace it: ") + systemError();
    temp.setAutoRemove(false);
    return std::nullopt;
}

// Path, key and section go out quoted, control characters escaped: none can break the journal's line.
void warnNotWritten(const QString& path, const QString& key, const QString& section, const QString& why)
{
    qCWarning(lcConfig).nospace() << path << ": key " << key << " in section " << section << " not written, "
                                  << qUtf8Printable(why);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadINI(const QString& key, const QString& section) const
{
    if (key.isEmpty())
        return {};
    const std::optional<QByteArray> content = readWhole(m_path);
    if (!content)
        return {};
    QString value = ProfileText(*content).value(key, section);
    value.remove(QChar(u'\0'));
    return value.left(MaxValueLength);
}

void IniFile::WriteINI(const QString& key, const QString& value, const QString& section)
{
    if (key.isEmpty())
        return;
    QByteArray old;
    if (QFile::exists(m_path)) {
        std::optional<QByteArray> content = readWhole(m_path);
        if (!content) {
            // never replace a file we could not read with one that lacks its content
            warnNotWritten(m_path, key, section, QStringLiteral("the file cannot be read or is over 1 MiB"));
            return;
        }
        old = std::move(*content);
    }
    const std::optional<QByteArray> updated = ProfileText(old).withValue(key, value, section);
    if (!updated) {
        warnNotWritten(m_path, key, section, QStringLiteral("key or section cannot stand in a line of their own"));
        return;
    }
    // A file grown over the bound could not be read any more; an unchanged one needs no write.
    if (updated->size() > MaxFileSize) {
        warnNotWritten(m_path, key, section, QStringLiteral("the file would grow over 1 MiB"));
        return;
    }
    if (*updated == old)
        return;
    const std::optional<QString> target = linkTarget(m_path);
    if (!target) {
        warnNotWritten(m_path, key, section, QStringLiteral("its symbolic links lead round in a loop"));
        return;
    }
    if (const std::optional<QString> failure = writeWhole(*target, *updated))
        warnNotWritten(m_path, key, section, *failure);
}
