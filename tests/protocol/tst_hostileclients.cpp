// What a stranger with nothing but a TCP connection can try against the client port.
#include "Loopback.h"
#include "ScriptedSmtpServer.h"
#include "ServerFixture.h"
#include "SmtpSink.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QTestEventLoop>
#include <QTimer>

// Each private slot is a Qt Test case. A slot that has a _data companion runs once for every row
// its table adds, and reads that row's columns with QFETCH.
class TestHostileClients : public QObject
{
    Q_OBJECT

private slots:
    void closeDuringLoginDataMail_data();
    void closeDuringLoginDataMail();
    void stopHostingBeforeAnsweredConnectionCloses_data();
    void stopHostingBeforeAnsweredConnectionCloses();
    void loginDeadline_data();
    void loginDeadline();
    void guessingIsSlowedPerAddress();
    void loginDataRequestsCountAsAttempts_data();
    void loginDataRequestsCountAsAttempts();
    void forgedLogLines_data();
    void forgedLogLines();
    void oneLoginDataMailPerUserInTenMinutes();
    void mailOutcomeOnlyToTheAskingConnection();
};

namespace {

// Runs the event loop as the program's main loop does: deferred deletions happen as they do there, which
// QTest::qWait, processing events without a loop, does not show.
void runEventLoop(int milliseconds)
{
    // QTestEventLoop leaves the loop on timeout or on exitLoop(). Nothing here calls exitLoop(),
    // so the whole span always passes before the function returns.
    QTestEventLoop loop;
    loop.enterLoopMSecs(milliseconds);
}

} // namespace

// The false row uses refusingRelay(), so the mail connection fails. The true row uses the scripted
// relay, whose greeting comes late.
void TestHostileClients::closeDuringLoginDataMail_data()
{
    QTest::addColumn<bool>("relayAnswers");
    QTest::newRow("relay refuses the connection") << false;
    QTest::newRow("relay answers late") << true;
}

// A stranger asks for Anna's login data by her mail address, then leaves while the mail still
// waits for the relay. In both rows the server must log Anna off and still accept a fresh login
// afterwards.
void TestHostileClients::closeDuringLoginDataMail()
{
    QFETCH(bool, relayAnswers);
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    ScriptedSmtpServer relay;
    // Reply ticks of 50 ms: the late relay answers after four of them, the refused wait ends after six.
    f.server.mailer().setReplyTickInterval(50);
    // 200 ms is the greeting's delay. It ends after the stranger's close at 100 ms, so the close
    // always falls while the mail waits.
    relay.setReply("greeting", {{"220 late\r\n"}, 200});
    const QString relayAddress = relayAnswers ? relay.address() : refusingRelay();
    // An empty address means no relay could be arranged. The test stops here instead of
    // configuring mail with nothing.
    QVERIFY(!relayAddress.isEmpty());
    f.server.ini().WriteINI("Server", relayAddress, "SendMail");
    f.startHosting();

    TestClient stranger;
    QVERIFY(stranger.connectTo(f.port()));
    // The request is handled inside the main loop, as in the program; the stranger leaves a moment later,
    // while the mail still waits for its relay.
    stranger.send("[AUTHORIZE]anna@example.org");
    // The socket is the timer's context, so the lambda is dropped if the socket goes first.
    QTimer::singleShot(100, &stranger.socket, [&stranger] { stranger.close(); });
    // 700 ms covers the late greeting at 200 ms and the refused wait of six 50 ms ticks, with time
    // left for deferred deletions.
    runEventLoop(700);
    // Only the first answer reaches the stranger before the close.
    QCOMPARE(stranger.readLines(1), QStringList{"[MAILER]Sending mail...."});
    // The logoff is logged under Anna's name, although the stranger only gave her mail address.
    QVERIFY(f.log().contains("Client         User Anna logged off"));
    TestClient next;
    // A fresh connection that logs in shows that the abandoned mail left the port usable.
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "Secret"));
}

