#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>

TestFolder::TestFolder()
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
