#include "BrowserSocket.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "ThrowawayCertificate.h"
#include "transport/WebClientTransport.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

const QRegularExpression PlainNote("web client is served over plain HTTP");

// The transport alone on a free port; each connection request is taken at once unless the test says not.
struct Web
{
    WebClientTransport transport;
    int requests = 0;
    int arrivals = 0;
    int closes = 0;

    explicit Web(bool take = true, const QString& certificate = {}, const QString& key = {})
        : transport(certificate, key)
    {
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
        QTest::ignoreMessage(QtWarningMsg, PlainNote);
        return transport.listen(0);
    }
    quint16 port() const { return transport.localPort(); }
};

// A web socket opened by hand that never answers a ping, as a browser that vanished.
bool openSilentSocket(QTcpSocket& socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write("GET /socket HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n\r\n");
    return QTest::qWaitFor([&] { return socket.peek(64).startsWith("HTTP/1.1 101"); }, 3000);
}

// A connection to the port from 127.0.0.<address>; none when it could not be made.
std::unique_ptr<QTcpSocket> connectFrom(int address, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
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
        if (!QTest::qWaitFor([&] { return socket->isEncrypted(); }, 3000))
            return 0;
    } else {
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            answer += socket->readAll();
            return answer.contains("\r\n");
        },
        3000));
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// A ping as a browser masks it, with the largest payload a ping may carry.
QByteArray pingFrame()
{
    const QByteArray mask("\x01\x02\x03\x04", 4);
    QByteArray frame("\x89\xFD", 2); // final ping, masked, 125 bytes
    frame += mask;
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
    void unusableTlsFilesServePlainAndSaySo_data();
    void unusableTlsFilesServePlainAndSaySo();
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
    const PageAnswer answer = fetchPage(web.port(), path);
    QCOMPARE(answer.status, status);
    if (status != 200)
        return;
    QCOMPARE(answer.contentType, type);
    QVERIFY(answer.body.contains(content));
    QVERIFY(answer.securityPolicy.startsWith("default-src 'self';"));
    QCOMPARE(web.requests, 0);
}

void TestWebClientTransport::socketOnlyAtItsPath()
{
    Web web;
    QVERIFY(web.listen());
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/sockets")}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WebSocket received but .* not handled"));
        BrowserSocket elsewhere;
        QVERIFY2(!elsewhere.open(web.port(), {}, {}, path), qPrintable(path));
    }
    QCOMPARE(web.requests, 0);
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    QCOMPARE(web.requests, 1);
    QCOMPARE(web.transport.state(), ClientTransport::State::Connected);
}

void TestWebClientTransport::textCrossesAsWindows1252()
{
    Web web;
    QVERIFY(web.listen());
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    browser.send("Grüße € ☃\r\n");
    browser.send("");
    browser.send("[SWITCH1]on");
    QTRY_COMPARE(web.arrivals, 2);
    QCOMPARE(web.transport.takeReceived(), QByteArray("Gr\xFC\xDF"
                                                      "e \x80 ?\r\n"));
    QCOMPARE(web.transport.takeReceived(), QByteArray("[SWITCH1]on"));
    QCOMPARE(web.transport.takeReceived(), QByteArray());
    web.transport.send("[LABEL_PORT1]K\xFC"
                       "che\r\n[TEMP]21\r\n[TI");
    QCOMPARE(browser.readMessages(2), (QStringList{"[LABEL_PORT1]Küche", "[TEMP]21"}));
    QVERIFY(browser.messagesWithin(50).isEmpty()); // half a line waits for its end
    web.transport.send("ME]12:00\r\n");
    QCOMPARE(browser.readMessages(1), QStringList{"[TIME]12:00"});
    QCOMPARE(web.transport.peerAddress(), QString("127.0.0.1"));
}

