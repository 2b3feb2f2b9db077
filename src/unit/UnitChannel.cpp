/*
 * Exchanges single bytes with the unit over UnitSerialPort and blocks the calling thread while
 * doing so. A request sends its byte, sleeps RequestDelayMs, then reads one reply byte within
 * ReplyTimeoutMs.
 */
#include "unit/UnitChannel.h"

#include "transport/UnitSerialPort.h"

#include <QElapsedTimer>
#include <QThread>

UnitChannel::UnitChannel(UnitSerialPort& port) : m_port(port) {}

bool UnitChannel::portOpen() const
{
    return m_port.isOpen();
}

void UnitChannel::SendToUnit(UnitByte byte)
{
    if (m_port.isOpen())
        m_port.write(byteOf(byte));
}

std::optional<quint8> UnitChannel::ReadUnitReply()
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The wait is repeated for the time left, so a wake that brings no byte does not extend the
    // deadline. A negative read also counts as no answer.
    while (m_port.waitingInput() == 0) {
        const qint64 left = ReplyTimeoutMs - elapsed.elapsed();
        if (left <= 0)
            return std::nullopt;
        m_port.waitForInput(static_cast<int>(left));
    }
    const int code = m_port.read();
    if (code < 0)
        return std::nullopt;
    return static_cast<quint8>(code);
}

std::optional<quint8> UnitChannel::RequestPortState()
{
    return request(UnitByte::PortStateRequest);
}

std::optional<quint8> UnitChannel::RequestTemperature()
{
    return request(UnitByte::TemperatureRequest);
}

std::optional<quint8> UnitChannel::request(UnitByte byte)
{
    SendToUnit(byte);
    QThread::msleep(RequestDelayMs);
    return ReadUnitReply();
}
