#pragma once

#include "TestFolder.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/PasswordScrambler.h"
#include "users/UserAccounts.h"
#include "users/UserDirectory.h"

inline QString scrambled(const QString& password)
{
    return *ScramblePassword(password, DefaultKeySentence());
}

// A settings store with users, in a program folder of its own.
struct UserStoreSetup
{
    TestFolder folder;
    SettingsStore store;
    IniFile ini{folder.iniPath()};
    UserDirectory users{store, ini};
    UserAccounts accounts{store, users, ini};

    void addUsers(const QStringList& names)
    {
        users.ClearUserSlots();
        for (int i = 0; i < names.size(); ++i)
            users.SaveUser(names[i], scrambled(names[i] + "pw"), names[i].toLower() + "@example.org", i + 1);
    }
    // One user in the slot, whatever the other slots hold.
    void putUser(int number, const QString& name)
    {
        users.SaveUser(name, scrambled(name + "pw"), name.toLower() + "@example.org", number);
    }
    QByteArray storeFile() const { return folder.readFile("settings/RoomControl/Server.conf"); }
};
