#pragma once

#include <QString>

// The per-user settings store of the application "Server": the administrator and the user slots.
// Native QSettings of organization "RoomControl"; nothing is cached between calls. The store holds the
// passwords, so it is private to the user: the file 0600, its folder 0700.
class SettingsStore
{
public:
    // An absent value, or one the store cannot read, gives the empty text.
    QString GetSetting(const QString& section, const QString& key) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);

    // Where the store lives.
    static QString filePath();
    // Takes away what others may do with an existing store and its folder; true when it had to.
    static bool makePrivate();
};
