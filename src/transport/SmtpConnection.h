#pragma once

#include <QObject>
#include <QSslSocket>
#include <QString>

// The SMTP connection of the mail window (SendMailSock). States as the callers read them: 0 closed, 7
// connected, other values for the steps in between. Text crosses the wire as Windows-1252. With TLS the relay's
// certificate is verified against the system's CAs and an optional PEM file, and its name against the host the
// connection was made to; an unverified certificate or a failed handshake ends the connection, never a fall-back
// to plain.
class SmtpConnection : public QObject
{
    Q_OBJECT

public:
    enum State { Closed = 0, ResolvingHost = 4, Connecting = 6, Connected = 7, Closing = 8 };

    explicit SmtpConnection(QObject* parent = nullptr);

    State state() const;
    // Starts the connection; the server's greeting tells when it is there.
    void connectTo(const QString& host, quint16 port);
    // TLS from the first byte (implicit TLS). False, with failureText(), when the CA file cannot be read.
    bool connectEncrypted(const QString& host, quint16 port, const QString& caFile);
    // Turns the open connection into TLS (after the relay's "220" to STARTTLS).
    bool startEncryption(const QString& caFile);
    bool isEncrypted() const { return m_socket.isEncrypted(); }
    // Subject and protocol of the verified relay, for the mail window.
    QString encryptionText() const;
    // Sends the text as it stands. False, with the reason in errorText(), when the connection is not open.
    bool send(const QString& text);
    QString errorText() const { return m_errorText; }
    // Why the connection could not be made or was broken (refused, no route, untrusted certificate, ...); empty
    // while nothing went wrong.
    QString failureText() const { return m_failure; }
    // Everything received so far.
    QString takeReceived();
    // Allowed in any state; the state is Closed afterwards.
    void close();

signals:
    void dataArrival();
    void closedByPeer();

private:
    bool configureTls(const QString& caFile);
    void noteSocketError(QAbstractSocket::SocketError error);
    void noteSslErrors(const QList<QSslError>& errors);

    QSslSocket m_socket;
    QString m_host;
    quint16 m_port = 0;
    QString m_lastSocketError;
    QString m_errorText;
    QString m_failure;
    bool m_closing = false;
};
