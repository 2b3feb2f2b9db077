#pragma once

#include <QDateTime>

#include <array>
#include <optional>

// What one status tick learned about the room, for the operator's panel: the same decoded state the
// logged-in client is sent, whether or not a client is there.
struct RoomState
{
    enum class Unit { NotAsked, Off, On };
    enum class Motor { Left, Right, MovingLeft, MovingRight };

    struct Ports
    {
        std::array<bool, 4> switchOn{}; // ports 1 to 4
        Motor port5 = Motor::Right;
        Motor port6 = Motor::Left;
    };

    QDateTime time;
    // The unit reported a reset at the start of the tick.
    bool reset = false;
    // NotAsked: the tick ended before the unit was asked (a reset and no client logged in).
    Unit unit = Unit::NotAsked;
    // The decoded port byte; none when the unit gave none or refused the request.
    std::optional<Ports> ports;
    bool portRequestRefused = false;
    // The tick asked for the temperature; the answer, none when the unit gave none.
    bool temperatureRead = false;
    std::optional<int> temperature;
    bool fire = false;
};
