/*
 * Tests the browser client, a WebSocket and page server running next to the TCP port and sharing
 * the server's one client slot with TCP clients. Each test builds a WebRoom, which enables the web
 * client on a free port, adds one user and starts hosting. The test then talks to it through
 * BrowserSocket, plain QTcpSocket page requests or TestClient on the TCP port, and checks the
 * messages, the unit's bytes and the protocol log. The tests cover login, commands and status,
 * which client holds the slot when both kinds come, requests that outlive a client, mail of login
 * data, TLS, refusal of connection churn, and Host header checks.
 */
#include "BrowserSocket.h"
#include "Loopback.h"
#include "PseudoTerminal.h"
#include "ScriptedSmtpServer.h"
#include "ServerFixture.h"
#include "SmtpSink.h"
#include "TestMain.h"
#include "ThrowawayCertificate.h"
#include "ToyUnit.h"
#include "transport/ChurnGuard.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTestEventLoop>

namespace {

// The user's name has a non-ASCII letter, so the tests check its encoding on the way to the
// browser and into the log.
const QString Name = QStringLiteral("Jürgen");
const QString Password = QStringLiteral("Geheim");

// A hosting server with the web client on a free port and one user whose name has an umlaut.
struct WebRoom
{
    ServerFixture f;

    // webKeys go into the Web section after Enabled and Port, and otherSections follow as further
    // sections. Port 0 leaves the choice of port to the system, which webPort() reads back.
    explicit WebRoom(const QByteArray& otherSections = {}, const QByteArray& webKeys = {},
                     const Timing& timing = Timing())
        : f("[Web]\r\nEnabled=True\r\nPort=0\r\n" + webKeys + otherSections, timing)
    {
        // Without extra Web keys no certificate is configured, so the plain-HTTP warning is
        // expected and marked as ignored. A test that adds other keys without TLS registers the
        // warning itself, as configuredHostNamesAreAnswered does.
        if (webKeys.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
        f.addUser(1, Name, Password, QStringLiteral("juergen@example.org"));
        f.startHosting();
    }
    quint16 webPort() { return f.server.webTransport()->localPort(); }
    // Waits up to 3 s for the shared client slot to offer itself again after a client leaves.
    bool listeningAgain()
    {
        return QTest::qWaitFor([this] { return f.server.clientSlot().state() == ClientTransport::State::Listening; },
                               3000);
    }
};

} // namespace

class TestWebClient : public QObject
{
    Q_OBJECT

private slots:
    void offUnlessEnabled_data();
    void offUnlessEnabled();
    void loginSendsLabelsInUmlauts();
    void refusedLoginIsLoggedWithBrowsersAddress();
    void commandsReachTheUnit_data();
    void commandsReachTheUnit();
    void statusComesLive();
    void webClientHoldsSlotAgainstTcp();
    void tcpClientHoldsSlotAgainstWeb();
    void pageRequestOutlivesTheClientsLeaving_data();
    void pageRequestOutlivesTheClientsLeaving();
    void secondBrowserIsTurnedAway();
    void browserLeavingDuringLoginScan();
    void loginDeadlineClosesIdleBrowser();
    void loginDataRequest();
    void browserLeavingDuringLoginDataMail_data();
    void browserLeavingDuringLoginDataMail();
    void shutdownTellsTheBrowser();
    void servedOverTlsWithThrowawayCertificate();
    void unusableTlsFilesServeNothingAndAreLoggedOnce();
    void churnIsRefusedOnBothPorts_data();
    void churnIsRefusedOnBothPorts();
    void configuredHostNamesAreAnswered_data();
    void configuredHostNamesAreAnswered();
};

void TestWebClient::offUnlessEnabled_data()
{
    // A missing section, a lower-case true and False each leave the web client off.
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("no section") << QByteArray();
    QTest::newRow("lower-case true") << QByteArray("[Web]\r\nEnabled=true\r\nPort=0\r\n");
    QTest::newRow("False") << QByteArray("[Web]\r\nEnabled=False\r\n");
}

void TestWebClient::offUnlessEnabled()
{
    QFETCH(QByteArray, config);
    ServerFixture f(config);
    // With the web client off there is no web transport, and the client slot is the TCP transport
    // itself.
    QCOMPARE(f.server.webTransport(), nullptr);
    QCOMPARE(&f.server.clientSlot(), static_cast<ClientTransport*>(&f.server.transport()));
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
}

void TestWebClient::loginSendsLabelsInUmlauts()
{
    // The config bytes are Latin-1. The literal is split after each escape because a C++ hex
    // escape would otherwise swallow the following c and e as further hex digits.
    WebRoom room("[RoomConfiguration]\r\nPort1=K\xFC"
                 "che\r\nPort2=Flur\r\nPort3=Bad\r\nPort4=Gro\xDF"
                 "e Lampe\r\nPort5=Rollladen\r\nPort6=Fenster\r\n");
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    browser.send("[AUTHORIZE]" + Name + ',' + Password);
    // One acknowledgement and six labels, which arrive at the browser with the proper letters.
    QCOMPARE(browser.readMessages(7),
             (QStringList{"[AUTHORIZE]", "[LABEL_PORT1]Küche", "[LABEL_PORT2]Flur", "[LABEL_PORT3]Bad",
                          "[LABEL_PORT4]Große Lampe", "[LABEL_PORT5]Rollladen", "[LABEL_PORT6]Fenster"}));
    QVERIFY(room.f.server.session().loggedIn());
    QCOMPARE(room.f.view.clientFrameCaption, "Client Messages - Connected to 127.0.0.1 (User: " + Name + ")");
    const QByteArray log = room.f.log();
    QVERIFY(log.contains("Server         Connection Request by Client with IP: 127.0.0.1"));
    // The log holds the name with a Latin-1 byte, not UTF-8.
    QVERIFY(log.contains("Server         User J\xFCrgen logged in"));
    // Nothing the server sends is a line of its own: the CR LF ends the message.
    QVERIFY(browser.messagesWithin(50).isEmpty());
}

void TestWebClient::refusedLoginIsLoggedWithBrowsersAddress()
{
    WebRoom room;
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    // A command sent before login is answered with an error.
    browser.send("[SWITCH1]on\r\n");
    QCOMPARE(browser.readMessages(1), QStringList{"[ERROR]Unknown Command! Login first!"});
    // This password differs only in case and is refused; the log names the browser's address and
    // the user.
    browser.send("[AUTHORIZE]" + Name + ",geheim");
    QCOMPARE(browser.readMessages(1), QStringList{"[ERROR]Unknown User or Password"});
    QVERIFY(room.f.log().contains("Server         Login refused from 127.0.0.1, user: J\xFCrgen"));
    browser.socket.close();
    QVERIFY(room.listeningAgain());
    // Closing the refused browser still writes a Client line to the log.
    QVERIFY(room.f.log().contains("Client         User "));
}

void TestWebClient::commandsReachTheUnit_data()
{
    // Each row lists the messages sent one by one, the bytes the unit must receive, and the
    // answers expected before the closing [DISCONNECT].
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("unitBytes");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("switch 1 on") << QStringList{"[SWITCH1]on\r\n"} << QByteArray("0") << QStringList();
    QTest::newRow("motor 2 left") << QStringList{"[MOTOR2]left\r\n"} << QByteArray("9") << QStringList();
    QTest::newRow("two lines in one message")
        << QStringList{"[SWITCH2]on\r\n[SWITCH3]OFF\r\n"} << QByteArray("25") << QStringList();
    QTest::newRow("one line in each message")
        << QStringList{"[MOTOR1]right\r\n", "[RESET]\r\n"} << QByteArray(";?") << QStringList();
    // Without a line end, the unit receives nothing and no answer comes.
    QTest::newRow("no line end") << QStringList{"[SWITCH4]on"} << QByteArray() << QStringList();
    // Each message is an arrival of its own: the line end alone is an empty line, not the end of the last.
    QTest::newRow("line end in the next message")
        << QStringList{"[SWITCH4]on", "\r\n"} << QByteArray() << QStringList{"Unknown Command."};
    // An argument with an umlaut gives the unit nothing and gets no answer either.
    QTest::newRow("an umlaut is no argument") << QStringList{"[SWITCH1]än\r\n"} << QByteArray() << QStringList();
}

void TestWebClient::commandsReachTheUnit()
{
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, unitBytes);
    QFETCH(QStringList, answers);
    PseudoTerminal unit;
    // The serial port is opened directly, without the unit link, so the bytes land on the
    // pseudo-terminal just as they are sent.
    WebRoom room("[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
    room.f.server.serial().setPortNumber(1);
    QString error;
    QVERIFY2(room.f.server.serial().open(&error), qPrintable(error));
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    QVERIFY(browser.login(Name, Password));
    for (const QString& message : messages)
        browser.send(message);
    // The answer to a last command tells when the server has dealt with those before it.
    browser.send("[DISCONNECT]\r\n");
    QCOMPARE(browser.readUntil("[DISCONNECT]"), answers + QStringList{"[DISCONNECT]"});
    // Waits 50 ms for the unit's bytes; the rows with empty bytes expect nothing at all.
    QCOMPARE(unit.readAvailable(50), unitBytes);
    // The ? byte of the reset row goes with a pending reset in the poller; no other row may leave
    // a reset pending.
    QCOMPARE(room.f.server.poller().resetPending(), unitBytes.contains('?'));
}

void TestWebClient::statusComesLive()
{
    ToyUnit unit;
    WebRoom room("[Config]\r\nCOM=1\r\nDevice1=" + unit.terminal.devicePath().toUtf8() + "\r\n", {},
                 ServerFixture::quickTiming());
    // The link is started by hand, and status lines then flow to whoever connects.
    room.f.server.unitLink().toggleUnitLink();
    QTRY_VERIFY(room.f.server.unitLink().unitConnected());
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    // Status lines go to whoever is connected, so they may come before the answer to the login.
    browser.send("[AUTHORIZE]" + Name + ',' + Password);
    QVERIFY(browser.readUntil("[LABEL_PORT6]").contains("[AUTHORIZE]"));
    // Collects messages until PORT5 reports right, then checks that the state and the other ports'
    // lines came with them.
    const QStringList tick = browser.readUntil("[PORT5]right");
    QVERIFY2(tick.contains("[STATE]UnitOn") && tick.contains("[PORT1]off") && tick.contains("[PORT6]left"),
             qPrintable(tick.join(' ')));
    browser.send("[SWITCH1]on\r\n[MOTOR1]left\r\n");
    const QStringList later = browser.readUntil("[PORT5]left");
    QVERIFY2(later.contains("[PORT1]on"), qPrintable(later.join(' ')));
    // The toy unit received exactly two command bytes, for the switch and then for the motor.
    QCOMPARE(unit.commands(), QByteArray("0:"));
}

void TestWebClient::webClientHoldsSlotAgainstTcp()
{
    WebRoom room;
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    QVERIFY(browser.login(Name, Password));
    TestClient refused;
    // While a logged-in browser holds the slot, a TCP connection is refused.
    QVERIFY(!refused.connectTo(room.f.port()));
    // The page is still served meanwhile.
    QCOMPARE(fetchPage(room.webPort(), "/").status, 200);
    browser.send("[DISCONNECT]\r\n");
    QCOMPARE(browser.readMessages(1), QStringList{"[DISCONNECT]"});
    browser.socket.close();
    QVERIFY(room.listeningAgain());
    QVERIFY(room.f.log().contains("Client         User J\xFCrgen logged off"));
    TestClient next;
    // Once the browser has left, the slot serves TCP again.
    QVERIFY(next.connectTo(room.f.port()));
    QVERIFY(next.login(Name, Password));
}

void TestWebClient::tcpClientHoldsSlotAgainstWeb()
{
    WebRoom room;
    TestClient client;
    QVERIFY(client.connectTo(room.f.port()));
    QVERIFY(client.login(Name, Password));
    // The page is served and the browser told why its socket closes.
    QCOMPARE(fetchPage(room.webPort(), "/").status, 200);
    BrowserSocket turnedAway;
    QVERIFY(turnedAway.open(room.webPort()));
    // The turned-away browser is told the reason before its socket closes.
    QCOMPARE(turnedAway.readMessages(1), QStringList{"[DISCONNECT]Another client is connected"});
    QVERIFY(turnedAway.waitForClose());
    // The TCP port stays closed while its client is served: legacy clients rely on it.
    TestClient refused;
    QVERIFY(!refused.connectTo(room.f.port()));
    client.close();
    QVERIFY(room.listeningAgain());
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    QVERIFY(browser.login(Name, Password));
    // Two connection requests are logged, one for the TCP client and one for the later browser;
    // the turned-away socket adds none.
    QCOMPARE(room.f.log().count("Connection Request by Client with IP: 127.0.0.1"), 2);
}

void TestWebClient::pageRequestOutlivesTheClientsLeaving_data()
{
    QTest::addColumn<bool>("browser");
    QTest::newRow("TCP client leaves") << false;
    QTest::newRow("browser leaves") << true;
}

void TestWebClient::pageRequestOutlivesTheClientsLeaving()
{
    QFETCH(bool, browser);
    WebRoom room;
    TestClient client;
    BrowserSocket page;
    if (browser) {
        QVERIFY(page.open(room.webPort()));
        QVERIFY(page.login(Name, Password));
    } else {
        QVERIFY(client.connectTo(room.f.port()));
        QVERIFY(client.login(Name, Password));
    }
    QTcpSocket request;
    request.connectToHost(QHostAddress::LocalHost, room.webPort());
    QVERIFY(request.waitForConnected(3000));
    // The request lacks the blank line that ends its headers, so the server is still waiting on it
    // when the client leaves.
    request.write("GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    QTest::qWait(50);
    // The slot is offered again on both ports; the web port was never closed meanwhile.
    if (browser)
        page.socket.close();
    else
        client.close();
    QVERIFY(room.listeningAgain());
    // Completing the request after the slot has reopened must still bring a 200 answer on the same
    // connection.
    request.write("\r\n");
    QVERIFY(QTest::qWaitFor([&] { return request.peek(16).startsWith("HTTP/1.1 200"); }, 3000));
}

void TestWebClient::secondBrowserIsTurnedAway()
{
    WebRoom room;
    BrowserSocket first;
    QVERIFY(first.open(room.webPort()));
    BrowserSocket second;
    QVERIFY(second.open(room.webPort())); // the socket opens, to be told why it closes
    QCOMPARE(second.readMessages(1), QStringList{"[DISCONNECT]Another client is connected"});
    QVERIFY(second.waitForClose());
    // The first, not logged in yet when the second came, goes on undisturbed.
    QVERIFY(first.login(Name, Password));
    BrowserSocket third;
    QVERIFY(third.open(room.webPort()));
    QCOMPARE(third.readMessages(1), QStringList{"[DISCONNECT]Another client is connected"});
    QVERIFY(third.waitForClose());
    first.send("[DISCONNECT]\r\n");
    QCOMPARE(first.readMessages(1), QStringList{"[DISCONNECT]"});
    // Only the first browser is logged as a connection request; the turned-away sockets add no
    // such line.
    QCOMPARE(room.f.log().count("Connection Request by Client"), 1);
}

void TestWebClient::browserLeavingDuringLoginScan()
{
    WebRoom room;
    // Adds users in slots 2 to 16, giving the login scan sixteen slots to go through.
    for (int slot = 2; slot <= 16; ++slot)
        room.f.addUser(slot, QStringLiteral("User%1").arg(slot), QStringLiteral("pw"), QString());
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    // The scan lets events run between the slots; the close comes in among them.
    browser.send("[AUTHORIZE]nobody,wrong");
    // abort drops the connection at once instead of closing it in order.
    browser.socket.abort();
    QVERIFY(room.listeningAgain());
    BrowserSocket next;
    QVERIFY(next.open(room.webPort()));
    // The slot must come back free for the next browser.
    QVERIFY(next.login(Name, Password));
}

void TestWebClient::loginDeadlineClosesIdleBrowser()
{
    WebRoom room("[Config]\r\nLoginTimeout=2\r\n");
    // With the timeout lowered this way, a browser that never logs in must be closed within the
    // 2000 ms wait, and the slot then takes a TCP client.
    room.f.server.listener().setLoginTimeoutSecondMs(100);
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    QVERIFY(browser.waitForClose(2000));
    QVERIFY(room.listeningAgain());
    TestClient next;
    QVERIFY(next.connectTo(room.f.port()));
}

void TestWebClient::loginDataRequest()
{
    WebRoom room;
    SmtpSink sink;
    QVERIFY2(sink.isListening(), qPrintable(sink.errorText()));
    // Points the mail relay at the local SMTP sink.
    room.f.server.ini().WriteINI("Server", sink.address(), "SendMail");
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    // An address alone, with no comma and password, asks for the login data by mail.
    browser.send("[AUTHORIZE]juergen@example.org");
    QCOMPARE(browser.readUntil("[DISCONNECT]Mail sent", 10000),
             (QStringList{"[MAILER]Sending mail....", "[MAILER]Mail sent", "[DISCONNECT]Mail sent"}));
    const QList<SmtpSink::Message> messages = sink.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].rcptTos, QStringList{"juergen@example.org"});
    // The mail carries the user's password, and afterwards no session is logged in.
    QVERIFY(messages[0].data.contains("Geheim"));
    QVERIFY(!room.f.server.session().loggedIn());
}

