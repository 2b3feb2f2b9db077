#pragma once

// The bytes of the serial line: what the server sends and what the unit answers. The unit simulator
// speaks the same bytes.
enum class UnitByte : unsigned char {
    Greeting = 'a',
    SignOff = '<',
    PortStateRequest = '=',
    TemperatureRequest = '>',
    ResetCommand = '?',
    Switch1On = '0',
    Switch1Off = '1',
    Switch2On = '2',
    Switch2Off = '3',
    Switch3On = '4',
    Switch3Off = '5',
    Switch4On = '6',
    Switch4Off = '7',
    Motor1Left = ':',
    Motor1Right = ';',
    Motor2Left = '9',
    Motor2Right = '8',
    // Answers of the unit.
    Accepted = 'B',
    Refused = 'E',
    ResetNotice = 'N',
    Fire = 'T',
};

constexpr unsigned char byteOf(UnitByte byte)
{
    return static_cast<unsigned char>(byte);
}
