#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class IniFile;
class SettingsStore;
class UserDirectory;

// A user as shown to an administrator: never the password.
struct UserAccount
{
    int slot = 0;
    QString name;
    QString eMail; // empty when none was given
};

// The rules by which users are added, changed and deleted, for the user window and room-admin alike: a name is
// neither empty nor "leer" and no other user's name in any letter case (the login ignores case), name, password
// and address keep the input rules (InputRules), a password is no longer than the key sentence, sixteen users at
// most. Each change checks and
// writes under the store's edit lock and first makes sure that the slot still holds the user it is meant for,
// so that programs editing at once never write over each other's users. A store that cannot be read is never
// written.
class UserAccounts
{
public:
    enum class Result {
        Done,
        UnknownUser,
        NameTaken,
        ReservedName,
        DirectoryFull,
        BrokenRule, // of the input rules; Outcome::rule names it
        PasswordTooLong,
        StoreUnavailable, // cannot be read, or its folder cannot be written
        StoreBusy,        // another program kept the edit lock too long
    };
    struct Outcome
    {
        Result result = Result::Done;
        int slot = 0;             // where the user is now; for a deletion, where the user was
        int freed = 0;            // the slot a deletion freed; the users between slot and freed moved down one slot
        QString rule = QString(); // the input rule broken, in words
    };

    UserAccounts(SettingsStore& store, UserDirectory& users, const IniFile& ini);

    // Every occupied slot in order, also those after a free one: the login tries all of them.
    QList<UserAccount> list() const;
    QString keySentence() const;

    // BrokenRule or Done.
    static Outcome checkAddress(const QString& address);
    // BrokenRule, PasswordTooLong or Done.
    Outcome checkPassword(const QString& password) const;
    // ReservedName, BrokenRule, NameTaken or Done.
    Outcome checkNewName(const QString& name) const;
    bool isFull() const;
    // The slot of the user: slotHint when it holds exactly the name, else the one slot that does, else the one
    // slot holding the name in another letter case; 0 when there is none.
    int findUser(const QString& name, int slotHint = 0) const;

    // Without an address the user's address is "leer".
    Outcome addUser(const QString& name, const QString& password, const std::optional<QString>& eMail);
    // Changes what is given and keeps the rest; the user is looked for from slotHint on.
    Outcome changeUser(const QString& name, int slotHint, const std::optional<QString>& password,
                       const std::optional<QString>& eMail);
    Outcome setPassword(const QString& name, const QString& password);
    Outcome setEMail(const QString& name, const QString& address);
    Outcome deleteUser(const QString& name, int slotHint = 0);

private:
    static Outcome checkName(const QString& name);
    // Runs the change under the edit lock, on a readable store only.
    Outcome locked(const std::function<Outcome()>& change);

    SettingsStore& m_store;
    UserDirectory& m_users;
    const IniFile& m_ini;
};
