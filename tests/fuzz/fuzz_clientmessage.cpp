// Arrivals from the client, before and after login. No client is connected and the serial port is closed, so
// everything sent is dropped; what the interpreter decides shows in the shared state, the recording window
// and the protocol log. The first byte chooses the login state, the rest is the arrival as on the wire.
#include "FakeNetworkProbe.h"
#include "FuzzApplication.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "config/Windows1252.h"
#include "log/DateTexts.h"
#include "mail/MailSocket.h"
#include "mail/MailWindow.h"
#include "mail/SendMailModul.h"
#include "shell/RoomServer.h"
#include "users/KeyModul.h"

#include <QFile>
#include <QTcpServer>

#include <cstddef>
#include <cstdint>

namespace {

struct User
{
    QString name;
    QString password;
    QString eMail;
};

// Slot n holds Users[n - 1]: a comma in a password, an unreadable stored password, a free slot between
// occupied ones, an empty password and an address never given.
const User Users[] = {
    {QStringLiteral("Anna"), QStringLiteral("Secret"), QStringLiteral("anna@example.org")},
    {QStringLiteral("Bert"), QStringLiteral("Käse"), QStringLiteral("bert@example.org")},
    {QStringLiteral("Carl"), QStringLiteral("a,b"), QStringLiteral("carl@example.org")},
    {QStringLiteral("Dora"), QString(), QStringLiteral("leer")},
    {QStringLiteral("leer"), QStringLiteral("leer"), QStringLiteral("leer")},
    {QStringLiteral("Emil"), QString(), QString()},
};
const QString DoraStored = QStringLiteral("3A1");
const QString Key = DefaultKeySentence();

class Room
{
public:
    Room()
    {
        UserDirectory& users = server.users();
        users.ClearUserSlots();
        int slot = 0;
        for (const User& user : Users) {
            ++slot;
            const QString stored = user.name == QStringLiteral("Dora")   ? DoraStored
                                   : user.name == QStringLiteral("leer") ? user.password
                                                                         : *ScramblePassword(user.password, Key);
            users.SaveUser(user.name, stored, user.eMail, slot);
        }
        logFile = server.protocol().fileNameFor(ShortDateText(clock.now().date()));
        // The mail socket is kept busy, so a login-data request fails at once instead of waiting for a
        // mail server: the request is judged here, the mail itself has a target of its own.
        busyPeer.listen(QHostAddress::LocalHost);
        server.mail().LoadMailWindow().SendMailSock().connectTo(QStringLiteral("127.0.0.1"), busyPeer.serverPort());
    }

    TestFolder folder;
    QTcpServer busyPeer;
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    RoomServer server{folder.path(), view, clock, probe};
    QString logFile;
};

int logLines(const QString& file)
{
    QFile log(file);
    return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count("\r\n")) : 0;
}

struct LoginOutcome
{
    bool loggedIn = false;
    bool answered = false;
    // The name of the slot examined last: slot 16, free, after a refusal.
    QString userName;
};

// The login rules, told from the users in clear.
LoginOutcome expectedLogin(const QString& text)
{
    const QString authorize = QStringLiteral("[AUTHORIZE]");
    if (!text.startsWith(authorize))
        return {};
    const QStringList fields = text.mid(authorize.size()).split(u',');
    for (const User& user : Users) {
        if (user.name == QStringLiteral("leer"))
            continue;
        if (user.eMail != QStringLiteral("leer") && !user.eMail.isEmpty() && user.eMail == fields[0])
            return {false, true, user.name};
        const bool readable = user.name != QStringLiteral("Dora");
        if (readable && fields.size() > 1 && user.name.toLower() == fields[0].toLower() && user.password == fields[1])
            return {true, false, user.name};
    }
    return {false, true, QStringLiteral("leer")};
}

struct CommandOutcome
{
    int processedLines = 0;
    int unknownLines = 0;
    bool reset = false;
};

// Complete lines in order up to an error line; unknown tags reach the operator.
CommandOutcome expectedCommands(const QString& text)
{
    static const QStringList Known = {"[DISCONNECT]", "[RESET]",   "[ERROR]",  "[SWITCH1]", "[SWITCH2]",
                                      "[SWITCH3]",    "[SWITCH4]", "[MOTOR1]", "[MOTOR2]"};
    CommandOutcome outcome;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last CR LF: never a complete line
    for (const QString& line : lines) {
        ++outcome.processedLines;
        const qsizetype bracket = line.indexOf(u']');
        const QString tag = bracket >= 0 ? line.left(bracket + 1) : QString();
        if (tag == QStringLiteral("[ERROR]"))
            break;
        if (tag == QStringLiteral("[RESET]"))
            outcome.reset = true;
        if (!Known.contains(tag))
            ++outcome.unknownLines;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ensureFuzzApplication();
    static Room room;
    SharedState& state = room.server.state();
    state = SharedState();
    state.ClientLoggedIn = (data[0] & 1) != 0;
    room.view.operatorNotes.clear();
    room.view.clientLed = false;
    QFile::remove(room.logFile);

    const QString text = Windows1252::decode(QByteArray(reinterpret_cast<const char*>(data) + 1, size - 1));
    const bool wasLoggedIn = state.ClientLoggedIn;
    room.server.interpreter().InterpretClientMessage(text);

    if (wasLoggedIn) {
        const CommandOutcome expected = expectedCommands(text);
        FUZZ_CHECK(state.ClientLoggedIn);
        FUZZ_CHECK(state.ResetRequested == expected.reset);
        FUZZ_CHECK(room.view.operatorNotes.size() == expected.unknownLines);
        // Two header lines, then one line per processed command line.
        FUZZ_CHECK(logLines(room.logFile) == (expected.processedLines > 0 ? 2 + expected.processedLines : 0));
    } else {
        const LoginOutcome expected = expectedLogin(text);
        FUZZ_CHECK(state.ClientLoggedIn == expected.loggedIn);
        FUZZ_CHECK(state.LoginAnswered == expected.answered);
        FUZZ_CHECK(state.CurrentUserName == expected.userName);
        FUZZ_CHECK(room.view.clientLed == expected.loggedIn);
        FUZZ_CHECK(!state.ResetRequested);
        FUZZ_CHECK(room.view.operatorNotes.isEmpty());
        // Only an accepted login writes to the log: the six labels and the user.
        FUZZ_CHECK(logLines(room.logFile) == (expected.loggedIn ? 2 + 7 : 0));
    }
    return 0;
}
