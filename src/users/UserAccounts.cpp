/*
 * Applies the user rules on top of UserDirectory's slot storage. The check functions validate
 * entries without writing anything. addUser, changeUser and deleteUser first run the checks that
 * need no slot data, then do the rest inside locked, which holds the settings store's edit lock
 * while the slots are read again and written. Passwords are scrambled before the lock is taken, so
 * the locked part only reads and writes slots. Each method reports through an Outcome whose
 * default value means Done.
 */
#include "users/UserAccounts.h"

#include "config/SettingsStore.h"
#include "users/InputRules.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

#include <QLockFile>

namespace {

const QString Leer = QStringLiteral("leer");

// Another program holds the lock only for a few reads and writes.
constexpr int LockTimeoutMs = 3000;

} // namespace

UserAccounts::UserAccounts(SettingsStore& store, UserDirectory& users, const IniFile& ini)
    : m_store(store), m_users(users), m_ini(ini)
{
}

QList<UserAccount> UserAccounts::list() const
{
    QList<UserAccount> accounts;
    // Free slots are skipped but do not end the scan, unlike UserDirectory::LoadUserList, which
    // stops at the first free slot.
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        if (m_users.isFree(slot))
            continue;
        const QString eMail = m_users.GetUserField(UserEMail, slot);
        // The stored marker for a missing address is shown as the empty text.
        accounts.append({slot, m_users.GetUserField(UserName, slot), eMail == Leer ? QString() : eMail});
    }
    return accounts;
}

QString UserAccounts::keySentence() const
{
    return KeySentence(m_ini);
}

namespace {

UserAccounts::Outcome refusedBy(const QString& rule)
{
    // An empty rule means nothing was broken, and the default Outcome is Done with slot 0.
    if (rule.isEmpty())
        return {};
    return {UserAccounts::Result::BrokenRule, 0, 0, rule};
}

} // namespace

UserAccounts::Outcome UserAccounts::checkName(const QString& name)
{
    // Both would read as a free slot.
    if (name.isEmpty() || name == Leer)
        return {Result::ReservedName};
    return refusedBy(InputRules::brokenNameRule(name));
}

UserAccounts::Outcome UserAccounts::checkAddress(const QString& address)
{
    return refusedBy(InputRules::brokenAddressRule(address));
}

UserAccounts::Outcome UserAccounts::checkPassword(const QString& password) const
{
    const Outcome broken = refusedBy(InputRules::brokenPasswordRule(password));
    // The length is tested only when the input rules pass; a password scrambles only if it is no
    // longer than the key sentence.
    if (broken.result == Result::Done && !ScramblePassword(password, keySentence()))
        return {Result::PasswordTooLong};
    return broken;
}

UserAccounts::Outcome UserAccounts::checkNewName(const QString& name) const
{
    const Outcome broken = checkName(name);
    if (broken.result != Result::Done)
        return broken;
    // Occupied slots after a free one are checked as well, the same slots that list returns.
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        // Compared as the login compares names.
        if (!m_users.isFree(slot) && m_users.GetUserField(UserName, slot).toLower() == name.toLower())
            return {Result::NameTaken};
    }
    return {};
}

bool UserAccounts::isFull() const
{
    return m_users.FirstFreeSlot() == 0;
}

int UserAccounts::findUser(const QString& name, int slotHint) const
{
    // The hint is taken only on an exact, case-sensitive match; otherwise every occupied slot is
    // searched.
    if (slotHint >= 1 && slotHint <= MAX_USERS && !m_users.isFree(slotHint) &&
        m_users.GetUserField(UserName, slotHint) == name)
        return slotHint;
    QList<int> exact;
    QList<int> otherCase;
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        if (m_users.isFree(slot))
            continue;
        const QString stored = m_users.GetUserField(UserName, slot);
        if (stored == name)
            exact.append(slot);
        else if (stored.toLower() == name.toLower())
            otherCase.append(slot);
    }
    // A store written before names had to be unique may hold a name twice: then neither is taken for the other.
    if (exact.size() == 1)
        return exact.first();
    // Example: with "Anna" in slot 2 and "anna" in slot 5, "Anna" finds slot 2 exactly, while
    // "ANNA" matches both only in another case and gives 0.
    if (exact.isEmpty() && otherCase.size() == 1)
        return otherCase.first();
    return 0;
}

