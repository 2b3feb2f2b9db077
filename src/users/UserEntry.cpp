/*
 * Turns the user window's confirmation into a decision. ConfirmUserEntry checks the typed password
 * and address against what the directory stores, and saves through the accounts only when every
 * check passes. It returns an outcome that tells the window which mode to take and which box to
 * show. Each refusal is built by refusal and saves nothing, and UserWindowText puts the accounts'
 * own refusals into words.
 */
#include "users/UserEntry.h"

#include "users/InputRules.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

namespace {

// The text of a free slot or an unset field. A new user (slot 0) gets it for both fields, so the
// rules below treat that user like a stored one with nothing set.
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

EntryOutcome ConfirmUserEntry(UserDirectory& users, UserAccounts& accounts, const UserEntry& entry)
{
    using Mode = EntryOutcome::Mode;
    // Another program on the same store may have moved the user since the window listed it.
    const int slot = entry.slot == 0 ? 0 : accounts.findUser(entry.name, entry.slot);
    // A listed user (slot not 0) for whom findUser answers 0 is refused before any field is read.
    if (entry.slot != 0 && slot == 0)
        return refusal(Mode::Unchanged, UserWindowText({UserAccounts::Result::UnknownUser}, entry.name, accounts),
                       true);
    // A user not stored yet has neither password nor address.
    const QString storedPassword = slot == 0 ? Leer : users.GetUserField(UserPassword, slot);
    const QString storedEMail = slot == 0 ? Leer : users.GetUserField(UserEMail, slot);
    // A password counts as entered only when both boxes were typed in; one typed box alone counts
    // as none.
    const bool passwordEntered = entry.passwordTyped && entry.repeatTyped;
    EntryOutcome outcome;

    // Without a new password the stored text is kept as it is, also a damaged one rather than an empty password.
    std::optional<QString> newPassword;
    if (passwordEntered) {
        if (entry.password != entry.repeat)
            return refusal(Mode::Unchanged, QStringLiteral("The passwords you typed in don't match!"), true);
        const UserAccounts::Outcome check = accounts.checkPassword(entry.password);
        if (check.result != UserAccounts::Result::Done)
            return refusal(Mode::Unchanged, UserWindowText(check, entry.name, accounts), true);
        newPassword = entry.password;
        outcome.mode = Mode::Normal;
    } else if (storedPassword == Leer) {
        return refusal(Mode::UserEdit, QStringLiteral("Please fill in the password fields."), false);
    }

    std::optional<QString> newEMail;
    if (entry.eMailTyped) {
        const UserAccounts::Outcome check = UserAccounts::checkAddress(entry.eMail);
        if (check.result != UserAccounts::Result::Done) {
            // The boxes stay as typed: correcting the address is all it takes.
            // Without any "@" the window's own request says it all; otherwise it names the rule.
            const QString request = QStringLiteral("Type in a correct eMail address, please");
            // For example, "a@b" failing a rule gives the request, a colon, the rule and a full
            // stop, while "ab" gives only the request and a full stop.
            const QString text =
                entry.eMail.contains(u'@') ? request + QStringLiteral(": ") + check.rule + u'.' : request + u'.';
            EntryOutcome refused = refusal(Mode::Unchanged, text, false);
            refused.focusEMail = true;
            return refused;
        }
        newEMail = entry.eMail;
        outcome.mode = Mode::Normal;
    } else if (storedEMail == Leer) {
        outcome.message = QStringLiteral("Please fill in the eMail field.");
        outcome.mode = Mode::UserEdit;
    }

    // Nothing typed for a user who already has an address: the window goes back to Normal, and
    // nothing is saved.
    if (storedEMail != Leer && !entry.eMailTyped && !passwordEntered) {
        outcome.mode = Mode::Normal;
        return outcome;
    }
    // Trace of a new user with the password typed twice and no address: the mode becomes Normal,
    // then the reminder sets UserEdit, then addUser runs without an address, and the outcome is
    // saved with the reminder.
    const UserAccounts::Outcome saved = entry.slot == 0
                                            ? accounts.addUser(entry.name, *newPassword, newEMail)
                                            : accounts.changeUser(entry.name, entry.slot, newPassword, newEMail);
    if (saved.result != UserAccounts::Result::Done)
        return refusal(Mode::Unchanged, UserWindowText(saved, entry.name, accounts), true);
    outcome.saved = true;
    outcome.slot = saved.slot;
    return outcome;
}

QString UserWindowText(const UserAccounts::Outcome& outcome, const QString& name, const UserAccounts& accounts)
{
    using Result = UserAccounts::Result;
    switch (outcome.result) {
    case Result::Done:
        break;
    case Result::UnknownUser:
        return QStringLiteral("The user %1 is no longer there. Please open the window again.").arg(name);
    case Result::NameTaken:
        return QStringLiteral("There is already a User named %1.").arg(name);
    case Result::ReservedName:
        return QStringLiteral("A User's name must not be empty or \"leer\".");
    case Result::DirectoryFull:
        return QStringLiteral("No more new users.");
    case Result::BrokenRule:
        return InputRules::asSentence(outcome.rule);
    case Result::PasswordTooLong:
        return PasswordTooLongText(accounts.keySentence());
    case Result::StoreUnavailable:
        return QStringLiteral("The user store cannot be read or written; nothing was saved.");
    case Result::StoreBusy:
        return QStringLiteral("The user store is busy; nothing was saved. Please try again.");
    }
    return {};
}
