/*
 * Tests WebClientTransport against real sockets on loopback: it serves the web client's page files
 * and carries a browser's text connection over a web socket at /socket. The helpers speak to it at
 * three levels: BrowserSocket for a normal web socket, raw HTTP over QTcpSocket for half-finished,
 * pipelined or foreign requests, and QSslSocket with a throwaway certificate for TLS. Each test
 * makes its own transport; the Web wrapper counts connectionRequest, dataArrival and closedByPeer
 * and accepts requests unless told not to. Cases cover routing, Windows-1252 conversion, Host and
 * Origin checks, bounds on connections, message size and unread answers, silence timeouts, and
 * loading and renewing TLS files.
 */
#include "BrowserSocket.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "ThrowawayCertificate.h"
#include "transport/WebClientTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The warning given when listening without TLS files; matched as a regular expression anywhere in
// the message.
const QRegularExpression PlainNote("web client is served over plain HTTP");

// The transport alone on a free port; each connection request is taken at once unless the test says not.
struct Web
{
    WebClientTransport transport;
    int requests = 0;
    int arrivals = 0;
    int closes = 0;

    // With an empty certificate and key the transport serves plain HTTP. With take set to false,
    // requests are only counted, so a test can call accept() itself or let the browser leave
    // first.
    explicit Web(bool take = true, const QString& certificate = {}, const QString& key = {})
        : transport(certificate, key)
    {
        // The transport is the context object, so these connections end when it is destroyed.
        QObject::connect(&transport, &ClientTransport::connectionRequest, &transport, [this, take] {
            ++requests;
            if (take)
                transport.accept();
        });
        QObject::connect(&transport, &ClientTransport::dataArrival, &transport, [this] { ++arrivals; });
        QObject::connect(&transport, &ClientTransport::closedByPeer, &transport, [this] { ++closes; });
    }
    bool listen()
    {
        // Also asserts that the warning comes: an ignored message that is never emitted fails the
        // test.
        QTest::ignoreMessage(QtWarningMsg, PlainNote);
        // Port 0 lets the system pick a free port, which port() reads back.
        return transport.listen(0);
    }
    quint16 port() const { return transport.localPort(); }
};

// A web socket opened by hand that never answers a ping, as a browser that vanished.
bool openSilentSocket(QTcpSocket& socket, quint16 port)
{
    // The handshake is written by hand, so nothing on this side answers the server's pings.
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return false;
    // No Origin header is sent, which onlyOwnPageMayConnect shows is taken.
    socket.write("GET /socket HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n\r\n");
    // peek, not read, leaves the 101 answer in the buffer for callers that check the stream later.
    return QTest::qWaitFor([&] { return socket.peek(64).startsWith("HTTP/1.1 101"); }, 3000);
}

// A connection to the port from 127.0.0.<address>; none when it could not be made.
std::unique_ptr<QTcpSocket> connectFrom(int address, quint16 port)
{
    // Binding to 127.0.0.N before connecting gives each N its own source address, so the server
    // counts them as different clients.
    auto socket = std::make_unique<QTcpSocket>();
    // If the address cannot be bound, the result is nullptr, which callers check with QVERIFY.
    if (!socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address))))
        return nullptr;
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(3000) ? std::move(socket) : nullptr;
}

// The status of a GET of the page from the given address; 0 without an answer.
int fetchPageFrom(const QHostAddress& from, quint16 port, const std::optional<QSslConfiguration>& tls)
{
    std::unique_ptr<QSslSocket> socket = std::make_unique<QSslSocket>();
    if (!socket->bind(from))
        return 0;
    if (tls) {
        socket->setSslConfiguration(*tls);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // With TLS, the request is written only once the handshake has finished; a failed
        // handshake gives 0.
        if (!QTest::qWaitFor([&] { return socket->isEncrypted(); }, 3000))
            return 0;
    } else {
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // The result of the wait is discarded: on a timeout, answer simply lacks a status line and the
    // function returns 0.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            answer += socket->readAll();
            // Waiting only for the first CRLF is enough, since only the status line is read.
            return answer.contains("\r\n");
        },
        3000));
    // The status is the three characters after "HTTP/1.1 ", e.g. "HTTP/1.1 200 OK" gives 200.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// The headers of a web socket upgrade from a page of the given origin.
