// A terminal client of the room-control server, for operators and for scripts.

#include "RoomClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Kept apart from RoomClient's exit codes 0, 1 and 128 + N.
constexpr int UsageError = 2;

const char* const Description = R"(A terminal client of the room-control server.

Interactive (the default): asks for the user name and the password (not echoed), logs in, shows the
six ports with their states, the unit, the server's time and the temperature, and prints every other
message of the server. Commands, one per line on standard input:
  1 on .. 4 off    switch port 1 to 4       5 left, 5 right   motor 1 (port 5)
  reset            reset the unit           6 left, 6 right   motor 2 (port 6)
  quit             log off and end          help              the command list
On a terminal the state is a block redrawn in place; otherwise each change is one line.

Script (--user NAME): reads the password from the first line of standard input, runs the commands
given after "--" in order, logs off and ends. Prints what the server sends (status only when it
changes).
  printf '%s\n' "$PASSWORD" | room-client --user Anna -- "1 on" "5 left"

Login data (--send-login-data ADDRESS): asks the server to mail the login data of the user with
that e-mail address and prints the server's answers.

Exit status: 0 success; 1 the connection failed, the login was refused, the server ended the
session, an answer did not come in time or the mail was not reported sent; 2 wrong usage;
128 + N ended by signal N.)";

// Prints to standard error and returns the usage exit code, so main can return the call directly.
int usageError(const QString& message)
{
    std::fprintf(stderr, "room-client: %s (see --help)\n", qPrintable(message));
    return UsageError;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("room-client"));

    // Whatever follows "--" is a command, even if it looks like an option.
    QStringList arguments = app.arguments();
    QStringList commandTexts;
    // Splits the arguments before parsing, so the parser never sees command texts; in "host -u
    // Anna -- 1 on --help", "--help" becomes a command text and later fails as an unknown command.
    if (const qsizetype dashes = arguments.indexOf(QStringLiteral("--")); dashes >= 0) {
        commandTexts = arguments.mid(dashes + 1);
        // Keeps only the arguments before "--", dropping "--" itself.
        arguments.resize(dashes);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("The server (default localhost)."),
                                 QStringLiteral("[host]"));
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("Its client port (default 35400)."),
                                 QStringLiteral("[port]"));
    parser.addPositionalArgument(QStringLiteral("commands"), QStringLiteral("Script mode: the commands to run."),
                                 QStringLiteral("[-- command...]"));
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
                                  QStringLiteral("Script mode: log in as NAME, password from standard input."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption waitState(
        {QStringLiteral("w"), QStringLiteral("wait-state")},
        QStringLiteral("Script mode: after each switch or motor command, wait until the server reports the new "
                       "state (a motor on its way counts)."));
    const QCommandLineOption sendLoginData(QStringLiteral("send-login-data"),
                                           QStringLiteral("Ask for the login-data mail of the user with ADDRESS."),
                                           QStringLiteral("ADDRESS"));
    const QCommandLineOption timeout({QStringLiteral("t"), QStringLiteral("timeout")},
                                     QStringLiteral("Longest wait for an expected answer: the connection, the "
                                                    "login, the mail, a state, the log-off (default 60)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("60"));
    parser.addOptions({user, waitState, sendLoginData, timeout});
    // QCommandLineParser::process() ends the program itself on --help or an unknown option.
    parser.process(arguments);

    ClientOptions options;
    const QStringList positional = parser.positionalArguments();
    // More than two positional arguments usually means commands were given without "--".
    if (positional.size() > 2)
        return usageError(QStringLiteral("at most a host and a port; commands follow \"--\""));
    if (!positional.isEmpty())
        options.host = positional.at(0);
    if (positional.size() == 2) {
        bool ok = false;
        // Port 0 and anything above 65535 are refused, as is text that is not an unsigned number.
        const uint port = positional.at(1).toUInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return usageError(QStringLiteral("the port must be 1 to 65535"));
        options.port = quint16(port);
    }
    bool ok = false;
    // Fractions are allowed: the default "60" gives 60000 ms and "0.5" gives 500 ms; the upper
    // limit of 86400 s is 86,400,000 ms, which fits in an int.
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 86400)
        return usageError(QStringLiteral("--timeout must be more than 0 and at most 86400 seconds"));
    options.timeoutMs = qRound(seconds * 1000);

    // --send-login-data wins over --user; with neither option the mode stays interactive.
    if (parser.isSet(sendLoginData)) {
        if (parser.isSet(user) || parser.isSet(waitState) || !commandTexts.isEmpty())
            return usageError(QStringLiteral("--send-login-data takes no user and no commands"));
        options.mode = ClientOptions::Mode::LoginData;
        options.address = parser.value(sendLoginData);
        // An address the code page cannot carry is refused here as a usage error, before any
        // connection is made.
        if (!RoomClientSession::fitsWire(options.address))
            return usageError(QStringLiteral("the address has characters that Windows-1252 cannot carry"));
    } else if (parser.isSet(user)) {
        options.mode = ClientOptions::Mode::Script;
        options.user = parser.value(user);
        options.waitState = parser.isSet(waitState);
        // Every command is parsed before connecting, so a bad one ends the program with status 2
        // and nothing is sent.
        for (const QString& text : std::as_const(commandTexts)) {
            QString error;
            const std::optional<RoomCommand> command = RoomCommand::parse(text, &error);
            if (!command)
                return usageError(error);
            // Quit may come only last: "1 on" "quit" is accepted, "quit" "1 on" is refused.
            if (!options.commands.isEmpty() && options.commands.last().kind == RoomCommand::Kind::Quit)
                return usageError(QStringLiteral("nothing may follow quit"));
            options.commands.append(*command);
        }
    } else if (parser.isSet(waitState) || !commandTexts.isEmpty()) {
        return usageError(QStringLiteral("commands and --wait-state need --user"));
    }

    RoomClient client(options);
    // The queued connection posts the exit to the event loop, so a finished() emitted while
    // start() is still running takes effect once exec() runs.
    QObject::connect(&client, &RoomClient::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    client.start();
    // The code passed to QCoreApplication::exit() becomes exec()'s return value and so the process
    // exit status.
    return app.exec();
}
