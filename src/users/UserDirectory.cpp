/*
 * Stores up to MAX_USERS users in settings sections User1, User2 and so on, each with a name, a
 * scrambled password and an address. The marker "leer" or an empty name marks a free slot. The
 * listing functions expect users to fill the slots from 1 without gaps, and DeleteUser keeps that
 * by moving later users down. The login and address checks each work on one slot.
 */
#include "users/UserDirectory.h"

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/InputRules.h"
#include "users/PasswordScrambler.h"

namespace {

const QString Leer = QStringLiteral("leer");

QString keyOf(int field)
{
    switch (field) {
    case UserName:
        return QStringLiteral("Name");
    case UserPassword:
        // The scrambled password is kept under this key. Any field other than name and password
        // maps to the address key.
        return QStringLiteral("WindowType");
    default:
        return QStringLiteral("eMail");
    }
}

} // namespace

UserDirectory::UserDirectory(SettingsStore& store, const IniFile& ini) : m_store(store), m_ini(ini) {}

QString UserDirectory::sectionOf(int slot)
{
    return QStringLiteral("User%1").arg(slot);
}

QString UserDirectory::GetUserField(int field, int slot) const
{
    return m_store.GetSetting(sectionOf(slot), keyOf(field));
}

void UserDirectory::SaveUser(const QString& name, const QString& password, const QString& eMail, int slot)
{
    m_store.SaveSetting(sectionOf(slot), keyOf(UserName), name);
    m_store.SaveSetting(sectionOf(slot), keyOf(UserPassword), password);
    m_store.SaveSetting(sectionOf(slot), keyOf(UserEMail), eMail);
}

void UserDirectory::ClearUserSlots()
{
    for (int slot = 1; slot <= MAX_USERS; ++slot)
        SaveUser(Leer, Leer, Leer, slot);
}

QStringList UserDirectory::LoadUserList() const
{
    QStringList names;
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        // An empty name is a free slot too: a damaged store must not show sixteen nameless users.
        const QString name = GetUserField(UserName, slot);
        // Stops at the first free slot, so users after a gap are not listed.
        if (name == Leer || name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

QList<ListedUser> UserDirectory::OpenUserList()
{
    QList<ListedUser> listed;
    // With slot 1 occupied, the list is the gap-free run from slot 1, and the position i + 1 is
    // the slot number.
    if (!isFree(1)) {
        const QStringList names = LoadUserList();
        for (int i = 0; i < names.size(); ++i)
            listed.append({i + 1, names.at(i)});
        return listed;
    }
    for (int slot = 2; slot <= MAX_USERS; ++slot) {
        if (!isFree(slot))
            listed.append({slot, GetUserField(UserName, slot)});
    }
    // All slots are set to the marker only when nothing from slot 2 on is occupied and slot 1's
    // name is empty. A slot 1 that holds the marker is left as it is.
    if (listed.isEmpty() && GetUserField(UserName, 1).isEmpty())
        ClearUserSlots();
    return listed;
}

int UserDirectory::FirstFreeSlot() const
{
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        if (isFree(slot))
            return slot;
    }
    return 0;
}

int UserDirectory::DeleteUser(int slot)
{
    int last = slot;
    // Example: with slots 1 to 4 occupied, deleting 2 copies 3 to 2 and 4 to 3, stops at the free
    // slot 5, clears 4 and returns 4.
    for (; last < MAX_USERS && !isFree(last + 1); ++last) {
        SaveUser(GetUserField(UserName, last + 1), GetUserField(UserPassword, last + 1),
                 GetUserField(UserEMail, last + 1), last);
    }
    SaveUser(Leer, Leer, Leer, last);
    return last;
}

bool UserDirectory::isFree(int slot) const
{
    const QString name = GetUserField(UserName, slot);
    return name == Leer || name.isEmpty();
}

bool UserDirectory::CheckUserLogin(int slot, const QString& name, const QString& password) const
{
    if (isFree(slot) || GetUserField(UserName, slot).toLower() != name.toLower())
        return false;
    const auto stored = UnscramblePassword(GetUserField(UserPassword, slot), KeySentence(m_ini));
    // A stored password that fails to unscramble refuses the login. The name is compared without
    // regard to case, the password exactly.
    return stored && *stored == password;
}

bool UserDirectory::CheckUserEMail(int slot, const QString& address) const
{
    // "leer" is the marker of an address never given, not an address anybody may ask with. A stored address
    // that breaks the input rules (written before they held) is shown, but never mailed to.
    const QString stored = GetUserField(UserEMail, slot);
    return !isFree(slot) && stored != Leer && !stored.isEmpty() && stored == address &&
           InputRules::brokenAddressRule(stored).isEmpty();
}

QString UserDirectory::passwordInClear(int slot) const
{
    // Empty both for an empty password and for stored text that cannot be unscrambled.
    return UnscramblePassword(GetUserField(UserPassword, slot), KeySentence(m_ini)).value_or(QString());
}