QByteArray socketUpgrade(const QByteArray& origin)
{
    // Only header lines are returned, with no blank line; requestStatus adds the CRLF that ends
    // the request.
    return "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\nOrigin: " +
           origin + "\r\n";
}

// Sends a GET of the path with the given Host header (none when empty) and further headers; the status of
// the answer, 0 without one. The connection stays open in client.
int requestStatus(QTcpSocket& client, quint16 port, const QByteArray& path, const QByteArray& host,
                  const QByteArray& headers = {})
{
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(3000))
        return 0;
    const QByteArray hostLine =
        host.isEmpty() ? QByteArray() : "Host: " + QByteArray(host).replace("%1", QByteArray::number(port)) + "\r\n";
    client.write("GET " + path + " HTTP/1.1\r\n" + hostLine + headers + "\r\n");
    // peek keeps the answer in client, so the caller can go on watching the same connection.
    static_cast<void>(QTest::qWaitFor([&] { return client.peek(64).contains("\r\n"); }, 3000));
    const QByteArray answer = client.peek(64);
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// A free port of this machine, for a transport that does not listen at once.
quint16 freePort()
{
    // The probe closes when it goes out of scope, so the port is free again for the transport to
    // listen on later.
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

// A ping as a browser masks it, with the largest payload a ping may carry.
QByteArray pingFrame()
{
    const QByteArray mask("\x01\x02\x03\x04", 4);
    QByteArray frame("\x89\xFD", 2); // final ping, masked, 125 bytes
    frame += mask;
    // Each payload byte is 'p' XORed with mask[i % 4], since a client must mask every frame it
    // sends.
    for (int i = 0; i < 125; ++i)
        frame += char('p' ^ mask[i % 4]);
    return frame;
}

} // namespace

class TestWebClientTransport : public QObject
{
    Q_OBJECT

private slots:
    void pageAndItsParts_data();
    void pageAndItsParts();
    void socketOnlyAtItsPath();
    void textCrossesAsWindows1252();
    void onlyOwnPageMayConnect_data();
    void onlyOwnPageMayConnect();
    void browserLeavingBeforeItIsTakenFreesTheWay();
    void overlongOrBinaryMessageEndsConnection_data();
    void overlongOrBinaryMessageEndsConnection();
    void silentBrowserIsDropped();
    void connectionsAreBounded_data();
    void connectionsAreBounded();
    void requestsKeepAConnection();
    void unreadAnswersAreBounded_data();
    void unreadAnswersAreBounded();
    void closedConnectionsLeaveNothingBehind();
    void withoutTlsFilesServesPlainAndSaysSo();
    void unusableTlsFilesServeNothingUntilTheyLoad_data();
    void unusableTlsFilesServeNothingUntilTheyLoad();
    void renewedCertificateIsTakenUpWhileListening();
    void hostMustNameThisServer_data();
    void hostMustNameThisServer();
    void certificateNamesTheServer_data();
    void certificateNamesTheServer();
    void originMustBeThePageOfTheHost_data();
    void originMustBeThePageOfTheHost();
};

void TestWebClientTransport::pageAndItsParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("page") << "/" << 200 << QByteArray("text/html; charset=utf-8")
                          << QByteArray("<form id=\"login-form\"");
    QTest::newRow("script") << "/app.js" << 200 << QByteArray("text/javascript; charset=utf-8")
                            << QByteArray("new WebSocket(");
    QTest::newRow("style") << "/style.css" << 200 << QByteArray("text/css; charset=utf-8") << QByteArray(".fire");
    QTest::newRow("icon") << "/icon.svg" << 200 << QByteArray("image/svg+xml") << QByteArray("<svg");
    QTest::newRow("no such file") << "/Config.ini" << 404 << QByteArray() << QByteArray();
    // A plain GET of the socket path without upgrade headers gets 426 (Upgrade Required).
    QTest::newRow("socket without upgrade") << "/socket" << 426 << QByteArray() << QByteArray();
}

void TestWebClientTransport::pageAndItsParts()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, content);
    Web web;
    QVERIFY(web.listen());
    // Page fetches never raise a connection request; only upgrades at /socket do, as the final
    // check shows.
    const PageAnswer answer = fetchPage(web.port(), path);
    QCOMPARE(answer.status, status);
    if (status != 200)
        return;
    QCOMPARE(answer.contentType, type);
    QVERIFY(answer.body.contains(content));
    // The policy must be present on every file served, not only on the page.
    QVERIFY(answer.securityPolicy.startsWith("default-src 'self';"));
    QCOMPARE(web.requests, 0);
}

