#pragma once

#include "transport/ChurnGuard.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Where the one client comes from: it either listens or carries one connection, never both, so a second
// client is turned away while one is connected. The session, the listener and the interpreter know only
// this, so that another kind of connection needs no change above it.
class ClientTransport : public QObject
{
    Q_OBJECT

public:
    enum class State { Closed, Listening, Connected, Closing };

    using QObject::QObject;

    virtual State state() const = 0;
    // Ends listening or the connection; what was sent before has left when this returns.
    virtual void close() = 0;
    virtual bool listen(quint16 port, QString* error = nullptr) = 0;
    // The port listened on; tests listen on 0 and ask.
    virtual quint16 localPort() const = 0;
    // Takes the pending connection; listening ends.
    virtual void accept() = 0;
    // Another transport has taken the client slot; this one takes no client until it listens again.
    virtual void standBy() { close(); }
    virtual QString peerAddress() const = 0;
    // Changes whenever a connection is taken or dropped, so that work begun for one connection can tell
    // that it has gone.
    virtual quint64 connectionId() const { return m_connectionId; }
    virtual QByteArray takeReceived() = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // Hands what was sent to the system now, for a caller that is about to hold the thread.
    virtual void flush() = 0;
    // Ends the connection from this side; it is then handled like a close by the peer.
    virtual void hangUp() = 0;

    // Counts the connections of each address against churn; without it nothing is counted.
    void setChurnGuard(ChurnGuard* guard) { m_churn = guard; }
    // A login on the current connection succeeded: its address's count starts again.
    void loginSucceeded()
    {
        if (m_churn)
            m_churn->forgive(peerAddress());
    }

signals:
    void connectionRequest();
    void dataArrival();
    void closedByPeer();

protected:
    // Whether a new connection from the address may reach the slot; it is counted.
    bool admitsConnectionFrom(const QString& address) { return !m_churn || m_churn->admits(address); }
    // A connection is taken or dropped.
    void nextConnection() { ++m_connectionId; }
    // Reports the end of the current connection once, however it was noticed.
    virtual void peerGone()
    {
        if (m_reportedGone == m_connectionId)
            return;
        m_reportedGone = m_connectionId;
        emit closedByPeer();
    }
    // The same from the event loop, for a caller in the middle of its own work; a connection taken
    // meanwhile is not reported by it.
    void peerGoneLater()
    {
        QMetaObject::invokeMethod(
            this,
            [this, connection = m_connectionId] {
                if (m_connectionId == connection)
                    peerGone();
            },
            Qt::QueuedConnection);
    }

private:
    ChurnGuard* m_churn = nullptr;
    quint64 m_connectionId = 0;
    quint64 m_reportedGone = 0;
};
