/*
 * Runs the room-client executable as a child process against an in-process hosting server and
 * checks its exit code, standard output and standard error. Room sets up the server with a
 * Config.ini that names a ToyUnit's terminal, adds the user Anna and starts hosting. ClientProcess
 * starts the client, writes its standard input and can close it, and it polls with QTest::qWait so
 * the test's own event loop keeps serving the connection. Each test builds its Room first because
 * the client needs the server's port. Most tests call finish() before reading output() and
 * errors(), so that both streams are complete when they are compared.
 */
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"
#include "ToyUnit.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>

namespace {

// Every QDeadlineTimer and the waitForStarted call below read this as milliseconds, so each wait
// gives up after 30 s.
constexpr int Patience = 30000; // the client may run under the sanitizers on a busy machine

// A hosting server with user Anna, optionally with a unit linked and polled.
struct Room
{
    ServerFixture f{ServerFixture::quickTiming()};
    // The unit is constructed before the constructor body runs, so its terminal's device path is
    // ready for Config.ini. Because it is declared after the fixture, it is destroyed before the
    // fixture.
    ToyUnit unit;

    explicit Room(ToyUnit::Kind kind = ToyUnit::Kind::Answering) : unit(kind)
    {
        // Config.ini is written with CR LF line ends and names the toy unit's terminal as Device1.
        // It is written before StartUp and startHosting are called.
        f.folder.writeFile("Config.ini",
                           "[Config]\r\nCOM=1\r\nDevice1=" + unit.terminal.devicePath().toUtf8() + "\r\n");
        // Anna's password "Secret" is the one the tests feed on standard input. Her address is the
        // known address in loginDataRequest.
        f.addUser(1, "Anna", "Secret", "anna@example.org");
        f.server.StartUp();
        f.startHosting();
    }
    bool linkUnit()
    {
        // After toggling the link, the loop polls every 10 ms until the server reports the unit
        // connected or Patience runs out. It returns the final state so callers can QVERIFY it.
        f.server.unitLink().toggleUnitLink();
        QDeadlineTimer deadline(Patience);
        while (!f.server.unitLink().unitConnected() && !deadline.hasExpired())
            QTest::qWait(10);
        return f.server.unitLink().unitConnected();
    }
    // Host and port are returned as two positional arguments, which go after the options on each
    // client command line.
    QStringList address() { return {QStringLiteral("127.0.0.1"), QString::number(f.port())}; }
};

// The client as a process; the test's event loop keeps running, so the in-process server answers it.
class ClientProcess
{
public:
    ClientProcess(const QStringList& arguments, const QByteArray& input, bool closeInput = true)
    {
        // ROOM_TOOLS_DIR locates the built client, so the test needs no PATH lookup.
        m_process.start(QStringLiteral(ROOM_TOOLS_DIR "/room-client/room-client"), arguments);
        m_process.waitForStarted(Patience);
        m_process.write(input);
        // Closing the write channel gives the client end of input. serverShutdownEndsTheSession
        // passes false so the client keeps waiting for more input until the server ends the
        // session.
        if (closeInput)
            m_process.closeWriteChannel();
    }
    ~ClientProcess()
    {
        // This kills a client that is still running when a test returns early, for example after a
        // failed QCOMPARE, and then waits, so no client outlives its test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool waitForOutput(const QByteArray& text)
    {
        QDeadlineTimer deadline(Patience);
        // The loop waits in 10 ms steps with qWait instead of blocking, so the in-process server
        // can answer. It stops when the text shows up, the client exits or Patience expires.
        while (!output().contains(text) && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        return output().contains(text);
    }
    // The exit code, or -1 when it did not end in time.
    int finish()
    {
        QDeadlineTimer deadline(Patience);
        // This uses qWait in 10 ms steps instead of waitForFinished, because a blocking wait would
        // stop the server that shares this thread.
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        // A client still running, or one that crashed, gives -1, because Qt's exitCode is only
        // meaningful after a normal exit.
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QByteArray output()
    {
        // Each read drains only the bytes that are new since the last call. Appending them to
        // m_out makes every call return all output so far, so output() can be called several
        // times.
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QByteArray errors()
    {
        // Standard error is collected the same way as output(), so several calls see the whole
        // text.
        m_err += m_process.readAllStandardError();
        return m_err;
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace

class TestRoomClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptLogin_data();
    void scriptLogin();
    void scriptCommands_data();
    void scriptCommands();
    void interactiveSession_data();
    void interactiveSession();
    void serverShutdownEndsTheSession();
    void connectionRefused();
    void loginDataRequest_data();
    void loginDataRequest();
};

// The rows cover how the password is taken from standard input: the first line only, a trailing CR
// removed, or the whole input when there is no line end. The user name is matched regardless of
// letter case. A wrong password and an unknown user get the same complaint.
void TestRoomClient::scriptLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("complaint");

    QTest::newRow("password line") << "Anna" << QByteArray("Secret\nignored\n") << 0 << QByteArray();
    QTest::newRow("password from a CR LF file") << "Anna" << QByteArray("Secret\r\n") << 0 << QByteArray();
    QTest::newRow("password without line end") << "Anna" << QByteArray("Secret") << 0 << QByteArray();
    QTest::newRow("name in other letter case") << "anna" << QByteArray("Secret\n") << 0 << QByteArray();
    QTest::newRow("wrong password") << "Anna" << QByteArray("secret\n") << 1
                                    << QByteArray("room-client: login refused: unknown user or password\n");
    QTest::newRow("unknown user") << "Bert" << QByteArray("Secret\n") << 1
                                  << QByteArray("room-client: login refused: unknown user or password\n");
    QTest::newRow("no password") << "Anna" << QByteArray() << 1
                                 << QByteArray("room-client: no password on standard input\n");
}

void TestRoomClient::scriptLogin()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, complaint);
    Room room;
    // Because --user names the account, only the password comes from standard input. No commands
    // follow the address, so a successful client logs in and then quits.
    ClientProcess client(QStringList{"--user", user} + room.address(), input);
    QCOMPARE(client.finish(), exitCode);
    QCOMPARE(client.errors(), complaint);
    if (exitCode == 0) {
        // After a successful login the client shows the server's [AUTHORIZE], six port labels that
        // are empty in this fresh configuration, and the [DISCONNECT] answer to its quit.
        QCOMPARE(client.output(), QByteArray("[AUTHORIZE]\n[LABEL_PORT1]\n[LABEL_PORT2]\n[LABEL_PORT3]\n"
                                             "[LABEL_PORT4]\n[LABEL_PORT5]\n[LABEL_PORT6]\n[DISCONNECT]\n"));
        QVERIFY(room.f.log().contains("User Anna logged in"));
    } else if (!input.isEmpty()) {
        QCOMPARE(client.output(), QByteArray("[ERROR]Unknown User or Password\n"));
    }
}

// unitReceives holds the raw bytes the toy unit collected after forgetCommands. shown holds the
// texts expected on standard output, or on standard error when the exit code is not 0.
void TestRoomClient::scriptCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("waitState");
    QTest::addColumn<ToyUnit::Kind>("unitKind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("unitReceives");
    QTest::addColumn<QByteArrayList>("shown");

    QTest::newRow("switch and motor, waiting for the state")
        << QStringList{"1 on", "5 left", "1 off"} << true << ToyUnit::Kind::Answering << 0 << QByteArray("0:1")
        << QByteArrayList{"[PORT1]on\n", "[PORT5]left\n", "[PORT1]off\n", "[DISCONNECT]\n"};
    QTest::newRow("without waiting") << QStringList{"2 on", "6 right", "reset"} << false << ToyUnit::Kind::Answering
                                     << 0 << QByteArray("28?") << QByteArrayList{"[DISCONNECT]\n"};
    QTest::newRow("quit ends the script") << QStringList{"4 ON", "quit"} << false << ToyUnit::Kind::Answering << 0
                                          << QByteArray("6") << QByteArrayList{"[DISCONNECT]\n"};
    // The deaf unit never confirms "3 on", so the client gives up after the 0.5 s timeout. The
    // error is checked in two pieces around the port, which differs on every run.
    QTest::newRow("state that never comes")
        << QStringList{"3 on", "4 on"} << true << ToyUnit::Kind::Deaf << 1 << QByteArray("4")
        << QByteArrayList{"room-client: no answer from 127.0.0.1:",
                          " within 0.5 s (waiting for the state after \"3 on\")"};
}

void TestRoomClient::scriptCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, waitState);
    QFETCH(ToyUnit::Kind, unitKind);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, unitReceives);
    QFETCH(QByteArrayList, shown);
    Room room(unitKind);
    // The unit must be linked before the client connects. forgetCommands then drops whatever the
    // linking sent, so unitReceives covers only the client's commands.
    QVERIFY(room.linkUnit());
    room.unit.forgetCommands();
    // Only the unit that never confirms is to be given up on soon.
    QStringList arguments{"--user", "Anna", "--timeout", unitKind == ToyUnit::Kind::Deaf ? "0.5" : "60"};
    if (waitState)
        arguments << "--wait-state";
    // The commands come after "--", which follows the host and port.
    ClientProcess client(arguments + room.address() + QStringList{"--"} + commands, "Secret\n");
    QCOMPARE(client.finish(), exitCode);
    // Successful runs are checked on standard output and failed runs on standard error.
    const QByteArray text = exitCode == 0 ? client.output() : client.errors();
    for (const QByteArray& piece : std::as_const(shown))
        QVERIFY2(text.contains(piece), text.constData());
    // The unit may get its last bytes after the client has ended, so QTRY_COMPARE keeps the event
    // loop running until they arrive or its timeout passes.
    QTRY_COMPARE(room.unit.commands(), unitReceives);
    // The server repeats the state four times a second; the client shows each change once.
    if (waitState && exitCode == 0) {
        QCOMPARE(client.output().count("[STATE]UnitOn\n"), 1);
        QCOMPARE(client.output().count("[PORT1]on\n"), 1);
        // "on" must appear before the last "off", which shows the states in the order they
        // changed.
        QVERIFY(client.output().indexOf("[PORT1]on\n") < client.output().lastIndexOf("[PORT1]off\n"));
    }
}