void TestWebClientTransport::socketOnlyAtItsPath()
{
    Web web;
    QVERIFY(web.listen());
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/sockets")}) {
        // One such warning is expected for each refused path, so each attempt must really reach
        // the server.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WebSocket received but .* not handled"));
        BrowserSocket elsewhere;
        // Origin and TLS are left at their defaults; only the path differs from a normal open.
        QVERIFY2(!elsewhere.open(web.port(), {}, {}, path), qPrintable(path));
    }
    QCOMPARE(web.requests, 0);
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    // Only the upgrade at /socket counts as a request, and Web accepts it at once.
    QCOMPARE(web.requests, 1);
    QCOMPARE(web.transport.state(), ClientTransport::State::Connected);
}

void TestWebClientTransport::textCrossesAsWindows1252()
{
    Web web;
    QVERIFY(web.listen());
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    // ü becomes 0xFC and ß 0xDF, € becomes 0x80, and ☃, which Windows-1252 lacks, becomes '?'.
    browser.send("Grüße € ☃\r\n");
    // An empty message raises no arrival, so three sends give two arrivals.
    browser.send("");
    browser.send("[SWITCH1]on");
    QTRY_COMPARE(web.arrivals, 2);
    // Each takeReceived returns one message as sent, CRLF included; an empty array means none is
    // left.
    QCOMPARE(web.transport.takeReceived(), QByteArray("Gr\xFC\xDF"
                                                      "e \x80 ?\r\n"));
    QCOMPARE(web.transport.takeReceived(), QByteArray("[SWITCH1]on"));
    QCOMPARE(web.transport.takeReceived(), QByteArray());
    // Outgoing bytes are read as Windows-1252 and split at CRLF into one message per line without
    // the CRLF, so 0xFC arrives as ü.
    web.transport.send("[LABEL_PORT1]K\xFC"
                       "che\r\n[TEMP]21\r\n[TI");
    QCOMPARE(browser.readMessages(2), (QStringList{"[LABEL_PORT1]Küche", "[TEMP]21"}));
    QVERIFY(browser.messagesWithin(50).isEmpty()); // half a line waits for its end
    // The rest completes the held "[TI" into "[TIME]12:00".
    web.transport.send("ME]12:00\r\n");
    QCOMPARE(browser.readMessages(1), QStringList{"[TIME]12:00"});
    QCOMPARE(web.transport.peerAddress(), QString("127.0.0.1"));
}

void TestWebClientTransport::onlyOwnPageMayConnect_data()
{
    QTest::addColumn<QString>("origin"); // %1 stands for the port
    QTest::addColumn<bool>("taken");
    // A request without an Origin header is taken.
    QTest::newRow("no origin: no browser") << QString() << true;
    QTest::newRow("own page") << "http://127.0.0.1:%1" << true;
    QTest::newRow("another site") << "http://evil.example:%1" << false;
    QTest::newRow("another port") << "http://127.0.0.1:1" << false;
    // The literal "null" origin is refused like a foreign one.
    QTest::newRow("no host") << "null" << false;
}

