/*
 * A unit request writes one code byte, sleeps 20 ms, then waits at most 50 ms for a single reply
 * byte, all on the calling thread.
 */
#include "session/CommModul.h"

#include "platform/Windows1252.h"
#include "transport/TcpClientTransport.h"
#include "transport/UnitSerialPort.h"

#include <QElapsedTimer>
#include <QThread>

CommModul::CommModul(TcpClientTransport& client, UnitSerialPort& unit) : m_client(client), m_unit(unit) {}

void CommModul::SendToClient(const QString& text)
{
    if (m_client.state() != TcpClientTransport::Connected)
        return;
    m_client.send(Windows1252::encode(text + QStringLiteral("\r\n")));
}

void CommModul::SendToUnit(int code)
{
    if (m_unit.isOpen())
        m_unit.write(static_cast<unsigned char>(code));
}

QString CommModul::ReadUnitReply()
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Each wait uses only the time left, so early wakeups keep the total within 50 ms: after 30 ms
    // have passed, the next wait is at most 20 ms.
    while (m_unit.waitingInput() == 0) {
        const qint64 left = ReplyTimeoutMs - elapsed.elapsed();
        if (left <= 0)
            return {};
        m_unit.waitForInput(static_cast<int>(left));
    }
    const int code = m_unit.read();
    // A failed read gives the empty text; byte 66 gives "66".
    return code < 0 ? QString() : QString::number(code);
}

QString CommModul::RequestPortState()
{
    return request('=');
}

QString CommModul::RequestTemperature()
{
    return request('>');
}

QString CommModul::request(int code)
{
    SendToUnit(code);
    QThread::msleep(RequestDelayMs);
    return ReadUnitReply();
}