void TestWebClient::browserLeavingDuringLoginDataMail_data()
{
    QTest::addColumn<bool>("relayAnswers");
    QTest::newRow("relay refuses the connection") << false;
    QTest::newRow("relay answers late") << true;
}

void TestWebClient::browserLeavingDuringLoginDataMail()
{
    QFETCH(bool, relayAnswers);
    WebRoom room({}, {}, ServerFixture::quickTiming());
    ScriptedSmtpServer relay;
    // Reply ticks of 50 ms: the late relay answers after four of them, the refused wait ends after six.
    room.f.server.mailer().setReplyTickInterval(50);
    relay.setReply("greeting", {{"220 late\r\n"}, 200});
    // For the other row, refusingRelay() gives an address where nothing accepts; an empty result
    // would mean no such address was found.
    const QString relayAddress = relayAnswers ? relay.address() : refusingRelay();
    QVERIFY(!relayAddress.isEmpty());
    room.f.server.ini().WriteINI("Server", relayAddress, "SendMail");
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    // A second message in the same write keeps the web socket reading while the mail starts its wait; the
    // browser leaves a moment later, while the mail still waits for its relay.
    browser.socket.sendTextMessage("[AUTHORIZE]juergen@example.org");
    browser.send("[SWITCH1]on\r\n");
    QTimer::singleShot(100, &browser.socket, [&browser] { browser.socket.abort(); });
    // The program's own loop, in which deferred deletions happen as they do in the program.
    QTestEventLoop().enterLoopMSecs(700);
    // Whichever way the relay behaves, the leaving browser is logged off and the slot serves the
    // next browser.
    QVERIFY(room.f.log().contains("Client         User J\xFCrgen logged off"));
    BrowserSocket next;
    QVERIFY(next.open(room.webPort()));
    QVERIFY(next.login(Name, Password));
}