void TestWebClientTransport::onlyOwnPageMayConnect()
{
    QFETCH(QString, origin);
    QFETCH(bool, taken);
    Web web;
    QVERIFY(web.listen());
    BrowserSocket browser;
    // %1 becomes the listening port, so "own page" names exactly this server.
    QVERIFY(browser.open(web.port(), origin.replace("%1", QString::number(web.port())).toUtf8()));
    if (taken) {
        QCOMPARE(web.requests, 1);
        // A taken browser must stay connected for at least 100 ms.
        QVERIFY(!browser.waitForClose(100));
    } else {
        QVERIFY(browser.waitForClose());
        // The refusal comes after the handshake, as a policy-violated close; no request is raised
        // and the transport keeps listening.
        QCOMPARE(browser.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(web.requests, 0);
        QCOMPARE(web.transport.state(), ClientTransport::State::Listening);
    }
}

void TestWebClientTransport::browserLeavingBeforeItIsTakenFreesTheWay()
{
    // Requests are counted but not accepted, so the first browser is still pending when it leaves.
    Web web(false);
    QVERIFY(web.listen());
    {
        BrowserSocket leaving;
        QVERIFY(leaving.open(web.port()));
        QCOMPARE(web.requests, 1);
        leaving.socket.close();
        QVERIFY(leaving.waitForClose());
    }
    // Gives the transport time to handle the close before the next browser arrives.
    QTest::qWait(50);
    BrowserSocket next;
    QVERIFY(next.open(web.port()));
    QCOMPARE(web.requests, 2);
    // Accepting now takes the second browser, so the first one's pending place has been freed.
    web.transport.accept();
    QCOMPARE(web.transport.state(), ClientTransport::State::Connected);
    QVERIFY(next.messagesWithin(50).isEmpty()); // not turned away
}

void TestWebClientTransport::overlongOrBinaryMessageEndsConnection_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("closeCode");
    // One byte over MaxMessageBytes closes with too-much-data; a binary message of any size closes
    // with datatype-not-supported.
    QTest::newRow("over the bound") << false << int(WebClientTransport::MaxMessageBytes + 1)
                                    << int(QWebSocketProtocol::CloseCodeTooMuchData);
    QTest::newRow("bytes") << true << 4 << int(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
}

void TestWebClientTransport::overlongOrBinaryMessageEndsConnection()
{
    QFETCH(bool, binary);
    QFETCH(int, size);
    QFETCH(int, closeCode);
    Web web;
    QVERIFY(web.listen());
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    // A message of the largest size still arrives.
    browser.send(QString(WebClientTransport::MaxMessageBytes, u'a'));
    QTRY_COMPARE(web.arrivals, 1);
    // The message is ASCII, so its character count equals its byte count after conversion.
    QCOMPARE(web.transport.takeReceived().size(), WebClientTransport::MaxMessageBytes);
    if (binary)
        browser.socket.sendBinaryMessage(QByteArray(size, 'b'));
    else
        browser.send(QString(size, u'a'));
    QVERIFY(browser.waitForClose());
    QCOMPARE(int(browser.socket.closeCode()), closeCode);
    // closedByPeer fires once, and arrivals stays 1 because the offending message is never
    // delivered.
    QTRY_COMPARE(web.closes, 1);
    QCOMPARE(web.arrivals, 1);
}

void TestWebClientTransport::silentBrowserIsDropped()
{
    Web web;
    // A ping every 25 ms and a drop after 150 ms without an answer keep this test short.
    web.transport.setTiming({.pingIntervalMs = 25, .silentLimitMs = 150});
    QVERIFY(web.listen());
    // A browser answers the pings by itself and stays.
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    // 400 ms is more than twice the silent limit, so a browser that answers pings must survive it.
    QVERIFY(!browser.waitForClose(400));
    QCOMPARE(web.closes, 0);
    browser.socket.close();
    QTRY_COMPARE(web.closes, 1);
    // The test puts the transport back to listening on the same port before the next connection.
    QVERIFY(web.transport.listen(web.port()));
    QTcpSocket silent;
    QVERIFY(openSilentSocket(silent, web.port()));
    // The count includes the first browser, so 2 means the silent socket was taken.
    QTRY_COMPARE(web.requests, 2);
    // The silent socket never answers pings, so it is dropped after the silent limit; 2000 ms
    // leaves room on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(web.closes, 2, 2000);
    QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
}

void TestWebClientTransport::connectionsAreBounded_data()
{
    QTest::addColumn<int>("addresses"); // each holding its share of connections
    QTest::addColumn<bool>("tls");
    QTest::newRow("one address") << 1 << false;
    QTest::newRow("one address, silent handshakes") << 1 << true;
    // Integer division gives the number of addresses that together, each at MaxPerAddress, fill
    // MaxConnections.
    QTest::newRow("every address") << WebConnections::MaxConnections / WebConnections::MaxPerAddress << false;
}

void TestWebClientTransport::connectionsAreBounded()
{
    QFETCH(int, addresses);
    QFETCH(bool, tls);
    TestFolder folder;
    ThrowawayCertificate certificate;
    QString error;
    if (tls && !certificate.make(folder.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    Web web(true, certificate.certificateFile(), certificate.keyFile());
    // Held connections that never complete a request are closed after 400 ms, well within the 3000
    // ms wait below.
    web.transport.setTiming({.requestTimeMs = 400});
    // With TLS files the plain-HTTP warning is not expected, so listen is called directly rather
    // than through web.listen().
    if (tls)
        QVERIFY(web.transport.listen(0));
    else
        QVERIFY(web.listen());
    const std::optional<QSslConfiguration> trust =
        tls ? std::optional<QSslConfiguration>(certificate.trusting()) : std::nullopt;
    BrowserSocket browser; // a web socket counts, but is bounded by itself, not by the request time
    QVERIFY(browser.open(web.port(), {}, trust));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int address = 1; address <= addresses; ++address) {
        const int share = WebConnections::MaxPerAddress - (address == 1 ? 1 : 0);
        for (int i = 0; i < share; ++i) {
            held.push_back(connectFrom(address, web.port()));
            QVERIFY(held.back());
            // Plain connections start a request that never ends; TLS ones send nothing at all, a
            // handshake that never starts.
            if (!tls)
                held.back()->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: "); // never ends
        }
    }
    QTest::qWait(100);
    // One more from an address that holds its share, or from any address once the port is full, is closed.
    const std::unique_ptr<QTcpSocket> oneTooMany = connectFrom(addresses, web.port());
    QVERIFY(oneTooMany);
    QVERIFY(QTest::qWaitFor([&] { return oneTooMany->state() == QAbstractSocket::UnconnectedState; }, 1000));
    // Refusing the extra connection must close none of the held ones.
    for (const auto& socket : held)
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState);
    // Another address still gets the page while the port has room.
    if (addresses == 1)
        QCOMPARE(fetchPageFrom(QHostAddress("127.0.0.9"), web.port(), trust), 200);
    // Connections without a complete request end with their request time, and the port serves again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // All held connections must end on their request time.
            return std::all_of(held.begin(), held.end(),
                               [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        },
        3000));
    // Afterwards the port serves again, over TLS when the row uses it.
    QCOMPARE(fetchPage(web.port(), "/", trust).status, 200);
    // The web socket outlives the request time that ended the held connections.
    QVERIFY(browser.isOpen());
}

