/*
 * Each line goes to the one client as Windows-1252 bytes with CR LF, and is dropped unless the
 * transport reports Connected.
 */
#include "session/ClientSession.h"

#include "platform/Windows1252.h"
#include "transport/ClientTransport.h"

ClientSession::ClientSession(ClientTransport& transport) : m_transport(transport) {}

void ClientSession::SendToClient(const QString& text)
{
    if (m_transport.state() != ClientTransport::State::Connected)
        return;
    m_transport.send(Windows1252::encode(text + QStringLiteral("\r\n")));
}

void ClientSession::flush()
{
    m_transport.flush();
}
