#pragma once

#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <optional>

// A GET of a path on the web port as a browser makes it, waiting for the answer.
struct PageAnswer
{
    int status = 0;
    QByteArray contentType;
    QByteArray securityPolicy;
    QByteArray body;
};
PageAnswer fetchPage(quint16 port, const QString& path, const std::optional<QSslConfiguration>& tls = {});

// What a browser's page does with the server's web socket, on loopback: text messages, one protocol line
// each. Waits run the event loop, so an in-process server answers meanwhile.
class BrowserSocket
{
public:
    BrowserSocket();

    // Opens ws://127.0.0.1:port/socket (wss:// with tls, which then holds the certificates to trust);
    // true once the socket has opened, even if the server closes it right away.
    bool open(quint16 port, const QByteArray& origin = {}, const std::optional<QSslConfiguration>& tls = {},
              const QString& path = QStringLiteral("/socket"));
    void send(const QString& text);
    // Waits for `count` messages; returns what arrived by then.
    QStringList readMessages(int count, int timeoutMs = 3000);
    // Waits until the given message has arrived; returns every message up to it.
    QStringList readUntil(const QString& last, int timeoutMs = 3000);
    // Everything that arrives within the time.
    QStringList messagesWithin(int milliseconds);
    // "[AUTHORIZE]" and the six labels.
    bool login(const QString& name, const QString& password);
    bool waitForClose(int timeoutMs = 3000);
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }
    bool hasMessages() const { return !m_waiting.isEmpty(); }

    QWebSocket socket;

private:
    QStringList take(qsizetype count);
    QStringList m_waiting;
};
