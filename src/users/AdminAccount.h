#pragma once

#include <QString>

class IniFile;
class SettingsStore;

// The one administrator (section Admin of the settings store): the name in lower case, the password
// scrambled. Only the administrator may open the user administration.
class AdminAccount
{
public:
    enum class Registration { Cancelled, Stored, RepeatEntries, BrokenRule, PasswordTooLong };
    enum class Login { Cancelled, Accepted, Refused };

    AdminAccount(SettingsStore& store, const IniFile& ini);

    // An administrator is stored; until then no login succeeds.
    bool isRegistered() const;

    // Three empty entries cancel and keep the stored account. An empty password is accepted when both
    // password entries are empty. Name and password keep the input rules of the users' (InputRules).
    Registration Register(const QString& name, const QString& password, const QString& repeat);
    // The input rule that name or password breaks, in words; empty when they keep them all.
    static QString brokenRule(const QString& name, const QString& password);
    // Two empty entries cancel. The name is compared without regard to case, the password exactly.
    Login CheckLogin(const QString& name, const QString& password) const;
    // The message for Registration::PasswordTooLong.
    QString passwordTooLongText() const;

private:
    SettingsStore& m_store;
    const IniFile& m_ini;
};
