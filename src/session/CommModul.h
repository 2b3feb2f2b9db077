#pragma once

#include <QString>

class TcpClientTransport;
class UnitSerialPort;

// All output to the client and all talk with the unit. Sends to an absent peer are dropped silently.
// The waits for the unit block on the port without letting other events run.
class CommModul
{
public:
    CommModul(TcpClientTransport& client, UnitSerialPort& unit);

    // The text and CR LF, only while a client is connected.
    void SendToClient(const QString& text);
    // One byte, only while the port is open.
    void SendToUnit(int code);
    // The code of the first waiting byte in decimal digits, or the empty text after 50 ms.
    QString ReadUnitReply();
    QString RequestPortState();
    QString RequestTemperature();

    static constexpr int ReplyTimeoutMs = 50;
    static constexpr int RequestDelayMs = 20;

private:
    QString request(int code);

    TcpClientTransport& m_client;
    UnitSerialPort& m_unit;
};
