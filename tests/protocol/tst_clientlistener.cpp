/*
 * Checks how the client transport moves between listening, connected and closed as clients come
 * and go and the operator toggles hosting, and what the view and log show. It also covers a second
 * client refused while one is served, and a port already taken at start. A port taken by another
 * program while a client is connected must be retried at the relisten interval until it is free.
 */
#include "ServerFixture.h"
#include "TestMain.h"

#include <QTcpServer>

class TestClientListener : public QObject
{
    Q_OBJECT

private slots:
    void loggedInClientLeavesAndServerListensAgain();
    void anonymousCloseListensAgainAtOnce();
    void stopHostingWithLoggedInClient();
    void stopHostingWithoutClientKeepsListening();
    void secondClientIsRefusedFirstUndisturbed();
    void refusedLoginCloseTakesLoggedInBranch();
    void portInUseIsNotReportedAsHosting();
    void portTakenWhileConnectedIsTriedAgain_data();
    void portTakenWhileConnectedIsTriedAgain();
};

void TestClientListener::loggedInClientLeavesAndServerListensAgain()
{
    ServerFixture f;
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    QCOMPARE(f.view.displays[2], QString("hosting..."));
    QVERIFY(f.view.hostPicture);
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    // The name matches in any letter case, while the caption shows the stored spelling.
    QVERIFY(client.login("anna", "pw"));
    QVERIFY(f.view.clientLed);
    QCOMPARE(f.view.clientFrameCaption, QString("Client Messages - Connected to 127.0.0.1 (User: Anna)"));
    client.close();
    QTRY_VERIFY(!f.view.clientLed);
    // After the client leaves, the caption goes back to its bare text, trailing space included.
    QCOMPARE(f.view.clientFrameCaption, QString("Client Messages "));
    const QByteArray log = f.log();
    QVERIFY(log.contains("Connection Request by Client with IP: 127.0.0.1"));
    QVERIFY(log.contains("User Anna logged in"));
    QVERIFY(log.contains("Client         User Anna logged off"));
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "pw"));
}

void TestClientListener::anonymousCloseListensAgainAtOnce()
{
    ServerFixture f;
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);
    client.close();
    // A client that closes without logging in is logged as a Disconnect, and hosting stays on.
    QTRY_COMPARE(f.view.displays[2], QString("Disconnected"));
    QVERIFY(f.log().contains("Server         Disconnect"));
    QVERIFY(f.view.hostPicture);
    QVERIFY(f.server.listener().hosting());
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "pw"));
}

void TestClientListener::stopHostingWithLoggedInClient()
{
    ServerFixture f;
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QVERIFY(client.login("Anna", "pw"));
    // Stopping hosting while a client is logged in sends it [DISCONNECT] twice and turns both
    // indicators off. Once the client closes, the transport is Closed rather than Listening.
    f.server.listener().toggleHosting();
    QCOMPARE(client.readLines(2), (QStringList{"[DISCONNECT]", "[DISCONNECT]"}));
    QVERIFY(f.log().contains("Server         Connection closed"));
    QVERIFY(!f.view.hostPicture);
    QVERIFY(!f.view.clientLed);
    client.close();
    QTRY_COMPARE(f.view.displays[2], QString("Disconnected"));
    QCOMPARE(f.server.transport().state(), ClientTransport::State::Closed);
}

void TestClientListener::stopHostingWithoutClientKeepsListening()
{
    ServerFixture f;
    f.startHosting();
    // Turning hosting off with no client changes only the flag, display and log. A connect still
    // reaches Connected.
    f.server.listener().toggleHosting();
    QCOMPARE(f.view.displays[2], QString("Host-Mode disabled."));
    QVERIFY(f.log().contains("Server         Host-Mode disabled "));
    QVERIFY(!f.server.listener().hosting());
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);
}

void TestClientListener::secondClientIsRefusedFirstUndisturbed()
{
    ServerFixture f;
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    const quint16 port = f.port();
    TestClient first;
    QVERIFY(first.connectTo(port));
    QVERIFY(first.login("Anna", "pw"));
    TestClient second;
    second.socket.connectToHost(QHostAddress::LocalHost, port);
    // While one client is served nobody listens on the port, so the second connect must fail
    // within a second, and the first client keeps working.
    QVERIFY(!second.socket.waitForConnected(1000));
    first.send("[SWITCH1]on\r\n");
    QTRY_VERIFY(f.log().contains("Client         [SWITCH1]on"));
    QCOMPARE(first.socket.state(), QAbstractSocket::ConnectedState);
}

