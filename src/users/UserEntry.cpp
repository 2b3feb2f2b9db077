#include "users/UserEntry.h"

#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

namespace {

const QString Leer = QStringLiteral("leer");

EntryOutcome refusal(EntryOutcome::Mode mode, const QString& message, bool exclamation)
{
    EntryOutcome outcome;
    outcome.mode = mode;
    outcome.message = message;
    outcome.exclamation = exclamation;
    return outcome;
}

} // namespace

EntryOutcome ConfirmUserEntry(UserDirectory& users, const QString& keySentence, const UserEntry& entry)
{
    using Mode = EntryOutcome::Mode;
    // A slot that holds no user has neither password nor address, also when it was never written.
    const bool newUser = users.isFree(entry.slot);
    const QString storedPassword = newUser ? Leer : users.GetUserField(UserPassword, entry.slot);
    const QString storedEMail = newUser ? Leer : users.GetUserField(UserEMail, entry.slot);
    const bool passwordEntered = entry.passwordTyped && entry.repeatTyped;
    EntryOutcome outcome;

    QString newPassword; // scrambled
    if (passwordEntered) {
        if (entry.password != entry.repeat)
            return refusal(Mode::Unchanged, QStringLiteral("The passwords you typed in don't match!"), true);
        const auto scrambled = ScramblePassword(entry.password, keySentence);
        if (!scrambled)
            return refusal(Mode::Unchanged, PasswordTooLongText(keySentence), true);
        newPassword = *scrambled;
        outcome.mode = Mode::Normal;
    } else if (storedPassword == Leer) {
        return refusal(Mode::UserEdit, QStringLiteral("Please fill in the password fields."), false);
    } else {
        // Unscrambling and scrambling again gives every readable stored text back unchanged; keeping the text
        // also keeps a damaged one instead of turning it into an empty password.
        newPassword = storedPassword;
    }

    QString newEMail = storedEMail;
    if (entry.eMailTyped) {
        if (!entry.eMail.contains(u'@')) {
            EntryOutcome refused =
                refusal(Mode::UserEdit, QStringLiteral("Type in a correct eMail address, please."), false);
            refused.focusEMail = true;
            return refused;
        }
        newEMail = entry.eMail;
        outcome.mode = Mode::Normal;
    } else if (storedEMail == Leer) {
        outcome.message = QStringLiteral("Please fill in the eMail field.");
        outcome.mode = Mode::UserEdit;
    }

    if (storedEMail != Leer && !entry.eMailTyped && !passwordEntered) {
        outcome.mode = Mode::Normal;
        return outcome;
    }
    users.SaveUser(entry.name, newPassword, newEMail, entry.slot);
    outcome.saved = true;
    return outcome;
}

bool IsUsableUserName(const QString& name)
{
    return !name.isEmpty() && name != Leer;
}
