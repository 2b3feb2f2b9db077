#include "users/UserDirectory.h"

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/KeyModul.h"

namespace {

const QString Leer = QStringLiteral("leer");

QString keyOf(int field)
{
    switch (field) {
    case UserName:
        return QStringLiteral("Name");
    case UserPassword:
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
        if (name == Leer || name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

void UserDirectory::DeleteUser(int position, int userCount)
{
    for (int slot = position + 1; slot <= userCount; ++slot) {
        SaveUser(GetUserField(UserName, slot + 1), GetUserField(UserPassword, slot + 1),
                 GetUserField(UserEMail, slot + 1), slot);
    }
    SaveUser(Leer, Leer, Leer, userCount);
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
    return stored && *stored == password;
}

bool UserDirectory::CheckUserEMail(int slot, const QString& address) const
{
    // "leer" is the marker of an address never given, not an address anybody may ask with.
    const QString stored = GetUserField(UserEMail, slot);
    return !isFree(slot) && stored != Leer && !stored.isEmpty() && stored == address;
}

QString UserDirectory::passwordInClear(int slot) const
{
    return UnscramblePassword(GetUserField(UserPassword, slot), KeySentence(m_ini)).value_or(QString());
}
