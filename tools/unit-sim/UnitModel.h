#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the unit does after one event: bytes for the line and lines for whoever watches the simulator.
struct UnitOutput
{
    QByteArray bytes;
    QStringList notes;

    void append(const UnitOutput& other);
};

struct UnitOptions
{
    bool refuse = false;     // greeting answered with "E"
    bool silent = false;     // nothing is ever sent
    bool errorState = false; // port-state request answered with "E"
    int temperature = 21;
    qint64 motorMs = 3000;
    std::optional<qint64> fireAfterMs;
};

// The control unit's behaviour on the serial line, without any I/O. Time is passed in by the caller
// (milliseconds on any monotonic scale), so motors, the reset notice and the fire can be driven by a test.
class UnitModel
{
public:
    enum class Side { Left, Right };

    static constexpr char Greeting = 'a';
    static constexpr char SignOff = '<';
    static constexpr char PortStateRequest = '=';
    static constexpr char TemperatureRequest = '>';
    static constexpr char ResetCommand = '?';
    static constexpr char Accepted = 'B';
    static constexpr char Refused = 'E';
    static constexpr char ResetNotice = 'N';
    static constexpr char Fire = 'T';
    static constexpr qint64 ResetNoticeDelayMs = 100;

    explicit UnitModel(const UnitOptions& options = {}, qint64 nowMs = 0);

    // One byte from the server. Whatever fell due up to nowMs happens first.
    UnitOutput receive(char byte, qint64 nowMs);
    // Finishes motor runs, sends the reset notice and raises the fire once their time has come.
    UnitOutput advance(qint64 nowMs);
    // When advance() next has something to do.
    std::optional<qint64> nextDeadline() const;

    // Operator controls: "temp N", "fire", "switch N on|off", "motor 5|6 left|right", "reset".
    UnitOutput command(const QString& line, qint64 nowMs);

    quint8 portState() const;
    quint8 temperatureAnswer() const;

private:
    struct Motor
    {
        int port;
        Side home;
        Side at;
        std::optional<Side> heading; // set while the motor runs
        qint64 arrivalMs = 0;
    };

    UnitOutput setSwitch(int port, bool on);
    UnitOutput moveMotor(int port, Side to, qint64 nowMs);
    UnitOutput reset(qint64 nowMs);
    UnitOutput raiseFire();
    UnitOutput answer(char byte) const;
    static QString motorText(const Motor& motor);
    static quint8 motorBits(const Motor& motor);

    UnitOptions m_options;
    quint8 m_switches = 0;
    std::array<Motor, 2> m_motors; // port 5, port 6
    int m_temperature;
    bool m_fire = false;
    std::optional<qint64> m_fireAtMs;
    std::optional<qint64> m_noticeAtMs;
};