// Without --user, the client reads the name and the password as the first two input lines and then
// one command per line. The port 7 mistake is reported on standard output and the session goes on.
void TestRoomClient::interactiveSession_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("unitReceives");
    QTest::addColumn<QByteArrayList>("shown");

    QTest::newRow("commands, help, a mistake, quit")
        << QByteArray("Anna\nSecret\n1 on\nhelp\n7 on\n\n5 right\nquit\n3 on\n") << QByteArray("0;")
        << QByteArrayList{"Logged in as Anna at 127.0.0.1:", "Commands:\n", "there is no port 7: ports are 1 to 6\n",
                          "[DISCONNECT]\n"};
    QTest::newRow("end of input logs off")
        << QByteArray("Anna\nSecret\n2 on\n") << QByteArray("2") << QByteArrayList{"[AUTHORIZE]\n", "[DISCONNECT]\n"};
}

void TestRoomClient::interactiveSession()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, unitReceives);
    QFETCH(QByteArrayList, shown);
    Room room;
    QVERIFY(room.linkUnit());
    room.unit.forgetCommands();
    ClientProcess client(room.address(), input);
    QCOMPARE(client.finish(), 0);
    // Both prompts go to standard error without line ends, so standard output carries only the
    // session text.
    QCOMPARE(client.errors(), QByteArray("User name: Password: "));
    for (const QByteArray& piece : std::as_const(shown))
        QVERIFY2(client.output().contains(piece), client.output().constData());
    QTRY_COMPARE(room.unit.commands(), unitReceives);
    // The server logs the log-off after the client's [DISCONNECT] has been handled, so the check
    // retries.
    QTRY_VERIFY(room.f.log().contains("User Anna logged off"));
}