void TestWebClientTransport::onlyOwnPageMayConnect_data()
{
    QTest::addColumn<QString>("origin"); // %1 stands for the port
    QTest::addColumn<bool>("taken");
    QTest::newRow("no origin: no browser") << QString() << true;
    QTest::newRow("own page") << "http://127.0.0.1:%1" << true;
    QTest::newRow("another site") << "http://evil.example:%1" << false;
    QTest::newRow("another port") << "http://127.0.0.1:1" << false;
    QTest::newRow("no host") << "null" << false;
}

void TestWebClientTransport::onlyOwnPageMayConnect()
{
    QFETCH(QString, origin);
    QFETCH(bool, taken);
    Web web;
    QVERIFY(web.listen());
    BrowserSocket browser;
    QVERIFY(browser.open(web.port(), origin.replace("%1", QString::number(web.port())).toUtf8()));
    if (taken) {
        QCOMPARE(web.requests, 1);
        QVERIFY(!browser.waitForClose(100));
    } else {
        QVERIFY(browser.waitForClose());
        QCOMPARE(browser.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(web.requests, 0);
        QCOMPARE(web.transport.state(), ClientTransport::State::Listening);
    }
}

void TestWebClientTransport::browserLeavingBeforeItIsTakenFreesTheWay()
{
    Web web(false);
    QVERIFY(web.listen());
    {
        BrowserSocket leaving;
        QVERIFY(leaving.open(web.port()));
        QCOMPARE(web.requests, 1);
        leaving.socket.close();
        QVERIFY(leaving.waitForClose());
    }
    QTest::qWait(50);
    BrowserSocket next;
    QVERIFY(next.open(web.port()));
    QCOMPARE(web.requests, 2);
    web.transport.accept();
    QCOMPARE(web.transport.state(), ClientTransport::State::Connected);
    QVERIFY(next.messagesWithin(50).isEmpty()); // not turned away
}

void TestWebClientTransport::overlongOrBinaryMessageEndsConnection_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("closeCode");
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
    QCOMPARE(web.transport.takeReceived().size(), WebClientTransport::MaxMessageBytes);
    if (binary)
        browser.socket.sendBinaryMessage(QByteArray(size, 'b'));
    else
        browser.send(QString(size, u'a'));
    QVERIFY(browser.waitForClose());
    QCOMPARE(int(browser.socket.closeCode()), closeCode);
    QTRY_COMPARE(web.closes, 1);
    QCOMPARE(web.arrivals, 1);
}

void TestWebClientTransport::silentBrowserIsDropped()
{
    Web web;
    web.transport.setTiming({.pingIntervalMs = 25, .silentLimitMs = 150});
    QVERIFY(web.listen());
    // A browser answers the pings by itself and stays.
    BrowserSocket browser;
    QVERIFY(browser.open(web.port()));
    QVERIFY(!browser.waitForClose(400));
    QCOMPARE(web.closes, 0);
    browser.socket.close();
    QTRY_COMPARE(web.closes, 1);
    QVERIFY(web.transport.listen(web.port()));
    QTcpSocket silent;
    QVERIFY(openSilentSocket(silent, web.port()));
    QTRY_COMPARE(web.requests, 2);
    QTRY_COMPARE_WITH_TIMEOUT(web.closes, 2, 2000);
    QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
}

void TestWebClientTransport::connectionsAreBounded_data()
{
    QTest::addColumn<int>("addresses"); // each holding its share of connections
    QTest::addColumn<bool>("tls");
    QTest::newRow("one address") << 1 << false;
    QTest::newRow("one address, silent handshakes") << 1 << true;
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
    web.transport.setTiming({.requestTimeMs = 400});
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
            if (!tls)
                held.back()->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: "); // never ends
        }
    }
    QTest::qWait(100);
    // One more from an address that holds its share, or from any address once the port is full, is closed.
    const std::unique_ptr<QTcpSocket> oneTooMany = connectFrom(addresses, web.port());
    QVERIFY(oneTooMany);
    QVERIFY(QTest::qWaitFor([&] { return oneTooMany->state() == QAbstractSocket::UnconnectedState; }, 1000));
    for (const auto& socket : held)
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState);
    // Another address still gets the page while the port has room.
    if (addresses == 1)
        QCOMPARE(fetchPageFrom(QHostAddress("127.0.0.9"), web.port(), trust), 200);
    // Connections without a complete request end with their request time, and the port serves again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(held.begin(), held.end(),
                               [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        },
        3000));
    QCOMPARE(fetchPage(web.port(), "/", trust).status, 200);
    QVERIFY(browser.isOpen());
}

