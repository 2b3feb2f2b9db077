// Stored user slots and login attempts of any content, with the built-in or a configured key sentence.
// Whatever scrambling produces unscrambles back; a stored text that unscrambles is what scrambling makes of
// its result; the slot reads back as saved; the login and address matches follow their rules.
#include "FuzzApplication.h"
#include "TestFolder.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "platform/Windows1252.h"
#include "users/InputRules.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

const QString Leer = QStringLiteral("leer");

QString text(FuzzedDataProvider& input)
{
    return Windows1252::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(90)));
}

void checkScrambling(const QString& password, const QString& stored, const QString& key)
{
    const std::optional<QString> scrambled = ScramblePassword(password, key);
    FUZZ_CHECK(scrambled.has_value() == (password.size() <= key.size()));
    if (scrambled) {
        FUZZ_CHECK(scrambled->size() == 2 * password.size());
        FUZZ_CHECK(UnscramblePassword(*scrambled, key) == std::optional<QString>(password));
    }
    const std::optional<QString> clear = UnscramblePassword(stored, key);
    if (clear && stored != Leer)
        FUZZ_CHECK(ScramblePassword(*clear, key) == std::optional<QString>(stored));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    static TestFolder folder;
    static IniFile ini(folder.iniPath());
    static SettingsStore store;
    static UserDirectory users(store, ini);

    FuzzedDataProvider input(data, size);
    QFile::remove(ini.path());
    if (input.ConsumeBool())
        ini.WriteINI(QStringLiteral("KeySentence"), text(input), QStringLiteral("Config"));
    const QString key = KeySentence(ini);
    const bool scrambleIt = input.ConsumeBool();
    const QString name = text(input);
    const QString password = text(input);
    const QString eMail = text(input);
    const QString givenName = text(input);
    const QString givenPassword = text(input);
    const QString givenAddress = input.ConsumeBool() ? eMail : text(input);

    const QString stored = scrambleIt ? ScramblePassword(password, key).value_or(password) : password;
    checkScrambling(password, stored, key);

    users.SaveUser(name, stored, eMail, 1);
    FUZZ_CHECK(users.GetUserField(UserName, 1) == name);
    FUZZ_CHECK(users.GetUserField(UserPassword, 1) == stored);
    FUZZ_CHECK(users.GetUserField(UserEMail, 1) == eMail);

    const bool free = name == Leer || name.isEmpty();
    const std::optional<QString> clear = UnscramblePassword(stored, key);
    const bool loginMatches = !free && name.toLower() == givenName.toLower() && clear == givenPassword;
    FUZZ_CHECK(users.CheckUserLogin(1, givenName, givenPassword) == loginMatches);
    if (clear)
        FUZZ_CHECK(users.CheckUserLogin(1, name, *clear) == !free);
    // A stored address that breaks the input rules is never offered, above all one with a line break.
    const bool addressGiven =
        !free && eMail != Leer && !eMail.isEmpty() && InputRules::brokenAddressRule(eMail).isEmpty();
    if (eMail.contains(u'\r') || eMail.contains(u'\n'))
        FUZZ_CHECK(!users.CheckUserEMail(1, eMail));
    FUZZ_CHECK(users.CheckUserEMail(1, givenAddress) == (addressGiven && givenAddress == eMail));
    FUZZ_CHECK(users.CheckUserEMail(1, eMail) == addressGiven);
    return 0;
}