void TestRoomClient::serverShutdownEndsTheSession()
{
    Room room;
    // Standard input stays open, so the client would keep waiting for commands, and only the
    // server's shutdown can end it.
    ClientProcess client(room.address(), "Anna\nSecret\n", false);
    QVERIFY(client.waitForOutput("Logged in as Anna"));
    // The shutdown comes only after the login text is seen, so the client is inside a session when
    // the server goes.
    room.f.server.Shutdown();
    QCOMPARE(client.finish(), 1);
    QVERIFY(client.output().endsWith("[DISCONNECT]due to service work\n"));
    // The server's reason appears both in the [DISCONNECT] line on standard output and in the
    // complaint on standard error.
    QVERIFY(client.errors().endsWith("room-client: the server ended the session: due to service work\n"));
}

void TestRoomClient::connectionRefused()
{
    // Listening on any free local port and then closing it leaves a port number that refuses
    // connections.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    ClientProcess client({"--user", "Anna", "127.0.0.1", port, "--", "1 on"}, "Secret\n");
    QCOMPARE(client.finish(), 1);
    // Only the prefix is compared, because the system's reason text follows the colon.
    QVERIFY(client.errors().startsWith("room-client: cannot connect to 127.0.0.1:" + port.toLatin1() + ": "));
    QCOMPARE(client.output(), QByteArray());
}

void TestRoomClient::loginDataRequest_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("known");
    QTest::newRow("address of a user") << "anna@example.org" << true;
    QTest::newRow("address of nobody") << "bert@example.org" << false;
}

void TestRoomClient::loginDataRequest()
{
    QFETCH(QString, address);
    QFETCH(bool, known);
    Room room;
    // --send-login-data needs no standard input, so empty input is written and the channel is
    // closed.
    ClientProcess client(QStringList{"--send-login-data", address} + room.address(), QByteArray());
    const int exitCode = client.finish();
    const QByteArray output = client.output();
    if (!known) {
        QCOMPARE(exitCode, 1);
        QCOMPARE(output, QByteArray("[ERROR]Unknown User or Password\n"));
        QCOMPARE(client.errors(),
                 "room-client: the server knows no user with the address " + address.toLatin1() + "\n");
        return;
    }
    // Whatever the mail's outcome, the server closes with "[DISCONNECT]Mail sent"; the client succeeds only
    // when the server reported the mail as sent.
    QVERIFY2(output.startsWith("[MAILER]Sending mail....\n"), output.constData());
    QVERIFY2(output.endsWith("[DISCONNECT]Mail sent\n"), output.constData());
    // The test does not control whether the mail goes out, so it accepts both outcomes and checks
    // that the exit code and complaint match what the server reported.
    const bool sent = output.contains("[MAILER]Mail sent\n");
    QCOMPARE(exitCode, sent ? 0 : 1);
    QCOMPARE(client.errors(),
             sent ? QByteArray() : QByteArray("room-client: the server did not report the mail as sent\n"));
}

ROOM_TEST_MAIN(TestRoomClient)
#include "tst_roomclient.moc"
