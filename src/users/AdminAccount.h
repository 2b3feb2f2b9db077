#pragma once

#include <QString>

class IniFile;
class SettingsStore;

// The one administrator (section Admin of the settings store): the name in lower case, the password
// scrambled. Only the administrator may open the user administration.
class AdminAccount
{
public:
    enum class Registration { Cancelled, Stored, RepeatEntries, PasswordTooLong };
    enum class Login { Cancelled, Accepted, Refused };

    AdminAccount(SettingsStore& store, const IniFile& ini);

    // An administrator is stored; until then no login succeeds.
    bool isRegistered() const;

    // Three empty entries cancel and keep the stored account. An empty password is accepted when both
    // password entries are empty.
    Registration Register(const QString& name, const QString& password, const QString& repeat);
    // Two empty entries cancel. The name is compared without regard to case, the password exactly.
    Login CheckLogin(const QString& name, const QString& password) const;
    // The message for Registration::PasswordTooLong.
    QString passwordTooLongText() const;

private:
    SettingsStore& m_store;
    const IniFile& m_ini;
};