void TestWebClientTransport::requestsKeepAConnection()
{
    Web web;
    // With a 300 ms request time and a request every 150 ms, each completed request restarts the
    // timer; six rounds run well past 300 ms.
    web.transport.setTiming({.requestTimeMs = 300});
    QVERIFY(web.listen());
    const std::unique_ptr<QTcpSocket> client = connectFrom(1, web.port());
    QVERIFY(client);
    // A request every 150 ms keeps the connection past several request times.
    for (int i = 0; i < 6; ++i) {
        client->write("GET /icon.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // readAll consumes each answer, so the next round sees only its own.
        QVERIFY(QTest::qWaitFor([&] { return client->readAll().contains("</svg>"); }, 1000));
        QTest::qWait(150);
    }
    QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
    // Once requests stop, the idle connection is closed.
    QVERIFY(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 2000));
}

void TestWebClientTransport::unreadAnswersAreBounded_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("webSocket");
    QTest::addColumn<int>("batch"); // sent at each look
    // Pipelined requests whose answers pile up unread.
    QTest::newRow("pipelined page requests")
        << QByteArray("GET /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << false << 20;
    // Pings before any login, each answered by a pong of the same 125 bytes that the client never
    // reads.
    QTest::newRow("pings before login") << pingFrame() << true << 500;
}

void TestWebClientTransport::unreadAnswersAreBounded()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, webSocket);
    QFETCH(int, batch);
    Web web;
    QVERIFY(web.listen());
    QTcpSocket client;
    client.setReadBufferSize(1024); // reads no more: the rest piles up
    if (webSocket)
        QVERIFY(openSilentSocket(client, web.port()));
    else
        client.connectToHost(QHostAddress::LocalHost, web.port());
    QVERIFY(client.waitForConnected(3000));
    // Waits until the transport holds the accepted socket as a child, so that no children later
    // means it was deleted, not merely never seen.
    QTRY_VERIFY(!web.transport.findChildren<QTcpSocket*>().isEmpty());
    // A steady stream, as a script sends it; the server closes the connection and keeps nothing of it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < batch; ++i)
                client.write(request);
            // Keeps writing batches until the server has dropped and deleted its socket for this
            // client.
            return web.transport.findChildren<QTcpSocket*>().isEmpty();
        },
        5000));
    // Only the web socket was a taken connection, so only it raises closedByPeer when dropped.
    QCOMPARE(web.closes, webSocket ? 1 : 0);
    // The port still serves others afterwards.
    QCOMPARE(fetchPage(web.port(), "/").status, 200);
}

