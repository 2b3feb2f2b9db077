/*
 * Turns room-admin's arguments into an AdminCommand, or into the text of a usage error; only the
 * form is checked here. QCommandLineParser collects the options. The first two positional words
 * are then looked up in the synopses table, which gives the kind and the usage line; argumentsOf
 * gives how many further words that kind takes. The help option returns the default Help command
 * before anything else is checked. AdminHelpText joins this tool's text with the mail commands'
 * text.
 */
#include "AdminCommandLine.h"

#include "MailCommands.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Covers the user and admin commands; the mail commands' text is appended by AdminHelpText.
const char* const HelpText = R"(Usage: room-admin [--program-folder DIR] COMMAND

Manages the users and the administrator of the room-control server without its windows, in the
same settings store and by the same rules as the server's user window. A running server sees a
change at the next login.

Commands:
  user add NAME [--email ADDRESS]   add a user; asks for the password
  user list                         slot, name and address of every user, one per line,
                                    separated by tabs (never a password)
  user delete NAME                  delete a user; the later users move down one slot
  user passwd NAME                  change a user's password; asks for it
  user email NAME ADDRESS           change a user's e-mail address
  admin set NAME                    register the administrator of the user window; asks for
                                    the password

Rules: at most 16 users. A name is neither empty nor "leer", differs from every other user's
name in more than letter case, has at most 64 characters, no comma (the login's separator), no
control characters, and only characters of Windows-1252, the code page of the wire and the
files (the Western European letters, digits and signs, "€" included). A password has at most as
many characters as the key sentence (38 unless Config.ini sets another), no comma, no control
characters, and only characters of Windows-1252. An address has exactly one "@", at most 254
characters, and no blanks, control characters, "<" or ">". NAME may be given in any letter case.

The password is typed twice without echo when standard input is a terminal; otherwise it is
the first line of standard input. It is never taken from the command line or the environment:
  printf '%s\n' "$PASSWORD" | room-admin user add Anna --email anna@example.org

Options:
  --program-folder DIR   the server's program folder, whose Config.ini may set the password
                         key (KeySentence). Default: the folder of room-admin when roomserver
                         is installed beside it; otherwise the built-in key.
  -h, --help             this text

The settings store: QSettings of "RoomControl", "Server" (on Linux
$XDG_CONFIG_HOME/RoomControl/Server.conf, by default ~/.config/RoomControl/Server.conf). A store
that cannot be read is never written.

Exit status: 0 done; 1 refused (unknown user, name taken, directory full, bad address, password
too long or not repeated alike, reserved name, store unreadable or busy); 2 wrong usage;
128 + N ended by signal N.
)";

// words holds the two command words, and usage is the line shown when the argument count is wrong.
struct Synopsis
{
    QStringList words;
    AdminCommand::Kind kind;
    QString usage;
};

// Built once on first use. Its order sets the order of the suggestions: "user" alone gives "add,
// list, delete, passwd, email".
const QList<Synopsis>& synopses()
{
    using Kind = AdminCommand::Kind;
    static const QList<Synopsis> all = {
        {{"user", "add"}, Kind::UserAdd, "room-admin user add NAME [--email ADDRESS]"},
        {{"user", "list"}, Kind::UserList, "room-admin user list"},
        {{"user", "delete"}, Kind::UserDelete, "room-admin user delete NAME"},
        {{"user", "passwd"}, Kind::UserPasswd, "room-admin user passwd NAME"},
        {{"user", "email"}, Kind::UserEmail, "room-admin user email NAME ADDRESS"},
        {{"admin", "set"}, Kind::AdminSet, "room-admin admin set NAME"},
        {{"mail", "password"}, Kind::MailPassword, "room-admin mail password"},
        {{"mail", "test"}, Kind::MailTest, "room-admin mail test ADDRESS"},
    };
    return all;
}

// The number of arguments after the two command words.
int argumentsOf(AdminCommand::Kind kind)
{
    // MailTest falls to the default of 1, its ADDRESS; UserEmail takes NAME and ADDRESS.
    switch (kind) {
    case AdminCommand::Kind::UserList:
    case AdminCommand::Kind::MailPassword:
        return 0;
    case AdminCommand::Kind::UserEmail:
        return 2;
    default:
        return 1;
    }
}

} // namespace

std::variant<AdminCommand, QString> ParseAdminCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption email(QStringLiteral("email"), QString(), QStringLiteral("ADDRESS"));
    const QCommandLineOption programFolder(QStringLiteral("program-folder"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, email, programFolder});
    // parse, unlike process, does not exit on an unknown option; its error comes back as the text.
    if (!parser.parse(arguments))
        return parser.errorText();

    AdminCommand command;
    // Help takes precedence over any other content, so "room-admin frob --help" still gives
    // Kind::Help.
    if (parser.isSet(help))
        return command;
    // The parser keeps every repeat of an option, so a repeated --email or --program-folder is
    // refused rather than one value being picked silently.
    for (const QCommandLineOption& option : {email, programFolder}) {
        if (parser.values(option).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(option.names().first());
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return QStringLiteral("no command given");
    // With a single word, mid(0, 2) has one element and matches no two-word synopsis, so that case
    // goes to the suggestion branch.
    const auto synopsis = std::find_if(synopses().begin(), synopses().end(), [&](const Synopsis& candidate) {
        return positional.mid(0, 2) == candidate.words;
    });
    if (synopsis == synopses().end()) {
        QStringList next;
        for (const Synopsis& candidate : synopses()) {
            if (candidate.words.first() == positional.first())
                next.append(candidate.words.last());
        }
        // For example, "user" gives "\"user\" needs one of: add, list, delete, passwd, email";
        // "user frob" and "frob" each give "unknown command".
        if (positional.size() == 1 && !next.isEmpty())
            return QStringLiteral("\"%1\" needs one of: %2").arg(positional.first(), next.join(QStringLiteral(", ")));
        return QStringLiteral("unknown command \"%1\"").arg(positional.mid(0, 2).join(u' '));
    }
    command.kind = synopsis->kind;
    // For example, "user email Anna" has 3 words where 2 + 2 = 4 are needed, so the answer is the
    // usage line.
    if (positional.size() != 2 + argumentsOf(command.kind))
        return QStringLiteral("usage: %1").arg(synopsis->usage);
    if (parser.isSet(email) && command.kind != AdminCommand::Kind::UserAdd)
        return QStringLiteral("--email belongs to \"user add\"; use: room-admin user email NAME ADDRESS");

    // For MailTest, the third word becomes both name and address.
    if (positional.size() > 2)
        command.name = positional.at(2);
    if (command.kind == AdminCommand::Kind::UserEmail)
        command.address = positional.at(3);
    else if (command.kind == AdminCommand::Kind::MailTest)
        command.address = positional.at(2);
    else if (parser.isSet(email))
        command.address = parser.value(email);
    if (parser.isSet(programFolder)) {
        command.programFolder = parser.value(programFolder);
        // A missing path fails isDir too, and gets the same message.
        if (!QFileInfo(command.programFolder).isDir())
            return QStringLiteral("the program folder %1 is not a folder").arg(command.programFolder);
    }
    return command;
}

QString AdminHelpText()
{
    return QString::fromUtf8(HelpText) + MailHelpText();
}