UserAccounts::Outcome UserAccounts::addUser(const QString& name, const QString& password,
                                            const std::optional<QString>& eMail)
{
    // The checks that need no slot data run in the order name, address, password, and the first
    // failure is returned. An address is checked only when one is given.
    for (const Outcome& check : {checkName(name), eMail ? checkAddress(*eMail) : Outcome{}, checkPassword(password)}) {
        if (check.result != Result::Done)
            return check;
    }
    // checkPassword has passed, so this scramble has a value.
    const auto scrambled = ScramblePassword(password, keySentence());
    return locked([&]() -> Outcome {
        // Checked again under the lock because the slots may have changed since the checks above
        // ran.
        const Outcome check = checkNewName(name);
        if (check.result != Result::Done)
            return check;
        const int slot = m_users.FirstFreeSlot();
        if (slot == 0)
            return {Result::DirectoryFull};
        // As the user window's load does: a directory never initialised gets its sixteen free slots first.
        m_users.OpenUserList();
        m_users.SaveUser(name, *scrambled, eMail.value_or(Leer), slot);
        return {Result::Done, slot};
    });
}

UserAccounts::Outcome UserAccounts::changeUser(const QString& name, int slotHint,
                                               const std::optional<QString>& password,
                                               const std::optional<QString>& eMail)
{
    for (const Outcome& check :
         {eMail ? checkAddress(*eMail) : Outcome{}, password ? checkPassword(*password) : Outcome{}}) {
        if (check.result != Result::Done)
            return check;
    }
    std::optional<QString> scrambled;
    // Only a given password is scrambled; its check above guarantees a value.
    if (password)
        scrambled = ScramblePassword(*password, keySentence());
    return locked([&]() -> Outcome {
        const int slot = findUser(name, slotHint);
        if (slot == 0)
            return {Result::UnknownUser};
        // The stored name stays as it is, whatever letter case the caller used.
        m_users.SaveUser(m_users.GetUserField(UserName, slot),
                         scrambled.value_or(m_users.GetUserField(UserPassword, slot)),
                         eMail.value_or(m_users.GetUserField(UserEMail, slot)), slot);
        return {Result::Done, slot};
    });
}

UserAccounts::Outcome UserAccounts::setPassword(const QString& name, const QString& password)
{
    return changeUser(name, 0, password, std::nullopt);
}

UserAccounts::Outcome UserAccounts::setEMail(const QString& name, const QString& address)
{
    return changeUser(name, 0, std::nullopt, address);
}

UserAccounts::Outcome UserAccounts::deleteUser(const QString& name, int slotHint)
{
    return locked([&]() -> Outcome {
        const int slot = findUser(name, slotHint);
        if (slot == 0)
            return {Result::UnknownUser};
        // DeleteUser moves the following users down, so freed can be larger than slot. Deleting
        // slot 2 of four occupied slots gives slot 2 and freed 4.
        return {Result::Done, slot, m_users.DeleteUser(slot)};
    });
}

UserAccounts::Outcome UserAccounts::locked(const std::function<Outcome()>& change)
{
    // When locking fails, a lock held elsewhere (LockFailedError) is reported as StoreBusy and any
    // other lock error as StoreUnavailable.
    const std::unique_ptr<QLockFile> lock = m_store.lockForEdit(LockTimeoutMs);
    if (!lock->isLocked())
        return {lock->error() == QLockFile::LockFailedError ? Result::StoreBusy : Result::StoreUnavailable};
    // Readability is tested only once the lock is held; the change runs only when both tests pass.
    if (!m_store.isReadable())
        return {Result::StoreUnavailable};
    return change();
}