void TestWebClient::shutdownTellsTheBrowser()
{
    WebRoom room;
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort()));
    QVERIFY(browser.login(Name, Password));
    // Shutdown sends the reason to the logged-in browser, closes it and leaves the slot Closed.
    room.f.server.Shutdown();
    QCOMPARE(browser.readMessages(1), QStringList{"[DISCONNECT]due to service work"});
    QVERIFY(browser.waitForClose());
    QCOMPARE(room.f.server.clientSlot().state(), ClientTransport::State::Closed);
}

void TestWebClient::servedOverTlsWithThrowawayCertificate()
{
    QTemporaryDir keys;
    ThrowawayCertificate certificate;
    QString error;
    if (!certificate.make(keys.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    WebRoom room({}, "Certificate=" + certificate.certificateFile().toUtf8() +
                         "\r\nKey=" + certificate.keyFile().toUtf8() + "\r\n");
    // Certificate and key files make the web transport secure.
    QVERIFY(room.f.server.webTransport()->secure());
    const PageAnswer page = fetchPage(room.webPort(), "/", certificate.trusting());
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("Room control"));
    BrowserSocket plain;
    // A plain WebSocket cannot open on the TLS port, and the failed attempt leaves the slot
    // listening.
    QVERIFY(!plain.open(room.webPort()));
    QVERIFY(room.listeningAgain());
    BrowserSocket browser;
    QVERIFY(browser.open(room.webPort(), {}, certificate.trusting()));
    QVERIFY(browser.login(Name, Password));
    QVERIFY(room.f.log().contains("Server         User J\xFCrgen logged in"));
}

void TestWebClient::unusableTlsFilesServeNothingAndAreLoggedOnce()
{
    // Registered before WebRoom so that the warning about the missing files, raised while the room
    // is built, is ignored.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client not served over HTTPS: .*missing-cert.pem"));
    WebRoom room({}, "Certificate=missing-cert.pem\r\nKey=missing-key.pem\r\n");
    // With unusable files, the web port does not listen at all.
    QVERIFY(!room.f.server.webTransport()->portListening());
    // The TCP port serves meanwhile, and a client's coming and going says nothing new.
    TestClient client;
    QVERIFY(client.connectTo(room.f.port()));
    QVERIFY(client.login(Name, Password));
    client.close();
    QVERIFY(room.listeningAgain());
    // One line for the failure, carrying the system's error text for the certificate file.
    QCOMPARE(room.f.log().count("Server         web client not served over HTTPS: "), 1);
    QVERIFY(room.f.log().contains("missing-cert.pem: No such file or directory"));
}

void TestWebClient::churnIsRefusedOnBothPorts_data()
{
    QTest::addColumn<bool>("web");
    QTest::newRow("TCP connections") << false;
    QTest::newRow("web socket upgrades") << true;
}

void TestWebClient::churnIsRefusedOnBothPorts()
{
    QFETCH(bool, web);
    WebRoom room;
    ChurnGuard& guard = room.f.server.churnGuard();
    // Twelve connections per address are allowed before refusals start.
    guard.setLimit(12);
    // Page requests are no connections to the client slot: counted, they would bring the refusals early.
    if (web) {
        // Ten page fetches come first, and they must not count toward the limit.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(fetchPage(room.webPort(), "/icon.svg").status, 200);
    }
    // Connect, junk, close: each answered and logged, up to the limit.
    const auto churn = [&] {
        if (web) {
            BrowserSocket browser;
            if (!browser.open(room.webPort()))
                return false;
            browser.send("junk");
            // Waits for an answer or a close, then counts only an answer, so a socket closed
            // without an answer counts as refused.
            const bool answered = QTest::qWaitFor([&] { return browser.hasMessages() || !browser.isOpen(); }, 1000) &&
                                  browser.hasMessages();
            browser.socket.abort();
            return answered && room.listeningAgain();
        }
        TestClient client;
        if (!client.connectTo(room.f.port()))
            return false;
        client.send("junk");
        const auto answeredOrClosed = [&] {
            return client.socket.bytesAvailable() > 0 || client.socket.state() != QAbstractSocket::ConnectedState;
        };
        const bool answered = QTest::qWaitFor(answeredOrClosed, 1000) && client.socket.bytesAvailable() > 0;
        client.socket.abort();
        return answered && room.listeningAgain();
    };
    // Connections up to the limit are each answered, and the slot reopens after each.
    for (int i = 0; i < guard.limit(); ++i)
        QVERIFY2(churn(), qPrintable(QString::number(i)));
    // Log contents before the refusals, to measure what the refusals add.
    const QByteArray logBefore = room.f.log();
    // Beyond it, closed at once, with one line for all of them.
    for (int i = 0; i < 10; ++i)
        QVERIFY(!churn());
    // Exactly limit connection requests and a single refusal line; the ten refused attempts add
    // under 100 bytes to the log.
    const QByteArray log = room.f.log();
    QCOMPARE(log.count("Connection Request by Client with IP: 127.0.0.1"), guard.limit());
    QCOMPARE(log.count("Server         Connections refused from 127.0.0.1"), 1);
    QVERIFY(log.size() - logBefore.size() < 100);
    // Another address is served as ever.
    TestClient other;
    QVERIFY(other.connectTo(room.f.port(), QHostAddress("127.0.0.2")));
    QVERIFY(other.login(Name, Password));
}

void TestWebClient::configuredHostNamesAreAnswered_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");
    QTest::newRow("first name") << QByteArray("room.example.org") << 200;
    // Matched regardless of case and with the port removed, while the configured list has blanks
    // around its comma.
    QTest::newRow("second name, blanks around it") << QByteArray("Other.Example:8443") << 200;
    // A Host not in the list gets status 421.
    QTest::newRow("a name not listed") << QByteArray("example.org") << 421;
}

void TestWebClient::configuredHostNamesAreAnswered()
{
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
    WebRoom room({}, "HostNames=room.example.org , other.example\r\n");
    QTcpSocket request;
    request.connectToHost(QHostAddress::LocalHost, room.webPort());
    QVERIFY(request.waitForConnected(3000));
    request.write("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    // 12 bytes hold HTTP/1.1, a space and the three-digit status: 9 plus 3.
    QVERIFY(QTest::qWaitFor([&] { return request.peek(16).size() >= 12; }, 3000));
    QCOMPARE(request.peek(12), "HTTP/1.1 " + QByteArray::number(status));
}

ROOM_TEST_MAIN(TestWebClient)
#include "tst_webclient.moc"