void TestHostileClients::stopHostingBeforeAnsweredConnectionCloses_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QString>("lastAnswer");
    // Both answers end the exchange from the server's side: a refused login ends with the error,
    // and a login-data request ends with the DISCONNECT line.
    QTest::newRow("refused login") << QByteArray("[AUTHORIZE]Anna,wrong") << "[ERROR]Unknown User or Password";
    QTest::newRow("login-data request") << QByteArray("[AUTHORIZE]anna@example.org") << "[DISCONNECT]Mail sent";
}

// Hosting is switched off while an answered client is still connected. When that client closes
// later, hosting must stay off, the transport must stay Closed and only one hosting line may be
// logged.
void TestHostileClients::stopHostingBeforeAnsweredConnectionCloses()
{
    QFETCH(QByteArray, login);
    QFETCH(QString, lastAnswer);
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.server.ini().WriteINI("Server", refusingRelay(), "SendMail");
    // With 10 ms ticks the refused relay's wait is short, so the DISCONNECT line comes quickly.
    f.server.mailer().setReplyTickInterval(10);
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send(login);
    // readUntil returns the lines up to lastAnswer. Checking that lastAnswer is among them shows
    // it arrived rather than the wait running out.
    QVERIFY(client.readUntil(lastAnswer).contains(lastAnswer));

    f.server.listener().toggleHosting(); // the operator stops hosting
    QVERIFY(!f.view.hostPicture);
    client.close();
    QTRY_COMPARE(f.view.displays[2], QString("Disconnected"));
    // After the view shows Disconnected, 50 more ms give any restart of hosting a chance to
    // happen, which the checks below must not see.
    QTest::qWait(50);
    QCOMPARE(f.server.transport().state(), ClientTransport::State::Closed);
    QVERIFY(!f.server.listener().hosting());
    QVERIFY(!f.view.hostPicture);
    // Exactly one hosting line means the client's close did not start hosting a second time.
    QCOMPARE(f.log().count("Server         hosting "), 1);
    // The next press starts hosting again.
    f.server.listener().toggleHosting();
    // This compare has no wait, so toggleHosting must update the view before it returns.
    QCOMPARE(f.view.displays[2], QString("hosting..."));
    QVERIFY(f.view.hostPicture);
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "Secret"));
}

void TestHostileClients::loginDeadline_data()
{
    // config is appended to Config.ini and arrival is what the client sends first. closedByServer
    // says whether the server drops the connection within the 500 ms wait, and logLine must appear
    // in the log.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("arrival");
    QTest::addColumn<bool>("closedByServer");
    QTest::addColumn<QString>("logLine");
    // One second of LoginTimeout lasts 10 ms here.
    QTest::newRow("silent connection") << QByteArray("LoginTimeout=10") << QByteArray() << true
                                       << "Server         Disconnect";
    // There is no LoginTimeout key here. Thirty seconds at 10 ms each is 300 ms, still inside the
    // 500 ms wait.
    QTest::newRow("default of 30 s") << QByteArray() << QByteArray() << true << "Server         Disconnect";
    // A refused login does not stop the deadline.
    QTest::newRow("refused login") << QByteArray("LoginTimeout=10") << QByteArray("[AUTHORIZE]Anna,wrong") << true
                                   << "User leer logged off";
    QTest::newRow("logged in") << QByteArray("LoginTimeout=10") << QByteArray("[AUTHORIZE]Anna,Secret") << false
                               << "User Anna logged in";
    // LoginTimeout=0 sets no deadline at all, so the silent connection stays open.
    QTest::newRow("no limit") << QByteArray("LoginTimeout=0") << QByteArray() << false << "Connection Request";
}

