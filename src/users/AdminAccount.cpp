/*
 * Keeps the single administrator account in the Admin section of the settings store, under a name
 * key and a password key. Register checks the entries in a fixed order and stores the name
 * lower-cased and the password scrambled with the configured key sentence. CheckLogin scrambles
 * the typed password the same way and compares the scrambled texts, so the stored password is
 * never unscrambled.
 */
#include "users/AdminAccount.h"

#include "config/SettingsStore.h"
#include "users/InputRules.h"
#include "users/PasswordScrambler.h"

namespace {

const QString Section = QStringLiteral("Admin");
const QString NameKey = QStringLiteral("Name");
const QString PasswordKey = QStringLiteral("Password");

} // namespace

AdminAccount::AdminAccount(SettingsStore& store, const IniFile& ini) : m_store(store), m_ini(ini) {}

bool AdminAccount::isRegistered() const
{
    // Only the name key decides: a stored password without a name still counts as unregistered.
    return !m_store.GetSetting(Section, NameKey).isEmpty();
}

AdminAccount::Registration AdminAccount::Register(const QString& name, const QString& password, const QString& repeat)
{
    if (name.isEmpty() && password.isEmpty() && repeat.isEmpty())
        return Registration::Cancelled;
    if (name.isEmpty() || password != repeat)
        return Registration::RepeatEntries;
    if (!brokenRule(name, password).isEmpty())
        return Registration::BrokenRule;
    // Reached only after the rules pass. An empty password scrambles to the empty text and is
    // stored as that.
    const auto scrambled = ScramblePassword(password, KeySentence(m_ini));
    if (!scrambled)
        return Registration::PasswordTooLong;
    m_store.SaveSetting(Section, NameKey, name.toLower());
    m_store.SaveSetting(Section, PasswordKey, *scrambled);
    return Registration::Stored;
}

QString AdminAccount::brokenRule(const QString& name, const QString& password)
{
    const QString broken = InputRules::brokenNameRule(name);
    return broken.isEmpty() ? InputRules::brokenPasswordRule(password) : broken;
}

AdminAccount::Login AdminAccount::CheckLogin(const QString& name, const QString& password) const
{
    if (name.isEmpty() && password.isEmpty())
        return Login::Cancelled;
    // A typed password too long to scramble cannot be the stored one.
    const auto scrambled = ScramblePassword(password, KeySentence(m_ini));
    const bool accepted = scrambled && m_store.GetSetting(Section, NameKey).toLower() == name.toLower() &&
                          *scrambled == m_store.GetSetting(Section, PasswordKey).toUpper();
    return accepted ? Login::Accepted : Login::Refused;
}

QString AdminAccount::passwordTooLongText() const
{
    return PasswordTooLongText(KeySentence(m_ini));
}