void TestWebClientTransport::closedConnectionsLeaveNothingBehind()
{
    Web web;
    QVERIFY(web.listen());
    for (int round = 0; round < 3; ++round) {
        BrowserSocket taken;
        QVERIFY(taken.open(web.port()));
        BrowserSocket turnedAway;
        // With one browser taken, a second one is turned away by a close, and the page is still
        // served.
        QVERIFY(turnedAway.open(web.port()));
        QVERIFY(turnedAway.waitForClose());
        QCOMPARE(fetchPage(web.port(), "/").status, 200);
        taken.socket.close();
        QTRY_COMPARE(web.closes, round + 1);
        // The transport is put back to listening before the next round.
        QVERIFY(web.transport.listen(web.port()));
    }
    // After three rounds every web socket and TCP socket that was created must have been deleted,
    // not only closed.
    QTRY_COMPARE(web.transport.findChildren<QWebSocket*>().size(), 0);
    QTRY_COMPARE(web.transport.findChildren<QTcpSocket*>().size(), 0);
}

void TestWebClientTransport::withoutTlsFilesServesPlainAndSaysSo()
{
    WebClientTransport transport({}, {});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("served over plain HTTP.*set Certificate and Key"));
    QVERIFY(transport.listen(0));
    QVERIFY(!transport.secure());
    QCOMPARE(fetchPage(transport.localPort(), "/").status, 200);
    // Said once, not at every new listening.
    QTest::failOnWarning(PlainNote);
    // A second listen on the same port must not repeat the plain-HTTP note.
    QVERIFY(transport.listen(transport.localPort()));
}

void TestWebClientTransport::unusableTlsFilesServeNothingUntilTheyLoad_data()
{
    QTest::addColumn<QString>("certificate"); // "good" and "garbage" stand for such files
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no key") << "good"
                            << ""
                            << "Certificate and Key of [Web] in Config.ini must both be set";
    QTest::newRow("certificate missing") << "missing"
                                         << "good"
                                         << "renewed-cert.pem: ";
    QTest::newRow("certificate is none") << "garbage"
                                         << "good"
                                         << "renewed-cert.pem: no PEM certificate";
    QTest::newRow("key is none") << "good"
                                 << "garbage"
                                 << "renewed-key.pem: no unencrypted PEM private key";
}

void TestWebClientTransport::unusableTlsFilesServeNothingUntilTheyLoad()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    TestFolder folder;
    ThrowawayCertificate good;
    QString error;
    if (!good.make(folder.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    // The configured files, as a renewal leaves them: missing, half-written, or good.
    const QString certificateFile = folder.file("renewed-cert.pem");
    // An empty key setting keeps keyFile empty, so the transport gets no key file at all.
    const QString keyFile = key.isEmpty() ? QString() : folder.file("renewed-key.pem");
    // Removes the target, then copies the good file, writes a PEM-shaped block that is neither
    // certificate nor key, or for any other kind leaves it absent.
    const auto place = [&](const QString& kind, const QString& from, const QString& to) {
        QFile::remove(to);
        if (kind == "good")
            QVERIFY(QFile::copy(from, to));
        else if (kind == "garbage")
            folder.writeFile(QFileInfo(to).fileName(), "-----BEGIN NOTHING-----\nAAAA\n-----END NOTHING-----\n");
    };
    place(certificate, good.certificateFile(), certificateFile);
    if (!keyFile.isEmpty())
        place(key, good.keyFile(), keyFile);
    WebClientTransport transport(certificateFile, keyFile);
    // Files are retried every 100 ms, so within the 350 ms wait below they are tried several
    // times.
    transport.setTiming({.tlsRetryMs = 100, .tlsSettleMs = 20});
    QSignalSpy notices(&transport, &WebClientTransport::notice);
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("web client not served over HTTPS: .*" + QRegularExpression::escape(reason)));
    // The port is chosen in advance because the transport does not listen at once when its files
    // are unusable.
    const quint16 port = freePort();
    QVERIFY(transport.listen(port));
    QVERIFY(!transport.portListening());
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, port);
    // Nothing accepts on the port while the files are unusable, not even plain HTTP.
    QVERIFY(!plain.waitForConnected(1000));
    // Said once, however often the files are tried meanwhile.
    QTest::qWait(350);
    // One notice despite several retries.
    QCOMPARE(notices.size(), 1);
    // The test stops here when the key setting itself is empty.
    if (keyFile.isEmpty())
        return; // a missing setting cannot mend itself
    // Good files placed later are picked up by the retry, on the same port; the second notice
    // announces HTTPS.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client served over HTTPS"));
    place("good", good.certificateFile(), certificateFile);
    place("good", good.keyFile(), keyFile);
    QTRY_VERIFY(transport.secure());
    QCOMPARE(transport.localPort(), port);
    QCOMPARE(fetchPage(port, "/", good.trusting()).status, 200);
    QCOMPARE(notices.size(), 2);
}