void TestHostileClients::loginDeadline()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, arrival);
    QFETCH(bool, closedByServer);
    QFETCH(QString, logLine);
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    // For the default row only an empty line follows COM=1.
    f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\n" + config + "\r\n");
    // Each configured second lasts 10 ms, so LoginTimeout=10 ends after 100 ms.
    f.server.listener().setLoginTimeoutSecondMs(10);
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    if (!arrival.isEmpty()) {
        client.send(arrival);
        // Waiting for the answer ensures the server has handled the arrival before the close is
        // awaited.
        QVERIFY(!client.readLines(1).isEmpty());
    }
    // A false result means no close came within 500 ms, which is longer than the 100 ms or 300 ms
    // deadlines.
    const bool closed = client.waitForClose(500);
    QCOMPARE(closed, closedByServer);
    // The whole log is the failure message, so a missing line can be compared with what was
    // written instead.
    QVERIFY2(f.log().contains(logLine.toLatin1()), f.log().constData());
    if (closed) {
        // The next client connects only once the transport listens again. Its login shows that the
        // deadline's close leaves the port usable.
        QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Listening);
        TestClient next;
        QVERIFY(next.connectTo(f.port()));
        QVERIFY(next.login("Anna", "Secret"));
    }
}

void TestHostileClients::guessingIsSlowedPerAddress()
{
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    // Timings below: the first three refusals each answer within 250 ms. The fourth is silent for
    // 250 ms but answers within the next 1000 ms, and a new connection stays held for over 100 ms
    // but is let in after another second.
    f.server.loginThrottle().setSchedule({3, 500, 4000, 15 * 60 * 1000});
    f.startHosting();
    const QStringList refused{"[ERROR]Unknown User or Password"};
    // Kept in a unique_ptr so it can be replaced by a fresh connection from the same address
    // further down.
    auto guesser = std::make_unique<TestClient>();
    QVERIFY(guesser->connectTo(f.port()));
    for (int i = 0; i < 3; ++i) {
        guesser->send("[AUTHORIZE]Anna,guess");
        QCOMPARE(guesser->readLines(1, 250), refused);
    }
    guesser->send("[AUTHORIZE]Anna,guess");
    QCOMPARE(guesser->linesWithin(250), QStringList()); // the fourth refusal waits
    guesser->send("[AUTHORIZE]Anna,Secret");            // sent while it waits: no attempt
    // Exactly one refusal comes back, for the held fourth guess. The 200 ms of silence after it
    // shows the password got neither a login nor a refusal of its own.
    QCOMPARE(guesser->readLines(1, 1000), refused);
    QCOMPARE(guesser->linesWithin(200), QStringList());
    guesser->send("[AUTHORIZE]Anna,guess"); // the fifth: twice the delay
    // Five refusals are logged: three free ones, the held fourth and the fifth. The password sent
    // during the hold is not among them.
    QTRY_COMPARE(f.log().count("Login refused"), 5);
    guesser->close();
    QVERIFY(guesser->waitForClose());

    // Another address is not slowed, while the first still waits.
    TestClient other;
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Listening);
    QVERIFY(other.connectTo(f.port(), QHostAddress("127.0.0.2")));
    other.send("[AUTHORIZE]Anna,typo");
    QCOMPARE(other.readLines(1, 250), refused);
    // One typo and then the right password get in at once from this address.
    QVERIFY(other.login("Anna", "Secret"));
    other.close();
    QVERIFY(other.waitForClose());

    // The first address comes back with a new connection: still held back, then let in.
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Listening);
    guesser = std::make_unique<TestClient>();
    QVERIFY(guesser->connectTo(f.port()));
    guesser->send("[AUTHORIZE]Anna,Secret");
    QVERIFY2(guesser->linesWithin(100).isEmpty(), f.log().constData());
    // One second outlasts what remains of the hold that the fifth refusal started for 127.0.0.1.
    // The hold belonged to the address, not to the closed connection.
    QTest::qWait(1000);
    QVERIFY(guesser->login("Anna", "Secret"));

    const QByteArray log = f.log();
    QCOMPARE(log.count("Server         Login refused from 127.0.0.1, user: Anna"), 5);
    QCOMPARE(log.count("Server         Login refused from 127.0.0.2, user: Anna"), 1);
    // Refusals are logged with address and user name only. None of the tried passwords appears.
    QVERIFY(!log.contains("guess") && !log.contains("typo") && !log.contains("Secret"));
}

