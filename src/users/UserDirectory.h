#pragma once

#include <QString>
#include <QStringList>

class IniFile;
class SettingsStore;

enum UserField { UserName = 0, UserPassword = 1, UserEMail = 2 };
constexpr int MAX_USERS = 16;

// An entry of the user window's list and the slot it stands for.
struct ListedUser
{
    int slot = 0;
    QString name;
};

// The sixteen user slots of the settings store (sections User1 to User16). Occupied slots are 1 to k;
// "leer" marks a free slot and an address not yet given. Every read goes to the store.
class UserDirectory
{
public:
    UserDirectory(SettingsStore& store, const IniFile& ini);

    // The field as stored (the password scrambled); the empty text when absent.
    QString GetUserField(int field, int slot) const;
    void SaveUser(const QString& name, const QString& password, const QString& eMail, int slot);
    // Writes "leer" into all three fields of all sixteen slots.
    void ClearUserSlots();
    // The names of slots 1, 2, ... up to the first free slot.
    QStringList LoadUserList() const;
    // The load of the user window. Initialises a directory that holds no user and whose slot 1 was never
    // written; otherwise writes nothing. While slot 1 holds a user the list is that of LoadUserList; else it
    // is every occupied slot, so that a damaged store shows all its users and none is taken for a free slot.
    QList<ListedUser> OpenUserList();
    // The slot a new user takes; 0 when none is free.
    int FirstFreeSlot() const;
    // Deletes the user of the slot: the users in the slots after it, up to the next free one, move down one
    // slot. Returns the slot that is freed, the last of them.
    int DeleteUser(int slot);

    bool isFree(int slot) const;
    // Name without regard to case, password exactly; a stored password that cannot be read matches nothing.
    bool CheckUserLogin(int slot, const QString& name, const QString& password) const;
    // Exactly; a stored address that breaks the input rules matches nothing, so it is never mailed to.
    bool CheckUserEMail(int slot, const QString& address) const;
    // The password of the slot in clear; empty when unreadable.
    QString passwordInClear(int slot) const;

    static QString sectionOf(int slot);

private:
    SettingsStore& m_store;
    const IniFile& m_ini;
};