void TestClientListener::refusedLoginCloseTakesLoggedInBranch()
{
    ServerFixture f;
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    // There is no line end, because a CRLF after an [AUTHORIZE] line would count as part of the
    // password.
    client.send("[AUTHORIZE]Anna,wrong");
    QCOMPARE(client.readLines(1), QStringList{"[ERROR]Unknown User or Password"});
    client.close();
    QTRY_VERIFY(f.log().contains(" logged off"));
    // A refused connection's close is logged as a log-off of user leer, and display 2 returns to
    // hosting.
    QVERIFY(f.log().contains("Client         User leer logged off"));
    QCOMPARE(f.view.displays[2], QString("hosting..."));
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
}

void TestClientListener::portInUseIsNotReportedAsHosting()
{
    ServerFixture f;
    QTcpServer occupant;
    // The occupant takes a free port on all IPv4 addresses, so the server's listen on that port
    // fails. Hosting stays off and display 2 shows an error.
    QVERIFY(occupant.listen(QHostAddress::AnyIPv4));
    f.server.listener().setPort(occupant.serverPort());
    f.startHosting();
    QVERIFY(!f.server.listener().hosting());
    QVERIFY(!f.view.hostPicture);
    QVERIFY(f.view.displays[2].startsWith("Int: "));
    QVERIFY(f.log().contains("Attempted to host: "));
}

void TestClientListener::portTakenWhileConnectedIsTriedAgain_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("operatorStops");
    QTest::addColumn<bool>("webOn"); // the web port listens on while a client is served; the client port is taken
    QTest::newRow("logged-in client leaves") << true << false << false;
    QTest::newRow("anonymous client leaves") << false << false << false;
    QTest::newRow("operator stops hosting meanwhile") << true << true << false;
    QTest::newRow("web client on") << true << false << true;
}

void TestClientListener::portTakenWhileConnectedIsTriedAgain()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, operatorStops);
    QFETCH(bool, webOn);
    Timing timing;
    // A 50 ms relisten interval keeps the retry waits in this test short.
    timing.relistenMs = 50;
    ServerFixture f(webOn ? QByteArray("[Web]\r\nEnabled=True\r\nPort=0\r\n") : QByteArray(), timing);
    f.addUser(1, "Anna", "pw", "anna@example.org");
    f.startHosting();
    const quint16 port = f.port();
    const auto slotState = [&f] { return f.server.clientSlot().state(); };
    TestClient client;
    QVERIFY(client.connectTo(port));
    if (loggedIn)
        QVERIFY(client.login("Anna", "pw"));
    else
        QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);
    // Another program takes the port while nobody listens on it.
    QTcpServer occupant;
    // This bind only works because the server is not listening while a client is connected.
    QVERIFY(occupant.listen(QHostAddress::AnyIPv4, port));
    client.close();
    // When the client leaves, the server fails to listen once, logs the attempt and keeps hosting
    // shown.
    QTRY_VERIFY(f.log().contains("Attempted to host: "));
    QVERIFY(f.server.listener().hosting());
    QVERIFY(f.view.hostPicture);
    QVERIFY(f.view.displays[2].startsWith("Int: "));
    QTest::qWait(5 * timing.relistenMs);
    // Five more intervals must not add a second "Attempted to host" line, so later retries stay
    // silent.
    QCOMPARE(f.log().count("Attempted to host: "), 1);
    if (operatorStops) {
        f.server.listener().toggleHosting();
        QVERIFY(!f.view.hostPicture);
    }
    occupant.close();
    // If the operator stopped hosting meanwhile, freeing the port must not bring listening back,
    // and the slot stays Closed.
    if (operatorStops) {
        QTest::qWait(5 * timing.relistenMs);
        QCOMPARE(slotState(), ClientTransport::State::Closed);
        return;
    }
    // Otherwise a retry after the occupant closes makes the slot and transport Listening, and the
    // web transport too when it is enabled.
    QTRY_COMPARE(slotState(), ClientTransport::State::Listening);
    QCOMPARE(f.server.transport().state(), ClientTransport::State::Listening);
    if (webOn)
        QCOMPARE(f.server.webTransport()->state(), ClientTransport::State::Listening);
    QCOMPARE(f.view.displays[2], QString("hosting..."));
    // The last log line is the hosting message padded to 57 characters plus CRLF, so nothing was
    // logged after the successful retry.
    QVERIFY(f.log().endsWith(QByteArray("Server         hosting").leftJustified(57) + "\r\n"));
    TestClient next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.login("Anna", "pw"));
}

ROOM_TEST_MAIN(TestClientListener)
#include "tst_clientlistener.moc"