void TestHostileClients::loginDataRequestsCountAsAttempts_data()
{
    // Every row sends four requests, so the fourth is always past the three free attempts,
    // whatever mix of known and unknown addresses came first.
    QTest::addColumn<QList<QByteArray>>("requests"); // the addresses asked with, in order
    const QByteArray hit = "anna@example.org";
    const QByteArray miss = "nobody@example.org";
    QTest::newRow("a user's address") << QList<QByteArray>{hit, hit, hit, hit};
    QTest::newRow("unknown addresses") << QList<QByteArray>{miss, miss, miss, miss};
    QTest::newRow("misses, then a hit") << QList<QByteArray>{miss, miss, miss, hit};
    QTest::newRow("a hit, then misses") << QList<QByteArray>{hit, miss, miss, miss};
}

void TestHostileClients::loginDataRequestsCountAsAttempts()
{
    QFETCH(QList<QByteArray>, requests);
    Timing timing = ServerFixture::quickTiming();
    timing.loginSecondMs = 300; // the fourth attempt's answer waits this long
    ServerFixture f{timing};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    // With a refusing relay and 10 ms ticks, each hit ends quickly with its DISCONNECT line.
    f.server.ini().WriteINI("Server", refusingRelay(), "SendMail");
    f.server.mailer().setReplyTickInterval(10);
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QElapsedTimer lastAnswer;
    for (const QByteArray& address : requests) {
        const bool hit = address == "anna@example.org";
        // The timer restarts for every request, so after the loop it measures only the fourth one.
        lastAnswer.start();
        client.send("[AUTHORIZE]" + address);
        const QString last = hit ? "[DISCONNECT]Mail sent" : "[ERROR]Unknown User or Password";
        // For a hit the first line read is the sending notice. For a miss the first and only line
        // is the error.
        QCOMPARE(client.readUntil(last).value(0), hit ? QString("[MAILER]Sending mail....") : last);
    }
    // The fourth answer took at least loginSecondMs, so requests count as attempts whether they
    // hit or miss. The elapsed time is the failure message.
    QVERIFY2(lastAnswer.elapsed() >= timing.loginSecondMs, qPrintable(QString::number(lastAnswer.elapsed())));
    const QByteArray log = f.log();
    for (const QByteArray& address : requests)
        QVERIFY(log.contains("Server         Login data requested from 127.0.0.1, address: " + address));
    // Each request is logged exactly once, with the address that was asked: four lines in every
    // row.
    QCOMPARE(log.count("Login data requested from 127.0.0.1"), requests.size());
    // Requests are logged as login-data requests and never as refused logins.
    QVERIFY(!log.contains("Login refused"));
    // The hold ends with the answer: a login with the password gets in at once.
    QVERIFY(client.login("Anna", "Secret"));
}

void TestHostileClients::forgedLogLines_data()
{
    QTest::addColumn<QByteArray>("arrival");
    QTest::addColumn<bool>("logIn");
    // The line is shaped like a log entry. Each row hides it behind a bare LF, a bare CR, or CRLF
    // inside a login name. The SWITCH rows are sent by a logged-in client, and the AUTHORIZE row
    // before any login.
    const QByteArray forged = "12.12.2026  10:00      Server         User Admin logged in";
    QTest::newRow("LF in a command line") << "[SWITCH1]on\n" + forged + "\r\n" << true;
    QTest::newRow("CR in a command line") << "[SWITCH1]on\r" + forged + "\r\n" << true;
    QTest::newRow("line breaks in a login name") << "[AUTHORIZE]x\r\n" + forged + "\r\n,pw" << false;
}

void TestHostileClients::forgedLogLines()
{
    QFETCH(QByteArray, arrival);
    QFETCH(bool, logIn);
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    if (logIn)
        QVERIFY(client.login("Anna", "Secret"));
    QTRY_VERIFY(f.log().contains(logIn ? "logged in" : "Connection Request"));
    // The CRLF line ends are counted so that the growth caused by the arrival can be measured.
    const int linesBefore = f.log().count("\r\n");
    client.send(arrival);
    QTRY_VERIFY(f.log().count("\r\n") > linesBefore);
    QTest::qWait(50);
    const QByteArray log = f.log();
    // After the first new line, 50 more ms let any further lines appear. Exactly one new line
    // means the forged text stayed inside it.
    QVERIFY2(log.count("\r\n") == linesBefore + 1, log.constData());
    // Every LF and every CR in the log belongs to a CRLF pair, so no bare break from the arrival
    // survived.
    QCOMPARE(log.count("\n"), log.count("\r\n"));
    QCOMPARE(log.count("\r"), log.count("\r\n"));
    // No line starts with the forged date, so the forged entry never began a line of its own.
    for (const QByteArray& line : log.split('\n'))
        QVERIFY2(!line.startsWith("12.12.2026  10:00"), line.constData());
}