void TestWebClientTransport::renewedCertificateIsTakenUpWhileListening()
{
    TestFolder folder;
    QTemporaryDir renewal;
    ThrowawayCertificate first;
    ThrowawayCertificate renewed;
    QString error;
    if (!first.make(folder.path(), &error) || !renewed.make(renewal.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    WebClientTransport transport(first.certificateFile(), first.keyFile());
    // A retry interval of a minute is longer than the test, so the renewal must be taken up
    // without waiting for it.
    transport.setTiming({.tlsRetryMs = 60000, .tlsSettleMs = 20});
    QVERIFY(transport.listen(0));
    QVERIFY(transport.secure());
    const QSslConfiguration trustingFirst = first.trusting();
    QCOMPARE(fetchPage(transport.localPort(), "/", trustingFirst).status, 200);
    // Replaced as renewals do, by renaming new files over the old ones; the port keeps listening.
    QVERIFY(QFile::copy(renewed.keyFile(), folder.file("key.new")));
    // Copies go to temporary names first, then each is renamed over the configured path, so every
    // configured file is replaced in one step, the key first.
    QVERIFY(QFile::copy(renewed.certificateFile(), folder.file("cert.new")));
    QVERIFY(::rename(qPrintable(folder.file("key.new")), qPrintable(first.keyFile())) == 0);
    QVERIFY(::rename(qPrintable(folder.file("cert.new")), qPrintable(first.certificateFile())) == 0);
    // The new certificate is served without the port closing.
    QTRY_COMPARE(fetchPage(transport.localPort(), "/", renewed.trusting()).status, 200);
    // A client that trusts only the first certificate now fails its handshake, so the status is 0.
    QCOMPARE(fetchPage(transport.localPort(), "/", trustingFirst).status, 0);
}

void TestWebClientTransport::hostMustNameThisServer_data()
{
    QTest::addColumn<QByteArray>("host"); // %1 stands for the port
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    // An IP literal is accepted as Host, whatever its address or port.
    QTest::newRow("IPv4 literal") << QByteArray("127.0.0.1:%1") << QByteArray("/") << 200;
    QTest::newRow("another IPv4 literal, forwarded") << QByteArray("203.0.113.7:8080") << QByteArray("/") << 200;
    QTest::newRow("IPv6 literal") << QByteArray("[::1]:%1") << QByteArray("/") << 200;
    // localhost is matched regardless of case.
    QTest::newRow("localhost") << QByteArray("LocalHost:%1") << QByteArray("/") << 200;
    QTest::newRow("machine's name") << QHostInfo::localHostName().toUtf8() << QByteArray("/") << 200;
    // A name given to the constructor is accepted on any path.
    QTest::newRow("configured name") << QByteArray("room.example.org") << QByteArray("/app.js") << 200;
    QTest::newRow("unknown path, own name") << QByteArray("localhost") << QByteArray("/x") << 404;
    // Any other name gets 421 (Misdirected Request), with or without a port.
    QTest::newRow("foreign name") << QByteArray("evil.example:%1") << QByteArray("/") << 421;
    // The Host check comes before the path lookup, so a foreign name gets 421 even where its path
    // would give 404.
    QTest::newRow("foreign name, unknown path") << QByteArray("evil.example") << QByteArray("/x") << 421;
    // A name that only begins with an IP literal is still treated as a name.
    QTest::newRow("name ending in a literal") << QByteArray("127.0.0.1.evil.example") << QByteArray("/") << 421;
    // requestStatus sends no Host line for an empty host.
    QTest::newRow("no host") << QByteArray() << QByteArray("/") << 421;
    // The upgrade also comes from a foreign origin, and the Host check refuses it before any
    // upgrade.
    QTest::newRow("socket under a foreign name") << QByteArray("evil.example:%1") << QByteArray("/socket") << 421;
}

void TestWebClientTransport::hostMustNameThisServer()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    // The third argument lists names accepted as Host besides the machine's own.
    WebClientTransport transport({}, {}, {"room.example.org", "other.example.org"});
    QTest::ignoreMessage(QtWarningMsg, PlainNote);
    QVERIFY(transport.listen(0));
    QSignalSpy requests(&transport, &ClientTransport::connectionRequest);
    QTcpSocket client;
    const QByteArray upgrade = path == "/socket" ? socketUpgrade("http://evil.example") : QByteArray();
    QCOMPARE(requestStatus(client, transport.localPort(), path, host, upgrade), status);
    // No row may raise a connection request, not even the socket row.
    QTest::qWait(50);
    QCOMPARE(requests.size(), 0);
}

void TestWebClientTransport::certificateNamesTheServer_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");
    // The certificate's DNS name is matched regardless of case.
    QTest::newRow("the certificate's name") << QByteArray("Room.Internal") << 200;
    QTest::newRow("another name") << QByteArray("other.internal") << 421;
}

