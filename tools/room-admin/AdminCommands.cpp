/*
 * Runs one parsed room-admin command against the server's settings store and reports the result.
 * RunAdminCommand builds a Commands object whose store, ini file, user directory and accounts are
 * set up together, and run dispatches on the command kind. User commands check what they can, ask
 * for a password through AskPassword when one is needed, and hand the UserAccounts outcome to
 * finish or refuse. Those turn it into one line on standard output or standard error, plus the
 * exit status. Mail commands go to RunMailCommand with the same store and ini file.
 */
#include "AdminCommands.h"

#include "AdminCommandLine.h"
#include "MailCommands.h"
#include "PasswordInput.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/AdminAccount.h"
#include "users/UserAccounts.h"
#include "users/UserDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <variant>

namespace {

// Exit statuses of this file: 0 when the command was carried out, 1 when it was refused.
constexpr int Done = 0;
constexpr int Refused = 1;

using Result = UserAccounts::Result;

// Returns Refused so that callers can return its result directly as the exit status.
int refuse(const QString& message)
{
    std::fprintf(stderr, "room-admin: %s\n", qPrintable(message));
    return Refused;
}

void report(const QString& message)
{
    std::printf("%s\n", qPrintable(message));
}

// Config.ini of the server's program folder: the one given, else that of an installed roomserver beside
// room-admin. Without one, a file that holds nothing: the built-in key is used.
QString configFile(const AdminCommand& command)
{
    QString folder = command.programFolder;
    if (folder.isEmpty()) {
        // Looks for an executable roomserver next to room-admin itself. applicationDirPath needs
        // the QCoreApplication that main creates first.
        const QFileInfo server(QCoreApplication::applicationDirPath() + QStringLiteral("/roomserver"));
        if (server.isFile() && server.isExecutable())
            folder = server.absolutePath();
    }
    return folder.isEmpty() ? QStringLiteral("/dev/null") : folder + QStringLiteral("/Config.ini");
}

// Turns a failed outcome into its refusal text; Done gives an empty string. PasswordTooLong takes
// its limit from the length of the accounts' key sentence, so the limit follows that sentence.
// BrokenRule passes on the rule text that UserAccounts supplied, unchanged.
QString textOf(const UserAccounts::Outcome& outcome, const QString& name, const UserAccounts& accounts)
{
    switch (outcome.result) {
    case Result::Done:
        break;
    case Result::UnknownUser:
        return QStringLiteral("there is no user named %1").arg(name);
    case Result::NameTaken:
        return QStringLiteral("there is already a user named %1 (letter case does not count)").arg(name);
    case Result::ReservedName:
        return QStringLiteral("a user's name must not be empty or \"leer\"");
    case Result::DirectoryFull:
        return QStringLiteral("no more new users: all %1 slots are taken").arg(MAX_USERS);
    case Result::BrokenRule:
        return outcome.rule;
    case Result::PasswordTooLong:
        return QStringLiteral("the password must not be longer than %1 characters").arg(accounts.keySentence().size());
    case Result::StoreUnavailable:
        return QStringLiteral("the settings store %1 cannot be read or written; it is left as it is")
            .arg(SettingsStore::filePath());
    case Result::StoreBusy:
        return QStringLiteral("the settings store %1 is being changed by another program; nothing was changed")
            .arg(SettingsStore::filePath());
    }
    return {};
}

class Commands
{
public:
    // Members are built in declaration order, so m_store and m_ini exist before m_users and
    // m_accounts receive references to them; reordering the fields would hand them unbuilt
    // objects. m_command is a reference, so the AdminCommand must outlive this object, as it does
    // in RunAdminCommand.
    explicit Commands(const AdminCommand& command)
        : m_command(command), m_ini(configFile(command)), m_users(m_store, m_ini), m_accounts(m_store, m_users, m_ini)
    {
    }

    int run()
    {
        using Kind = AdminCommand::Kind;
        // Checked before dispatch, so a store that cannot be read refuses every command kind with
        // status 1.
        if (!m_store.isReadable())
            return refuse(textOf({Result::StoreUnavailable}, {}, m_accounts));
        switch (m_command.kind) {
        case Kind::UserList:
            return list();
        case Kind::UserAdd:
            return add();
        case Kind::UserDelete:
            return remove();
        case Kind::UserPasswd:
            return passwd();
        case Kind::UserEmail:
            // The address is dereferenced unchecked, so this relies on the parsed UserEmail
            // command carrying one.
            return finish(m_accounts.setEMail(m_command.name, *m_command.address), QStringLiteral("has a new address"));
        case Kind::AdminSet:
            return setAdmin();
        case Kind::MailPassword:
        case Kind::MailTest:
            return RunMailCommand(m_command, m_store, m_ini);
        case Kind::Help:
            // Help does nothing here and ends with Done.
            break;
        }
        return Done;
    }

private:
    int list()
    {
        // Prints one tab-separated line per account, with slot, name and address, in the order
        // list() returns them.
        for (const UserAccount& user : m_accounts.list())
            report(QStringLiteral("%1\t%2\t%3").arg(user.slot).arg(user.name, user.eMail));
        return Done;
    }

