#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

// The program folder and the store are written and synced to disk at every change: in memory that costs
// the tests nothing.
QString TestFolder::baseFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/roomtest-XXXXXX");
}

TestFolder::TestFolder() : m_dir(baseFolder())
{
    QDir(m_dir.path()).mkpath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
}

TestFolder::~TestFolder()
{
    // Leave no path pointing into a folder that is about to vanish.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
}

QByteArray TestFolder::readFile(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestFolder::writeFile(const QString& name, const QByteArray& content) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}
