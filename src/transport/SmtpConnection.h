#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

// The SMTP connection of the mail window (SendMailSock). States as the callers read them: 0 closed, 7
// connected, other values for the steps in between. Text crosses the wire as Windows-1252.
class SmtpConnection : public QObject
{
    Q_OBJECT

public:
    enum State { Closed = 0, ResolvingHost = 4, Connecting = 6, Connected = 7, Closing = 8 };

    explicit SmtpConnection(QObject* parent = nullptr);

    State state() const;
    // Starts the connection; the server's greeting tells when it is there.
    void connectTo(const QString& host, quint16 port);
    // Sends the text as it stands. False, with the reason in errorText(), when the connection is not open.
    bool send(const QString& text);
    QString errorText() const { return m_errorText; }
    // Everything received so far.
    QString takeReceived();
    // Allowed in any state; the state is Closed afterwards.
    void close();

signals:
    void dataArrival();
    void closedByPeer();

private:
    QTcpSocket m_socket;
    QString m_lastSocketError;
    QString m_errorText;
    bool m_closing = false;
};
