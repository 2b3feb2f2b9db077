// Arrivals from a client on a loopback connection, before and after login, through the same socket handlers as
// in the program. The serial port is closed, so unit characters are dropped; what the interpreter decides shows
// in the shared state, the recording window, the protocol log and what the client receives. The first byte
// chooses the case: bit 0 logged in, bit 1 the client leaves right after sending (its close then arrives while
// the arrival is handled: inside the login scan or a login-data mail's wait), bit 2 the login-data mail of the
// user was sent a minute ago (so a request is held back). The rest is the arrival as on the wire.
#include "FakeNetworkProbe.h"
#include "FuzzApplication.h"
#include "Loopback.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "mail/Mailer.h"
#include "platform/DateTexts.h"
#include "platform/Timing.h"
#include "platform/Windows1252.h"
#include "server/ServerCore.h"
#include "users/PasswordScrambler.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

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
        // A relay that refuses at once and reply ticks of a millisecond: a login-data mail fails within
        // moments; the mail itself has a target of its own.
        server.ini().WriteINI(QStringLiteral("Server"), refusingRelay(), QStringLiteral("SendMail"));
        server.ini().WriteINI(QStringLiteral("LoginTimeout"), QStringLiteral("0"), QStringLiteral("Config"));
        server.mailer().setReplyTickInterval(1);
        server.loginThrottle().setSchedule({1000000, 0, 0, 0});
        server.listener().setPort(0);
        server.listener().StartHosting();
    }

    static QString refusingRelay()
    {
        for (const QHostAddress& candidate : loopbackCandidates()) {
            QTcpServer probe;
            if (probe.listen(candidate, 25))
                return candidate.toString();
        }
        return QStringLiteral("127.0.0.1");
    }

    // A fresh client connection, taken by the server.
    void connectClient()
    {
        client.abort();
        // A connection for every input would soon count as churn, which is not what this target tries.
        server.churnGuard().forgive(QStringLiteral("127.0.0.1"));
        runUntil([this] { return server.transport().state() == ClientTransport::State::Listening; });
        client.connectToHost(QHostAddress::LocalHost, server.listener().listeningPort());
        FUZZ_CHECK(client.waitForConnected(5000));
        runUntil([this] { return server.transport().state() == ClientTransport::State::Connected; });
        received.clear();
    }

    template <typename Condition> void runUntil(Condition condition)
    {
        const QDeadlineTimer deadline(5000);
        while (!condition()) {
            FUZZ_CHECK(!deadline.hasExpired());
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }

    // Everything the client received, line by line.
    QStringList clientLines()
    {
        received += client.readAll();
        QStringList lines = Windows1252::decode(received).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server{folder.path(), view, clock, probe, Timing()};
    QTcpSocket client;
    QByteArray received;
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
    bool mail = false;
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
            return {false, true, true, user.name};
        const bool readable = user.name != QStringLiteral("Dora");
        if (readable && fields.size() > 1 && user.name.toLower() == fields[0].toLower() && user.password == fields[1])
            return {true, false, false, user.name};
    }
    return {false, true, false, QStringLiteral("leer")};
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
    if (size < 2)
        return 0;
    ensureFuzzApplication();
    static Room room;
    const bool loggedIn = (data[0] & 1) != 0;
    const bool leaves = (data[0] & 2) != 0;
    const bool mailedRecently = (data[0] & 4) != 0;
    const QByteArray arrival(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    room.connectClient();
    // No event loop runs here, so what was deleted later is deleted now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClientSession& session = room.server.session();
    session.setState(loggedIn ? ClientSession::State::LoggedIn : ClientSession::State::Anonymous);
    session.setUserName({});
    room.server.mailer().setLoginMailActive(false);
    // A requested reset stays requested for the rest of the run.
    const bool resetBefore = room.server.poller().resetPending();
    room.view.operatorNotes.clear();
    room.view.clientLed = false;
    // Ten minutes on, the last login-data mails are forgotten; a minute on, they still count.
    room.clock.advanceSeconds(mailedRecently ? 60 : 11 * 60);
    room.logFile = room.server.log().fileNameFor(ShortDateText(room.clock.now().date()));
    QFile::remove(room.logFile);

    const quint64 connection = room.server.transport().connectionId();
    int arrivals = 0;
    // Connected after the listener's handler, so it runs after it: once it counts, the arrival has been handled.
    const QMetaObject::Connection counter = QObject::connect(&room.server.transport(), &TcpClientTransport::dataArrival,
                                                             &room.client, [&arrivals] { ++arrivals; });
    room.client.write(arrival);
    room.client.waitForBytesWritten(5000);
    if (leaves) {
        QObject::disconnect(counter);
        room.client.abort();
        // However the close meets the handling of the arrival, the server ends listening for the next client.
        room.runUntil([&] { return room.server.transport().state() == ClientTransport::State::Listening; });
        FUZZ_CHECK(!session.loggedIn());
        FUZZ_CHECK(!room.view.clientLed);
        return 0;
    }
    room.runUntil([&] { return arrivals > 0; });
    QObject::disconnect(counter);
    const QString text = Windows1252::decode(arrival);
    if (!loggedIn)
        room.runUntil([&] { return !room.clientLines().isEmpty(); });
    FUZZ_CHECK(room.server.transport().connectionId() == connection);

    if (loggedIn) {
        const CommandOutcome expected = expectedCommands(text);
        FUZZ_CHECK(session.loggedIn());
        FUZZ_CHECK(room.server.poller().resetPending() == (resetBefore || expected.reset));
        FUZZ_CHECK(room.view.operatorNotes.size() == expected.unknownLines);
        // Two header lines, then one line per processed command line.
        FUZZ_CHECK(logLines(room.logFile) == (expected.processedLines > 0 ? 2 + expected.processedLines : 0));
        return 0;
    }
    const LoginOutcome expected = expectedLogin(text);
    if (expected.mail)
        room.runUntil([&] { return room.clientLines().endsWith(QStringLiteral("[DISCONNECT]Mail sent")); });
    const QStringList lines = room.clientLines();
    FUZZ_CHECK(session.loggedIn() == expected.loggedIn);
    FUZZ_CHECK((session.state() == ClientSession::State::HeldAtLogin) == expected.answered);
    FUZZ_CHECK(session.userName() == expected.userName);
    FUZZ_CHECK(room.view.clientLed == expected.loggedIn);
    FUZZ_CHECK(room.server.poller().resetPending() == resetBefore);
    FUZZ_CHECK(room.view.operatorNotes.isEmpty());
    if (!text.startsWith(QStringLiteral("[AUTHORIZE]"))) {
        FUZZ_CHECK(lines == QStringList{QStringLiteral("[ERROR]Unknown Command! Login first!")});
        FUZZ_CHECK(logLines(room.logFile) == 0);
    } else if (expected.loggedIn) {
        // The six labels and the user.
        FUZZ_CHECK(lines.value(0) == QStringLiteral("[AUTHORIZE]"));
        FUZZ_CHECK(logLines(room.logFile) == 2 + 7);
    } else if (expected.mail) {
        // The relay refuses, or the user was mailed a minute ago: the mail fails either way.
        FUZZ_CHECK(lines == (QStringList{QStringLiteral("[MAILER]Sending mail...."),
                                         QStringLiteral("[MAILER]An error occured while sending mail"),
                                         QStringLiteral("[DISCONNECT]Mail sent")}));
    } else {
        // A refusal is one log line, whatever the name holds.
        FUZZ_CHECK(lines == QStringList{QStringLiteral("[ERROR]Unknown User or Password")});
        FUZZ_CHECK(logLines(room.logFile) == 2 + 1);
    }
    return 0;
}
