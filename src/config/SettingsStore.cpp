#include "config/SettingsStore.h"

#include "platform/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QFile::Permissions PrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions Others =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("RoomControl"),
                     QStringLiteral("Server"));
}

QString storeKey(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

void createFolderPrivately(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists()) {
        QDir().mkpath(folder.absolutePath());
        QDir().mkdir(folder.absoluteFilePath(), PrivateFolder);
    }
}

// Folder and file come into being private, before the store writes into them: the store keeps the
// permissions of a file it replaces.
void createPrivately(const QString& path)
{
    createFolderPrivately(path);
    if (!QFileInfo::exists(path)) {
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// Path and key go out quoted, control characters escaped: neither can break the journal's line.
void warnNotWritten(const QString& path, const QString& section, const QString& key, const char* why)
{
    qCWarning(lcConfig).nospace() << "settings store " << path << ": " << storeKey(section, key) << " not written, "
                                  << why;
}

bool restrict(const QString& path, QFile::Permissions allowed)
{
    const QFileInfo info(path);
    if (!info.exists() || !(info.permissions() & Others))
        return false;
    return QFile::setPermissions(path, info.permissions() & allowed);
}

} // namespace

QString SettingsStore::GetSetting(const QString& section, const QString& key) const
{
    const QSettings store = openStore();
    if (store.status() != QSettings::NoError)
        return {};
    return store.value(storeKey(section, key)).toString();
}

void SettingsStore::SaveSetting(const QString& section, const QString& key, const QString& value)
{
    createPrivately(filePath());
    if (!isReadable()) {
        // a store we cannot read is left as it is rather than overwritten
        warnNotWritten(filePath(), section, key, "the store is unreadable or damaged");
        return;
    }
    QSettings store = openStore();
    store.setValue(storeKey(section, key), value);
    store.sync();
    if (store.status() != QSettings::NoError)
        warnNotWritten(store.fileName(), section, key, "the store cannot be written");
}

bool SettingsStore::isReadable() const
{
    const QFileInfo info(filePath());
    if (!info.exists())
        return true;
    QFile file(info.filePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // The store's own reader tells of a damaged line only now and then, and passes over binary junk; its next
    // write would drop either. Every line it writes is a section, a key with "=", or blank.
    const QByteArray content = file.readAll();
    if (content.contains('\0'))
        return false;
    for (const QByteArray& line : content.split('\n')) {
        const QByteArray text = line.trimmed();
        const bool section = text.startsWith('[') && text.endsWith(']');
        if (!text.isEmpty() && !text.startsWith(';') && !section && !text.contains('='))
            return false;
    }
    return true;
}

std::unique_ptr<QLockFile> SettingsStore::lockForEdit(int timeoutMs) const
{
    const QString path = filePath();
    createFolderPrivately(path);
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".edit-lock"));
    lock->tryLock(timeoutMs);
    return lock;
}

QString SettingsStore::filePath()
{
    return openStore().fileName();
}

QString SettingsStore::folderPath()
{
    const QString path = filePath();
    createFolderPrivately(path);
    return QFileInfo(path).absolutePath();
}

bool SettingsStore::makePrivate()
{
    const QString path = filePath();
    const bool folder = restrict(QFileInfo(path).absolutePath(), PrivateFolder);
    const bool file = restrict(path, PrivateFile);
    return folder || file;
}
