/*
 * Carries out the two mail commands. storePassword asks for the mail account's password the way a
 * user's password is asked for and saves it through SaveMailPassword. sendTestMail builds the
 * server's mail machinery outside the server: an action log, a client session over an unconnected
 * transport, an address probe and a silent view. It then sends one mail through a Mailer and
 * prints each step as MailProgress signals it. Both return the exit status: 0, 1, or the status
 * that AskPassword gave.
 */
#include "MailCommands.h"

#include "AdminCommandLine.h"
#include "AdminCommands.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "log/ActionLog.h"
#include "mail/MailProgress.h"
#include "mail/MailSettings.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "platform/Clock.h"
#include "platform/NetworkProbe.h"
#include "session/ClientSession.h"
#include "transport/TcpClientTransport.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"
#include "view/SilentView.h"

#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int Done = 0;
constexpr int Refused = 1;

const char* const HelpText = R"(
Mail commands (the server's [SendMail] settings of Config.ini; see the README's Mail section):
  mail password                     store the password of the mail account (User); asks for it
                                    as for a user's password, at most 256 characters
  mail test ADDRESS                 send one test mail to ADDRESS with the current settings,
                                    print each step and the relay's last answer; exit status 0
                                    when the relay took the mail, 1 otherwise
)";

int refuse(const QString& message)
{
    std::fprintf(stderr, "room-admin: %s\n", qPrintable(message));
    return Refused;
}

// Flushed after every line so that steps appear as they happen, even when output goes to a pipe.
void print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int storePassword(SettingsStore& store, const IniFile& ini)
{
    const std::variant<QString, int> password =
        AskPassword(QStringLiteral("The mail account's password has at most %1 characters.").arg(MaxSecretLength));
    if (const int* status = std::get_if<int>(&password))
        return *status;
    const QString& typed = std::get<QString>(password);
    // Checked after input, because AskPassword only states the limit; a longer entry is refused
    // and nothing is stored.
    if (typed.size() > MaxSecretLength)
        return refuse(QStringLiteral("the mail password must not be longer than %1 characters").arg(MaxSecretLength));
    if (!SaveMailPassword(store, ini, typed))
        return refuse(QStringLiteral("the settings store %1 cannot be written").arg(SettingsStore::filePath()));
    print(QStringLiteral("mail password stored"));
    return Done;
}

int sendTestMail(const QString& address, SettingsStore& store, const IniFile& ini)
{
    // When no program folder was found, configFile gives /dev/null, which is not a file, so there
    // are no [SendMail] settings to test.
    if (!QFileInfo(ini.path()).isFile())
        return refuse(QStringLiteral("mail test needs the server's Config.ini: give --program-folder DIR"));
    const QString folder = QFileInfo(ini.path()).absolutePath();
    IniFile config(ini.path());
    const Clock clock;
    ActionLog log(folder, clock);
    // The Mailer needs a client session; this one sits on a transport that this code never
    // connects.
    TcpClientTransport noClient;
    ClientSession session(noClient);
    const NetworkProbe probe;
    SilentView view;
    const OwnAddress ownAddress(probe, view);
    const UserDirectory users(store, config);
    Mailer mailer(config, store, log, session, users, ownAddress, view, clock);

    MailProgress window;
    QObject::connect(&window, &MailProgress::stepChanged, [](const QString& step) { print(step + " ..."); });
    QObject::connect(&window, &MailProgress::rowAdded, [](const MailRow& row) { print("  " + row.text); });
    print(QStringLiteral("Server %1, Security %2")
              .arg(config.ReadINI(QStringLiteral("Server"), QStringLiteral("SendMail")),
                   config.ReadINI(QStringLiteral("Security"), QStringLiteral("SendMail"))));
    const Mailer::Outcome outcome = mailer.SendTestMail(address, window);
    // The relay's last reply is printed whether or not the mail went out, so that a failure can be
    // traced.
    print(QStringLiteral("Last answer of the relay: ") + (outcome.lastReply.isEmpty() ? "none" : outcome.lastReply));
    if (!outcome.sent)
        return refuse(QStringLiteral("test mail not sent: ") + outcome.failure);
    print(QStringLiteral("test mail to %1 sent").arg(address));
    return Done;
}

} // namespace

int RunMailCommand(const AdminCommand& command, SettingsStore& store, const IniFile& ini)
{
    if (command.kind == AdminCommand::Kind::MailPassword)
        return storePassword(store, ini);
    // Any kind other than MailPassword is treated as the test. A missing address becomes an empty
    // string handed to the Mailer.
    return sendTestMail(command.address.value_or(QString()), store, ini);
}

QString MailHelpText()
{
    return QString::fromUtf8(HelpText);
}
