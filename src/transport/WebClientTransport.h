#pragma once

#include "transport/ClientTransport.h"
#include "transport/ConnectionHandlers.h"
#include "transport/WebConnections.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QHttpServer;
class QSslConfiguration;
class QWebSocket;

// The client transport of a browser: the page at "/" and the client protocol over a web socket at
// "/socket", on one port, with TLS when a usable certificate and key are given. Each text message from the
// browser is one arrival, each line sent is one text message without its CR LF; the browser's UTF-8 is
// turned into the Windows-1252 bytes of the TCP transport here, so nothing above can tell the two apart.
// While it carries a client the page is still served, and a further browser is told so and closed.
class WebClientTransport : public ClientTransport
{
    Q_OBJECT

public:
    // Protocol lines are short: a longer message ends the connection.
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    // Arrivals not yet taken; a browser that exceeds it is dropped. What waits to be sent is bounded by
    // its connection (WebConnections::MaxQueuedBytes).
    static constexpr qint64 MaxBufferedBytes = 1 << 20;

    struct Timing
    {
        // A browser that vanished without closing leaves pings unanswered.
        int pingIntervalMs = 20000;
        int silentLimitMs = 60000;
        // How long a closed web socket may take to say goodbye.
        int closeGraceMs = 2000;
        // A connection that is no web socket ends when it has sent no complete request for this long.
        int requestTimeMs = WebConnections::DefaultRequestTimeMs;
    };

    // The line a browser gets when the slot is taken, before it is closed.
    static QString busyMessage() { return QStringLiteral("[DISCONNECT]Another client is connected"); }

    // Without both files, or with files that cannot be used, the port serves plain HTTP and says so on
    // standard error.
    WebClientTransport(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr);
    ~WebClientTransport() override;

    void setTiming(const Timing& timing);
    // Whether the port listens with TLS.
    bool secure() const { return m_secure; }

    State state() const override;
    void close() override;
    bool listen(quint16 port, QString* error = nullptr) override;
    quint16 localPort() const override;
    void accept() override;
    QString peerAddress() const override;
    QByteArray takeReceived() override;
    void send(const QByteArray& bytes) override;
    void flush() override;
    void hangUp() override;

private:
    QTcpServer* listenerFor(const std::optional<QSslConfiguration>& tls);
    void note(const QString& text);
    void takeWebSockets();
    void offer(QWebSocket* socket);
    void arrived(QWebSocket* socket, const QString& message);
    void keepAlive();
    void clearBuffers();
    void dropConnection();
    // Closes a web socket politely, aborts it when it takes too long, and deletes it once it is gone.
    void letGo(QWebSocket* socket);
    void peerGone() override;

    QString m_certificateFile;
    QString m_keyFile;
    Timing m_timing;
    WebConnections m_connections;
    QHttpServer* m_http = nullptr;
    PlainWebListener* m_plainListener = nullptr;
    TlsWebListener* m_tlsListener = nullptr;
    QTcpServer* m_listener = nullptr;
    bool m_secure = false;
    bool m_accepting = false;
    QString m_lastNote;
    QPointer<QWebSocket> m_pending;
    QPointer<QWebSocket> m_connection;
    QList<QByteArray> m_received;
    qint64 m_receivedBytes = 0;
    QByteArray m_unsentLine;
    QTimer m_ping;
    QElapsedTimer m_lastHeard;
    ConnectionHandlers m_handlers;
};