void TestHostileClients::oneLoginDataMailPerUserInTenMinutes()
{
    ServerFixture f{ServerFixture::quickTiming()};
    // The sink accepts mail and keeps the messages, so the count of mails actually sent can be
    // checked at the end.
    SmtpSink sink;
    QVERIFY2(sink.isListening(), qPrintable(sink.errorText()));
    f.server.ini().WriteINI("Server", sink.address(), "SendMail");
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.addUser(2, "Bert", "Other", "bert@example.org");
    f.startHosting();
    // Each request uses its own connection. The answers are read up to the DISCONNECT line, with a
    // 10 s limit, and the server gets 50 ms after the close before the next request.
    const auto ask = [&](const QByteArray& address) {
        TestClient client;
        if (!client.connectTo(f.port()))
            return QStringList{"no connection"};
        client.send("[AUTHORIZE]" + address);
        const QStringList answers = client.readUntil("[DISCONNECT]Mail sent", 10000);
        client.close();
        client.waitForClose();
        QTest::qWait(50);
        return answers;
    };
    const QStringList sent{"[MAILER]Sending mail....", "[MAILER]Mail sent", "[DISCONNECT]Mail sent"};
    // A held request ends with the same lines as a failed send.
    const QStringList held{"[MAILER]Sending mail....", "[MAILER]An error occured while sending mail",
                           "[DISCONNECT]Mail sent"};
    QCOMPARE(ask("anna@example.org"), sent);
    QCOMPARE(ask("anna@example.org"), held);
    QCOMPARE(ask("bert@example.org"), sent); // another user is not held back
    // The fixture's clock moves 9:59 ahead, still within ten minutes of Anna's first mail.
    f.clock.advanceSeconds(9 * 60 + 59);
    QCOMPARE(ask("anna@example.org"), held);
    // One more second reaches ten minutes, and Anna's request is mailed again.
    f.clock.advanceSeconds(1);
    QCOMPARE(ask("anna@example.org"), sent);
    // Three mails: Anna's first, Bert's, and Anna's after ten minutes.
    QCOMPARE(sink.messages().size(), 3);
    // Both held requests for Anna are logged.
    QCOMPARE(f.log().count("SendMail       Login data of Anna not mailed: asked again within 10 minutes"), 2);
}

// The relay greets after 300 ms. The asking client leaves after the first line, and a new client
// logs in as Anna before the mail ends. Once the log shows the outcome, the new client must
// receive nothing within 200 ms.
void TestHostileClients::mailOutcomeOnlyToTheAskingConnection()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    ScriptedSmtpServer relay;
    f.server.mailer().setReplyTickInterval(100);
    relay.setReply("greeting", {{"220 late\r\n"}, 300});
    f.server.ini().WriteINI("Server", relay.address(), "SendMail");
    f.startHosting();
    TestClient asking;
    QVERIFY(asking.connectTo(f.port()));
    asking.send("[AUTHORIZE]anna@example.org");
    QCOMPARE(asking.readLines(1), QStringList{"[MAILER]Sending mail...."});
    asking.close();
    QVERIFY(asking.waitForClose());
    TestClient next;
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Listening);
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "Secret"));
    // The 5 s limit covers the late greeting and the mailer's ticks.
    QTRY_VERIFY_WITH_TIMEOUT(f.log().contains("Mail to User Anna"), 5000);
    QCOMPARE(next.linesWithin(200), QStringList());
}

ROOM_TEST_MAIN(TestHostileClients)
#include "tst_hostileclients.moc"
