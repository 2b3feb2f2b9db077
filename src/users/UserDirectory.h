#pragma once

#include <QString>
#include <QStringList>

class IniFile;
class SettingsStore;

enum UserField { UserName = 0, UserPassword = 1, UserEMail = 2 };
constexpr int MAX_USERS = 16;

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
    // Moves the users after list position `position` down one slot and frees the last occupied one.
    void DeleteUser(int position, int userCount);

    bool isFree(int slot) const;
    // Name without regard to case, password exactly; a stored password that cannot be read matches nothing.
    bool CheckUserLogin(int slot, const QString& name, const QString& password) const;
    bool CheckUserEMail(int slot, const QString& address) const;
    // The password of the slot in clear; empty when unreadable.
    QString passwordInClear(int slot) const;

    static QString sectionOf(int slot);

private:
    SettingsStore& m_store;
    const IniFile& m_ini;
};