void TestWebClientTransport::certificateNamesTheServer()
{
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    TestFolder folder;
    ThrowawayCertificate certificate;
    QString error;
    if (!certificate.make(folder.path(), &error, "IP:127.0.0.1,DNS:room.internal"))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    WebClientTransport transport(certificate.certificateFile(), certificate.keyFile());
    QVERIFY(transport.listen(0));
    QSslSocket client;
    client.setSslConfiguration(certificate.trusting());
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), transport.localPort());
    QVERIFY(QTest::qWaitFor([&] { return client.isEncrypted(); }, 3000));
    client.write("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    // 12 bytes are "HTTP/1.1 " plus the three status digits.
    QVERIFY(QTest::qWaitFor([&] { return client.peek(16).size() >= 12; }, 3000));
    QCOMPARE(client.peek(12), "HTTP/1.1 " + QByteArray::number(status));
}

void TestWebClientTransport::originMustBeThePageOfTheHost_data()
{
    QTest::addColumn<QByteArray>("host"); // %1 stands for the port
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<bool>("taken");
    // The origin must be the page under the same scheme, host spelling and port as the Host of the
    // upgrade request.
    QTest::newRow("page under its address") << QByteArray("127.0.0.1:%1") << QByteArray("http://127.0.0.1:%1") << true;
    QTest::newRow("page under its name") << QByteArray("localhost:%1") << QByteArray("http://localhost:%1") << true;
    // The same machine under a different spelling does not count.
    QTest::newRow("page under another of its names")
        << QByteArray("localhost:%1") << QByteArray("http://127.0.0.1:%1") << false;
    QTest::newRow("another port") << QByteArray("127.0.0.1:%1") << QByteArray("http://127.0.0.1:1") << false;
    // https is refused because this transport serves plain HTTP here.
    QTest::newRow("scheme not in use") << QByteArray("127.0.0.1:%1") << QByteArray("https://127.0.0.1:%1") << false;
    // A Host without a port matches an origin without one.
    QTest::newRow("default port") << QByteArray("127.0.0.1") << QByteArray("http://127.0.0.1") << true;
}

void TestWebClientTransport::originMustBeThePageOfTheHost()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, origin);
    QFETCH(bool, taken);
    Web web(false);
    QVERIFY(web.listen());
    const QByteArray port = QByteArray::number(web.port());
    QTcpSocket client;
    // Every row gets 101, so a refusal comes only after the handshake.
    QCOMPARE(requestStatus(client, web.port(), "/socket", host.replace("%1", port),
                           socketUpgrade(origin.replace("%1", port))),
             101);
    // Gives the transport time to raise a request for an accepted origin.
    QTest::qWait(100);
    QCOMPARE(web.requests, taken ? 1 : 0);
    // A refused origin is closed by the server.
    if (!taken)
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
}

ROOM_TEST_MAIN(TestWebClientTransport)
#include "tst_webclienttransport.moc"
