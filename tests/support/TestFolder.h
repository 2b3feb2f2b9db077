#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder and settings store for one test case; the real user's files are never touched.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString iniPath() const { return file(QStringLiteral("Config.ini")); }

    QByteArray readFile(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;

    static QString baseFolder();
};
