#pragma once

#include "transport/ClientTransport.h"
#include "transport/ConnectionHandlers.h"
#include "transport/TlsFiles.h"
#include "transport/WebConnections.h"
#include "transport/WebHosts.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QHttpServer;
class QWebSocket;

// The client transport of a browser: the page at "/" and the client protocol over a web socket at
// "/socket", on one port, with TLS when a certificate and key are given. Each text message from the
// browser is one arrival, each line sent is one text message without its CR LF; the browser's UTF-8 is
// turned into the Windows-1252 bytes of the TCP transport here, so nothing above can tell the two apart.
// The page is served while any client holds the slot; a further browser's socket is told so and closed.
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
        // The certificate and key are read again this often, and this long after a change of their files.
        int tlsRetryMs = 60000;
        int tlsSettleMs = 1000;
    };

    // The line a browser gets when the slot is taken, before it is closed.
    static QString busyMessage() { return QStringLiteral("[DISCONNECT]Another client is connected"); }

    // With neither file the port serves plain HTTP and says so on standard error. With either, it serves
    // TLS or nothing: while the files cannot be used it does not listen, says why, and tries them again.
    // hostNames: names under which the server is reached besides those it knows itself (WebHosts).
    WebClientTransport(const QString& certificateFile, const QString& keyFile, const QStringList& hostNames = {},
                       QObject* parent = nullptr);
    ~WebClientTransport() override;

    void setTiming(const Timing& timing);
    // Whether the port listens with TLS.
    bool secure() const { return m_listener && m_listener == m_tlsListener; }
    // Whether the port itself listens (it does not while its TLS files cannot be used).
    bool portListening() const { return m_listener && m_listener->isListening(); }

    State state() const override;
    // Ends the connection at once; the port closes from the event loop unless it is listened on again
    // first, as after every client, so that page requests in flight go on.
    void close() override;
    // The port already listening goes on as it is; only the slot is offered again.
    bool listen(quint16 port, QString* error = nullptr) override;
    // Another transport carries the client: the page is still served, and a browser's socket is told.
    void standBy() override;
    quint16 localPort() const override;
    void accept() override;
    QString peerAddress() const override;
    QByteArray takeReceived() override;
    void send(const QByteArray& bytes) override;
    void flush() override;
    void hangUp() override;

signals:
    // What the operator must know of the port (its TLS files cannot be used, or can again), once each.
    void notice(const QString& text);

private:
    bool wantsTls() const { return m_tlsWatch != nullptr; }
    bool bindPort(QTcpServer& listener, QString* error);
    // Reads the TLS files; listens with them once they load, and takes up renewed ones while listening.
    bool loadTls(QString* error = nullptr);
    void closePort();
    void note(const QString& text, bool forTheLog);
    void takeWebSockets();
    bool fromOwnPage(const QWebSocket& socket) const;
    void offer(QWebSocket* socket);
    void turnAway(QWebSocket* socket);
    void arrived(QWebSocket* socket, const QString& message);
    void deliverLater();
    void keepAlive();
    void clearBuffers();
    void dropClients();
    void dropConnection();
    // Closes a web socket politely, aborts it when it takes too long, and deletes it once it is gone.
    void letGo(QWebSocket* socket);
    void peerGone() override;

    QString m_certificateFile;
    QString m_keyFile;
    Timing m_timing;
    WebConnections m_connections;
    WebHosts m_hosts;
    QHttpServer* m_http = nullptr;
    PlainWebListener* m_plainListener = nullptr;
    TlsWebListener* m_tlsListener = nullptr;
    TlsFileWatch* m_tlsWatch = nullptr;
    QTcpServer* m_listener = nullptr;
    quint16 m_port = 0;
    // Listening was asked for, and not ended since.
    bool m_hosting = false;
    bool m_portClosing = false;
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