    int add()
    {
        const QString& name = m_command.name;
        // Everything that can be told before the password is typed.
        UserAccounts::Outcome check = m_accounts.checkNewName(name);
        // Each check runs only while the previous ones passed, so the refusal names the first
        // problem found: the name, then the address, then a full directory.
        if (check.result == Result::Done && m_command.address)
            check = UserAccounts::checkAddress(*m_command.address);
        if (check.result == Result::Done && m_accounts.isFull())
            check = {Result::DirectoryFull};
        if (check.result != Result::Done)
            return refuse(textOf(check, name, m_accounts));
        const std::variant<QString, int> password = AskPassword(PasswordRules(m_accounts));
        // An int in the variant is already the exit status: 1 for missing or differing entries, or
        // 128 plus a signal. It is returned unchanged.
        if (const int* status = std::get_if<int>(&password))
            return *status;
        // addUser can still refuse, for example when the password breaks a rule; finish reports
        // either outcome.
        return finish(m_accounts.addUser(name, std::get<QString>(password), m_command.address),
                      QStringLiteral("added"));
    }

    int remove()
    {
        // The stored name is read before the deletion while its slot still holds it, so the report
        // shows the name as stored rather than as typed.
        const QString stored = m_users.GetUserField(UserName, m_accounts.findUser(m_command.name));
        const UserAccounts::Outcome outcome = m_accounts.deleteUser(m_command.name);
        if (outcome.result != Result::Done)
            return refuse(textOf(outcome, m_command.name, m_accounts));
        report(QStringLiteral("user %1 deleted (slot %2)").arg(stored).arg(outcome.slot));
        return Done;
    }

    int passwd()
    {
        // Slot 0 means there is no such user. The check runs before the password prompt so that
        // nobody types a password for nothing.
        if (m_accounts.findUser(m_command.name) == 0)
            return refuse(textOf({Result::UnknownUser}, m_command.name, m_accounts));
        const std::variant<QString, int> password = AskPassword(PasswordRules(m_accounts));
        if (const int* status = std::get_if<int>(&password))
            return *status;
        return finish(m_accounts.setPassword(m_command.name, std::get<QString>(password)),
                      QStringLiteral("has a new password"));
    }

    int setAdmin()
    {
        if (m_command.name.isEmpty())
            return refuse(QStringLiteral("the administrator's name must not be empty"));
        const std::variant<QString, int> password = AskPassword(PasswordRules(m_accounts));
        if (const int* status = std::get_if<int>(&password))
            return *status;
        AdminAccount admin(m_store, m_ini);
        const QString& typed = std::get<QString>(password);
        // The single typed entry is passed as both password and repetition. At a terminal,
        // AskPassword has already compared the two entries.
        switch (admin.Register(m_command.name, typed, typed)) {
        case AdminAccount::Registration::Stored:
            report(QStringLiteral("administrator %1 registered").arg(m_command.name.toLower()));
            return Done;
        case AdminAccount::Registration::BrokenRule:
            return refuse(AdminAccount::brokenRule(m_command.name, typed));
        case AdminAccount::Registration::PasswordTooLong:
            return refuse(textOf({Result::PasswordTooLong}, {}, m_accounts));
        case AdminAccount::Registration::Cancelled:
        case AdminAccount::Registration::RepeatEntries:
            // Cancelled and RepeatEntries fall through to the empty-name refusal below.
            break;
        }
        return refuse(QStringLiteral("the administrator's name must not be empty"));
    }

    // The shared end of the user commands. The reported name is the one stored in the outcome's
    // slot, for example "user Anna added (slot 3)".
    int finish(const UserAccounts::Outcome& outcome, const QString& what)
    {
        if (outcome.result != Result::Done)
            return refuse(textOf(outcome, m_command.name, m_accounts));
        report(QStringLiteral("user %1 %2 (slot %3)")
                   .arg(m_users.GetUserField(UserName, outcome.slot), what)
                   .arg(outcome.slot));
        return Done;
    }

    const AdminCommand& m_command;
    SettingsStore m_store;
    IniFile m_ini;
    UserDirectory m_users;
    UserAccounts m_accounts;
};

} // namespace

// The limit is the length of the key sentence, the same figure that the PasswordTooLong refusal
// gives.
QString PasswordRules(const UserAccounts& accounts)
{
    return QStringLiteral("A password has at most %1 characters: no comma, no control characters, only characters "
                          "of Windows-1252 (Western European letters, digits and signs).")
        .arg(accounts.keySentence().size());
}

// Read yields the password. NoInput and Differs print their refusal and yield 1. Interrupted
// yields 128 plus the signal number, so signal 2 gives 130.
std::variant<QString, int> AskPassword(const QString& rules)
{
    const PasswordInput::Result input = PasswordInput::read(rules);
    switch (input.status) {
    case PasswordInput::Status::Read:
        return input.password;
    case PasswordInput::Status::NoInput:
        return refuse(QStringLiteral("no password on standard input"));
    case PasswordInput::Status::Differs:
        return refuse(QStringLiteral("the two passwords differ"));
    case PasswordInput::Status::Interrupted:
        break;
    }
    return 128 + input.signal;
}

int RunAdminCommand(const AdminCommand& command)
{
    // The Commands object lives only for this call, and the result of run becomes the process exit
    // status.
    return Commands(command).run();
}
