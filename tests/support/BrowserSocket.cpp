/*
 * Plays a browser on loopback: fetchPage makes one HTTP or HTTPS GET, and BrowserSocket opens the
 * web socket, sends text and queues each received message in m_waiting through the connection made
 * in its constructor. The read methods run the event loop until their condition holds or the time
 * runs out, then hand messages over through take, so whatever one read leaves queued is there for
 * the next. The reads do not report timeouts; callers judge by the list they get back.
 */
#include "BrowserSocket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

PageAnswer fetchPage(quint16 port, const QString& path, const std::optional<QSslConfiguration>& tls)
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    if (tls)
        request.setSslConfiguration(*tls);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    // The wait's outcome is ignored, so a reply that has not finished in 5 s is read as it stands.
    static_cast<void>(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
    PageAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.securityPolicy = reply->rawHeader("Content-Security-Policy");
    answer.body = reply->readAll();
    delete reply;
    return answer;
}

BrowserSocket::BrowserSocket()
{
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [this](const QString& message) { m_waiting.append(message); });
}

bool BrowserSocket::open(quint16 port, const QByteArray& origin, const std::optional<QSslConfiguration>& tls,
                         const QString& path)
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    if (!origin.isEmpty())
        request.setRawHeader("Origin", origin);
    if (tls)
        socket.setSslConfiguration(*tls);
    bool ended = false;
    bool opened = false;
    // The two flags live on this stack frame, so all three connections are cut before returning;
    // an error or a disconnect ends the wait just as an opening does.
    const QList<QMetaObject::Connection> watches{
        QObject::connect(&socket, &QWebSocket::connected, &socket, [&opened] { opened = true; }),
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [&ended] { ended = true; }),
        QObject::connect(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &socket,
                         [&ended] { ended = true; })};
    socket.open(request);
    static_cast<void>(QTest::qWaitFor([&] { return opened || ended; }, 5000));
    for (const QMetaObject::Connection& watch : watches)
        QObject::disconnect(watch);
    return opened;
}

void BrowserSocket::send(const QString& text)
{
    socket.sendTextMessage(text);
    socket.flush();
}

QStringList BrowserSocket::take(qsizetype count)
{
    // mid clamps to what is queued: with 3 messages waiting, take(5) returns those 3 and empties
    // the queue.
    const QStringList taken = m_waiting.mid(0, count);
    m_waiting.remove(0, taken.size());
    return taken;
}

QStringList BrowserSocket::readMessages(int count, int timeoutMs)
{
    static_cast<void>(QTest::qWaitFor([&] { return m_waiting.size() >= count; }, timeoutMs));
    return take(count);
}

QStringList BrowserSocket::readUntil(const QString& last, int timeoutMs)
{
    static_cast<void>(QTest::qWaitFor([&] { return m_waiting.contains(last); }, timeoutMs));
    const qsizetype end = m_waiting.indexOf(last);
    // Takes everything up to the first copy of last: with a, b, c waiting and last b, end is 1, so
    // a and b are returned and c stays queued; if last never came, everything queued is taken.
    return take(end >= 0 ? end + 1 : m_waiting.size());
}

QStringList BrowserSocket::messagesWithin(int milliseconds)
{
    QTest::qWait(milliseconds);
    return take(m_waiting.size());
}

bool BrowserSocket::login(const QString& name, const QString& password)
{
    send(QStringLiteral("[AUTHORIZE]") + name + u',' + password);
    const QStringList messages = readMessages(7);
    return messages.size() == 7 && messages.first() == QStringLiteral("[AUTHORIZE]");
}

bool BrowserSocket::waitForClose(int timeoutMs)
{
    return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}
