#pragma once

#include <QString>

// The per-user settings store of the application "Server": the administrator and the user slots.
// Native QSettings of organization "RoomControl"; nothing is cached between calls.
class SettingsStore
{
public:
    // An absent value, or one the store cannot read, gives the empty text.
    QString GetSetting(const QString& section, const QString& key) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);
};
