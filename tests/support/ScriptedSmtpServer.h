#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A fake SMTP server that answers as a test scripts it, on port 25 of a loopback address of its own. It
// runs in the test's thread, so its answers arrive while the mail under test lets events run.
class ScriptedSmtpServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        // Written one after the other, PieceGapMs apart; none: the server keeps silent.
        QList<QByteArray> pieces;
        int delayMs = 0;
        // Ends the connection right after the last piece.
        bool close = false;
    };
    static constexpr int PieceGapMs = 300;

    // Answers as a willing server does until setReply changes a step.
    ScriptedSmtpServer();

    bool isListening() const { return m_server.isListening(); }
    QString address() const { return m_server.serverAddress().toString(); }

    // Steps: "greeting", the command words "helo", "mail", "rcpt", "data" and "quit", and "." for the end
    // of the message.
    void setReply(const QString& step, const Reply& reply) { m_replies.insert(step, reply); }
    // Every line received, the message's lines included.
    const QList<QByteArray>& received() const { return m_received; }
    int connections() const { return m_connections; }

private:
    void accept();
    void readLines();
    void answer(const QString& step);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QHash<QString, Reply> m_replies;
    QList<QByteArray> m_received;
    QByteArray m_pending;
    bool m_inData = false;
    int m_connections = 0;
};
