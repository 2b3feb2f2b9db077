#pragma once

#include "unit/UnitBytes.h"

#include <QtGlobal>

#include <optional>

class UnitSerialPort;

// The talk with the unit. Its waits hold the thread on the port and let no other event run.
class UnitChannel
{
public:
    explicit UnitChannel(UnitSerialPort& port);

    bool portOpen() const;
    // One byte, only while the port is open.
    void SendToUnit(UnitByte byte);
    // The first waiting byte, or none after ReplyTimeoutMs.
    std::optional<quint8> ReadUnitReply();
    std::optional<quint8> RequestPortState();
    std::optional<quint8> RequestTemperature();

    static constexpr int ReplyTimeoutMs = 50;
    static constexpr int RequestDelayMs = 20;

private:
    std::optional<quint8> request(UnitByte byte);

    UnitSerialPort& m_port;
};
