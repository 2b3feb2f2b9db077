#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The per-user settings store of the application "Server": the administrator and the user slots.
// Native QSettings of organization "RoomControl"; nothing is cached between calls. The store holds the
// passwords, so it is private to the user: the file 0600, its folder 0700.
class SettingsStore
{
public:
    // An absent value, or one the store cannot read, gives the empty text.
    QString GetSetting(const QString& section, const QString& key) const;
    // Writes nothing into a store that is not readable.
    void SaveSetting(const QString& section, const QString& key, const QString& value);
    // False for a store that must never be written over: one that cannot be read, one holding NUL bytes, or one
    // with a line that is neither a section, a key with "=", a comment nor blank. An absent store is readable.
    bool isReadable() const;
    // Keeps the read-check-write steps of all programs on this store apart (the server's user window and
    // room-admin): a lock file beside the store, held while the returned object lives. Not locked when
    // another program held it for longer than the time, or when the folder cannot be written (see error()).
    std::unique_ptr<QLockFile> lockForEdit(int timeoutMs) const;

    // Where the store lives.
    static QString filePath();
    // Takes away what others may do with an existing store and its folder; true when it had to.
    static bool makePrivate();
};
