/*
 * Checks the login step: which [AUTHORIZE] lines are accepted, what a client hears before and
 * after login, and how refused, login-data and aborted connections behave. A successful login is
 * answered with [AUTHORIZE] and then six port labels from Config.ini. A request that names a mail
 * address makes the server try to mail the login data and then send a disconnect notice. Such a
 * connection, like a refused one, cannot send commands.
 */
#include "ServerFixture.h"
#include "TestMain.h"
#include "platform/Windows1252.h"

namespace {

// These are the labels sent when Config.ini names no ports: the tag alone for each of ports 1 to
// 6.
const QStringList EmptyLabels = {"[LABEL_PORT1]", "[LABEL_PORT2]", "[LABEL_PORT3]",
                                 "[LABEL_PORT4]", "[LABEL_PORT5]", "[LABEL_PORT6]"};

} // namespace

class TestClientLogin : public QObject
{
    Q_OBJECT

private slots:
    void login_data();
    void login();
    void commandBeforeLogin();
    void labelsAfterLogin();
    void loginDataRequest();
    void refusedConnectionCannotSwitch();
    void loginDataConnectionCannotSwitch();
    void refusedConnectionMayTryAgain();
    void closeDuringScanLogsNobodyIn();
    void hugeArrivalBeforeLogin();
};

void TestClientLogin::login_data()
{
    QTest::addColumn<QByteArray>("arrival");
    QTest::addColumn<bool>("accepted");
    // Names match in any letter case and passwords exactly. A trailing CRLF stays part of the
    // password, and a stored password containing a comma cannot be matched.
    QTest::newRow("name in other letter case") << QByteArray("[AUTHORIZE]aNNA,Secret") << true;
    // The arrival's bytes are decoded as Windows-1252 before the stored password is compared.
    QTest::newRow("umlaut password in Windows-1252") << QByteArray("[AUTHORIZE]Bert,K\xE4se") << true;
    QTest::newRow("password in other letter case") << QByteArray("[AUTHORIZE]Anna,secret") << false;
    QTest::newRow("line end belongs to the password") << QByteArray("[AUTHORIZE]Anna,Secret\r\n") << false;
    QTest::newRow("comma in stored password") << QByteArray("[AUTHORIZE]Carl,a,b") << false;
    QTest::newRow("leer and empty password") << QByteArray("[AUTHORIZE]leer,") << false;
    QTest::newRow("no comma") << QByteArray("[AUTHORIZE]Anna") << false;
    // The explicit length of 17 (11 for the tag, 4 bytes, the comma and a NUL) keeps the NUL bytes
    // that the char* constructor would stop at.
    QTest::newRow("bytes 128 to 255 and NUL") << QByteArray("[AUTHORIZE]\x80\xFF\0\x90,\0", 17) << false;
}

void TestClientLogin::login()
{
    QFETCH(QByteArray, arrival);
    QFETCH(bool, accepted);
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.addUser(2, "Bert", QStringLiteral("Käse"), "bert@example.org");
    f.addUser(3, "Carl", "a,b", "carl@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send(arrival);
    if (accepted) {
        // Seven lines: the [AUTHORIZE] answer and then the six labels.
        QCOMPARE(client.readLines(7), QStringList{"[AUTHORIZE]"} + EmptyLabels);
        QVERIFY(f.server.session().loggedIn());
        QVERIFY(f.view.clientLed);
        QCOMPARE(f.view.displays[2], QString("Connected to 127.0.0.1"));
    } else {
        QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown User or Password"});
        QVERIFY(!f.server.session().loggedIn());
        QVERIFY(!f.view.clientLed);
        // A refusal must leave no "logged in" line in the log.
        QVERIFY(!f.log().contains("logged in"));
    }
}

void TestClientLogin::commandBeforeLogin()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send("[SWITCH1]on\r\n");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown Command! Login first!"});
    // After the error nothing more arrives within 200 ms, and the refused command is not logged.
    QCOMPARE(client.linesWithin(200), QStringList());
    QVERIFY(!f.log().contains("[SWITCH1]"));
}

