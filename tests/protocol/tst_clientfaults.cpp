/*
 * Checks that the server copes with misbehaving TCP clients: one that stops reading, a connection
 * reset, a thousand quick connect and close cycles, and a ten-megabyte line without end. Another
 * test reads the keep-alive settings of the accepted socket through getsockopt. Most tests end by
 * logging in a fresh client, which proves the client slot was freed.
 */
#include "ServerFixture.h"
#include "TestMain.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

class TestClientFaults : public QObject
{
    Q_OBJECT

private slots:
    void clientThatNeverReadsIsDropped();
    void connectionUsesKeepAlive();
    void resetConnectionEndsLikeAClose();
    void thousandConnectAndCloseCycles();
    void tenMegabyteArrival_data();
    void tenMegabyteArrival();
};

void TestClientFaults::clientThatNeverReadsIsDropped()
{
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QVERIFY(client.login("Anna", "Secret"));
    // Qt stops reading from the socket once its one-byte buffer is full, so the kernel buffers
    // fill up and the server's unsent data grows.
    client.socket.setReadBufferSize(1); // from here on the client takes (almost) nothing off the line
    const QString status = QStringLiteral("[PORT1]on ") + QString(200, u'x');
    qint64 sent = 0;
    // Sends status lines until the server drops the connection, counting each line's length plus
    // two for its line end. The bound of 64 times MaxBufferedBytes stops the loop if the drop
    // never comes.
    while (f.server.transport().state() == ClientTransport::State::Connected &&
           sent < 64 * TcpClientTransport::MaxBufferedBytes) {
        f.server.session().SendToClient(status);
        sent += status.size() + 2;
        // Each step adds 212 (210 characters plus 2), so the remainder falls below 256 about once
        // per 256 KiB sent. Running the event loop then lets the server flush and notice the
        // backlog.
        if (sent % (256 * 1024) < 256)
            QCoreApplication::processEvents();
    }
    QVERIFY2(sent < 64 * TcpClientTransport::MaxBufferedBytes, "the server went on buffering");
    QTRY_VERIFY(f.log().contains("Client         User Anna logged off"));
    QVERIFY(!f.server.session().loggedIn());
    QVERIFY(f.server.listener().hosting());
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "Secret"));
}

void TestClientFaults::connectionUsesKeepAlive()
{
    ServerFixture f;
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);
    const int descriptor = static_cast<int>(f.server.transport().connectionDescriptor());
    // Reads an option of the server's accepted socket; a failed getsockopt gives -1.
    const auto option = [descriptor](int level, int name) {
        int value = 0;
        socklen_t size = sizeof value;
        return ::getsockopt(descriptor, level, name, &value, &size) == 0 ? value : -1;
    };
    QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE);
    // The worst-case time to notice a dead peer is idle time plus interval times probe count, in
    // seconds. For example, 60 + 10 × 6 = 120 stays within 150.
    const int detection = idle + option(IPPROTO_TCP, TCP_KEEPINTVL) * option(IPPROTO_TCP, TCP_KEEPCNT);
    QVERIFY(idle > 0);
    QVERIFY2(detection <= 150, "a vanished client must be noticed within about two minutes");
}

void TestClientFaults::resetConnectionEndsLikeAClose()
{
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QVERIFY(client.login("Anna", "Secret"));
    // A reset instead of a close, as when the peer's network stack gives up on the connection.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(client.socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    client.socket.abort();
    QTRY_VERIFY(f.log().contains("Client         User Anna logged off"));
    // The reset must produce exactly one log-off line.
    QCOMPARE(f.log().count("logged off"), 1);
    QVERIFY(!f.server.session().loggedIn());
    TestClient next;
    QVERIFY(next.connectTo(f.port()));
    QVERIFY(next.login("Anna", "Secret"));
}

void TestClientFaults::thousandConnectAndCloseCycles()
{
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    const quint16 port = f.port();
    TcpClientTransport& socket = f.server.transport();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        QTcpSocket client;
        // From twenty addresses, so that none reaches the churn limit.
        QVERIFY(client.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + cycle % 20))));
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY2(client.waitForConnected(3000), qPrintable(QString::number(cycle) + client.errorString()));
        // Waiting for Connected and then Listening in each cycle ensures that the next connect
        // finds the server listening again.
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == ClientTransport::State::Connected; }, 3000));
        client.disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == ClientTransport::State::Listening; }, 3000));
    }
    TestClient real;
    QVERIFY(real.connectTo(port));
    QVERIFY(real.login("Anna", "Secret"));
    // Each anonymous close logs one Disconnect, so 1000 cycles give exactly 1000 lines.
    QCOMPARE(f.log().count("Server         Disconnect"), 1000);
}

void TestClientFaults::tenMegabyteArrival_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("before login") << false;
    QTest::newRow("after login") << true;
}

void TestClientFaults::tenMegabyteArrival()
{
    QFETCH(bool, loggedIn);
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    {
        TestClient flood;
        QVERIFY(flood.connectTo(f.port()));
        if (loggedIn)
            QVERIFY(flood.login("Anna", "Secret"));
        QByteArray arrival = "[AUTHORIZE]";
        // Ten mebibytes (10 << 20) follow the tag with no line end, so no complete line ever
        // arrives.
        arrival += QByteArray(10 << 20, 'x');
        flood.socket.write(arrival);
        // The server runs in this same process, so events must be processed while writing.
        // Blocking on the writes alone would stall the server's reads.
        while (flood.socket.bytesToWrite() > 0) {
            flood.socket.waitForBytesWritten(100);
            QCoreApplication::processEvents();
        }
        flood.close();
        QVERIFY(flood.waitForClose(20000));
    }
    // Up to 20 s is allowed for the server to get through the flood and listen again.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.transport().state(), ClientTransport::State::Listening, 20000);
    TestClient real;
    QVERIFY(real.connectTo(f.port()));
    QVERIFY(real.login("Anna", "Secret"));
}

ROOM_TEST_MAIN(TestClientFaults)
#include "tst_clientfaults.moc"