void TestWebClientTransport::requestsKeepAConnection()
{
    Web web;
    web.transport.setTiming({.requestTimeMs = 300});
    QVERIFY(web.listen());
    const std::unique_ptr<QTcpSocket> client = connectFrom(1, web.port());
    QVERIFY(client);
    // A request every 150 ms keeps the connection past several request times.
    for (int i = 0; i < 6; ++i) {
        client->write("GET /icon.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return client->readAll().contains("</svg>"); }, 1000));
        QTest::qWait(150);
    }
    QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
    QVERIFY(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 2000));
}

void TestWebClientTransport::unreadAnswersAreBounded_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("webSocket");
    QTest::addColumn<int>("batch"); // sent at each look
    QTest::newRow("pipelined page requests")
        << QByteArray("GET /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << false << 20;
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
    QTRY_VERIFY(!web.transport.findChildren<QTcpSocket*>().isEmpty());
    // A steady stream, as a script sends it; the server closes the connection and keeps nothing of it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < batch; ++i)
                client.write(request);
            return web.transport.findChildren<QTcpSocket*>().isEmpty();
        },
        5000));
    QCOMPARE(web.closes, webSocket ? 1 : 0);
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
        QVERIFY(turnedAway.open(web.port()));
        QVERIFY(turnedAway.waitForClose());
        QCOMPARE(fetchPage(web.port(), "/").status, 200);
        taken.socket.close();
        QTRY_COMPARE(web.closes, round + 1);
        QVERIFY(web.transport.listen(web.port()));
    }
    QTRY_COMPARE(web.transport.findChildren<QWebSocket*>().size(), 0);
    QTRY_COMPARE(web.transport.findChildren<QTcpSocket*>().size(), 0);
}

void TestWebClientTransport::unusableTlsFilesServePlainAndSaySo_data()
{
    QTest::addColumn<QString>("certificate"); // "good" and "garbage" stand for such files
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("note");
    QTest::newRow("neither") << ""
                             << ""
                             << "set Certificate and Key";
    QTest::newRow("no key") << "good"
                            << ""
                            << "set Certificate and Key";
    QTest::newRow("certificate missing") << "/nonexistent/cert.pem"
                                         << "good"
                                         << "/nonexistent/cert.pem: ";
    QTest::newRow("certificate is none") << "garbage"
                                         << "good"
                                         << "garbage.pem: no PEM certificate";
    QTest::newRow("key is none") << "good"
                                 << "garbage"
                                 << "garbage.pem: no unencrypted PEM private key";
}

void TestWebClientTransport::unusableTlsFilesServePlainAndSaySo()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, note);
    TestFolder folder;
    ThrowawayCertificate good;
    QString error;
    if (!good.make(folder.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    folder.writeFile("garbage.pem", "-----BEGIN NOTHING-----\nAAAA\n-----END NOTHING-----\n");
    const QString garbage = folder.file("garbage.pem");
    const QString certificateFile = certificate == "good"      ? good.certificateFile()
                                    : certificate == "garbage" ? garbage
                                                               : certificate;
    const QString keyFile = key == "good" ? good.keyFile() : key == "garbage" ? garbage : key;
    WebClientTransport transport(certificateFile, keyFile);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("served over plain HTTP.*" + QRegularExpression::escape(note)));
    QVERIFY(transport.listen(0));
    QVERIFY(!transport.secure());
    QCOMPARE(fetchPage(transport.localPort(), "/").status, 200);
    // Said once, not at every new listening.
    QTest::failOnWarning(PlainNote);
    QVERIFY(transport.listen(transport.localPort()));
}

ROOM_TEST_MAIN(TestWebClientTransport)
#include "tst_webclienttransport.moc"
