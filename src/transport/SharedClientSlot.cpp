/*
 * Routes one client slot over two transports. join forwards each transport's signals, but a
 * request only while nobody owns the slot, and data or closes only from the owner. accept turns
 * the pending requester into the owner and puts the other transport on standby. Every other call
 * goes to the owner, or returns empty without one.
 */
#include "transport/SharedClientSlot.h"

SharedClientSlot::SharedClientSlot(ClientTransport& first, ClientTransport& second, quint16 secondPort, QObject* parent)
    : ClientTransport(parent), m_first(first), m_second(second), m_secondPort(secondPort)
{
    join(first);
    join(second);
}

void SharedClientSlot::join(ClientTransport& transport)
{
    connect(&transport, &ClientTransport::connectionRequest, this, [this, &transport] {
        if (m_owner) {
            transport.standBy(); // a request that slipped in as the slot was taken
            return;
        }
        // Kept until accept; a second request before accept overwrites it.
        m_requester = &transport;
        emit connectionRequest();
    });
    connect(&transport, &ClientTransport::dataArrival, this, [this, &transport] {
        if (m_owner == &transport)
            emit dataArrival();
    });
    connect(&transport, &ClientTransport::closedByPeer, this, [this, &transport] {
        if (m_owner == &transport)
            emit closedByPeer();
    });
}

ClientTransport& SharedClientSlot::other(const ClientTransport& transport) const
{
    return &transport == &m_first ? m_second : m_first;
}

SharedClientSlot::State SharedClientSlot::state() const
{
    if (m_owner)
        return m_owner->state();
    const bool listening = m_first.state() == State::Listening || m_second.state() == State::Listening;
    return listening ? State::Listening : State::Closed;
}

void SharedClientSlot::close()
{
    m_requester = nullptr;
    m_owner = nullptr;
    m_first.close();
    m_second.close();
}

bool SharedClientSlot::listen(quint16 port, QString* error)
{
    // Closing first leaves neither transport holding an earlier owner or listening socket.
    close();
    if (!m_first.listen(port, error))
        return false;
    if (!m_second.listen(m_secondPort, error)) {
        m_first.close();
        return false;
    }
    // With 0 the system picked the port; storing it means the next listen reuses the same port.
    if (m_secondPort == 0)
        m_secondPort = m_second.localPort();
    return true;
}

quint16 SharedClientSlot::localPort() const
{
    return m_first.localPort();
}

void SharedClientSlot::accept()
{
    ClientTransport* taker = m_requester;
    m_requester = nullptr;
    if (!taker)
        return;
    m_owner = taker;
    ++m_takings;
    other(*taker).standBy();
    taker->accept();
}

QString SharedClientSlot::peerAddress() const
{
    return m_owner ? m_owner->peerAddress() : QString();
}

// Example: on the second taking, with the owner's id at 5, the result is (2<<32)+5. The owner's id
// is cut to its low 32 bits so that it cannot spill into the taking count.
quint64 SharedClientSlot::connectionId() const
{
    // Changes with every taking of the slot and with every change of the owner's own count.
    return (m_takings << 32) + (m_owner ? m_owner->connectionId() & 0xffffffffu : 0);
}

QByteArray SharedClientSlot::takeReceived()
{
    return m_owner ? m_owner->takeReceived() : QByteArray();
}

void SharedClientSlot::send(const QByteArray& bytes)
{
    if (m_owner)
        m_owner->send(bytes);
}

void SharedClientSlot::flush()
{
    if (m_owner)
        m_owner->flush();
}

void SharedClientSlot::hangUp()
{
    if (m_owner)
        m_owner->hangUp();
}