void TestClientLogin::labelsAfterLogin()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    // Port4 is missing from the configuration, so its label goes out as the bare tag.
    f.folder.writeFile("Config.ini", "[RoomConfiguration]\r\nPort1=Decke\r\nPort2=Tisch\r\nPort3=Wand\r\n"
                                     "Port5=Rollladen\r\nPort6=Fenster\r\n");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send("[AUTHORIZE]Anna,Secret");
    QCOMPARE(client.readLines(7),
             (QStringList{"[AUTHORIZE]", "[LABEL_PORT1]Decke", "[LABEL_PORT2]Tisch", "[LABEL_PORT3]Wand",
                          "[LABEL_PORT4]", "[LABEL_PORT5]Rollladen", "[LABEL_PORT6]Fenster"}));
    const QByteArray log = f.log();
    QVERIFY(log.contains("Server         [LABEL_PORT4]"));
    // The labels are sent and logged before the login itself is logged.
    QVERIFY(log.indexOf("[LABEL_PORT6]Fenster") < log.indexOf("User Anna logged in"));
}

void TestClientLogin::loginDataRequest()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send("[AUTHORIZE]anna@example.org,whatever");
    // No mail server here: the mail fails, and the client hears so before it is sent away.
    QCOMPARE(client.readUntil("[DISCONNECT]Mail sent", 30000),
             (QStringList{"[MAILER]Sending mail....", "[MAILER]An error occured while sending mail",
                          "[DISCONNECT]Mail sent"}));
    QVERIFY(!f.server.session().loggedIn());
}

void TestClientLogin::refusedConnectionCannotSwitch()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send("[AUTHORIZE]Anna,wrong");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown User or Password"});
    // The refused connection stays open, but its commands are refused: no reset is pending and no
    // switch line is logged.
    client.send("[SWITCH1]on\r\n[RESET]\r\n");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown Command! Login first!"});
    QVERIFY(!f.server.poller().resetPending());
    QVERIFY(!f.log().contains("[SWITCH1]"));
}

void TestClientLogin::loginDataConnectionCannotSwitch()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    // A lone mail address with no comma is a login-data request.
    client.send("[AUTHORIZE]anna@example.org");
    QVERIFY(client.readUntil("[DISCONNECT]Mail sent", 15000).contains("[DISCONNECT]Mail sent"));
    client.send("[RESET]\r\n");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown Command! Login first!"});
    QVERIFY(!f.server.poller().resetPending());
    client.close();
    // Closing this connection still logs a log-off for the user that owns the address.
    QTRY_VERIFY(f.log().contains("User Anna logged off"));
}

void TestClientLogin::refusedConnectionMayTryAgain()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    client.send("[AUTHORIZE]Anna,wrong");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown User or Password"});
    // A refused connection may try again on the same socket and succeed.
    QVERIFY(client.login("Anna", "Secret"));
}

void TestClientLogin::closeDuringScanLogsNobodyIn()
{
    ServerFixture f{ServerFixture::quickTiming()};
    // Sixteen users place user16 in the last slot, so the login scan takes longest and the abort
    // can come during it.
    for (int slot = 1; slot <= 16; ++slot)
        f.addUser(slot, QStringLiteral("user%1").arg(slot), "pw", QStringLiteral("u%1@x").arg(slot));
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);
    client.send("[AUTHORIZE]user16,pw");
    client.socket.abort();
    // Whichever happens first, disconnect or login, the session must end up not logged in and the
    // LED off.
    QTRY_VERIFY(f.log().contains("Disconnect") || f.log().contains("logged in"));
    QTest::qWait(100);
    QVERIFY(!f.server.session().loggedIn());
    QVERIFY(!f.view.clientLed);
}

void TestClientLogin::hugeArrivalBeforeLogin()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    // One mebibyte follows the tag with no line end.
    client.send("[AUTHORIZE]" + QByteArray(1 << 20, 'x'));
    QStringList answers = client.readLines(1, 10000);
    // Answers are collected until 300 ms pass without one. Every answer must be an error, and a
    // normal login must still work on the same connection.
    for (QStringList more; !(more = client.linesWithin(300)).isEmpty();)
        answers += more;
    QVERIFY(!answers.isEmpty());
    for (const QString& answer : answers)
        QVERIFY(answer.startsWith("[ERROR]"));
    QVERIFY(client.login("Anna", "Secret"));
}

ROOM_TEST_MAIN(TestClientLogin)
#include "tst_clientlogin.moc"
