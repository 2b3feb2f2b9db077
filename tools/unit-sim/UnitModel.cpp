/*
 * Simulates the control unit's replies and state from bytes, operator lines and caller-supplied
 * millisecond times. Both receive() and command() call advance() first, so motor arrivals, the
 * delayed reset notice and a scheduled fire take effect before the new input is handled.
 * nextDeadline() tells the caller when advance() next has work. Each handler returns a UnitOutput
 * whose bytes go to the line and whose notes report state changes, and these are joined with
 * append(). Every line byte passes through answer(), so the silent option suppresses bytes while
 * notes still appear.
 */
#include "UnitModel.h"

namespace {

QString sideText(UnitModel::Side side)
{
    return side == UnitModel::Side::Left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<UnitModel::Side> parseSide(const QString& text)
{
    if (text == QLatin1String("left"))
        return UnitModel::Side::Left;
    if (text == QLatin1String("right"))
        return UnitModel::Side::Right;
    return std::nullopt;
}

} // namespace

void UnitOutput::append(const UnitOutput& other)
{
    bytes += other.bytes;
    notes += other.notes;
}

// Port 5 rests at home on the right and port 6 on the left, neither running. The fire time is
// absolute: nowMs 1000 with fireAfterMs 500 falls due at 1500.
UnitModel::UnitModel(const UnitOptions& options, qint64 nowMs)
    : m_options(options), m_motors{Motor{5, Side::Right, Side::Right, {}, 0}, Motor{6, Side::Left, Side::Left, {}, 0}},
      m_temperature(options.temperature)
{
    if (options.fireAfterMs)
        m_fireAtMs = nowMs + *options.fireAfterMs;
}

UnitOutput UnitModel::receive(char byte, qint64 nowMs)
{
    // Due events are settled first, so their notes and bytes come out before the reaction to this
    // byte.
    UnitOutput out = advance(nowMs);
    switch (byte) {
    case Greeting:
        out.append(answer(m_options.refuse ? Refused : Accepted));
        break;
    case SignOff:
        out.notes << QStringLiteral("note sign-off");
        break;
    case PortStateRequest:
        // A state that encodes as "E" is still sent as it is; telling it from a refusal is the server's problem.
        out.append(answer(m_options.errorState ? Refused : char(portState())));
        break;
    case TemperatureRequest:
        out.append(answer(char(temperatureAnswer())));
        break;
    case ResetCommand:
        out.append(reset(nowMs));
        break;
    case ':':
        out.append(moveMotor(5, Side::Left, nowMs));
        break;
    case ';':
        out.append(moveMotor(5, Side::Right, nowMs));
        break;
    case '9':
        out.append(moveMotor(6, Side::Left, nowMs));
        break;
    case '8':
        out.append(moveMotor(6, Side::Right, nowMs));
        break;
    default:
        // Bytes '0' to '7' pair up per switch port, with even offsets meaning on; '5' gives port
        // 5/2+1 = 3, and 5%2 = 1 switches it off.
        if (byte >= '0' && byte <= '7')
            out.append(setSwitch((byte - '0') / 2 + 1, (byte - '0') % 2 == 0));
        else
            out.notes << QStringLiteral("note ignored");
    }
    return out;
}

UnitOutput UnitModel::advance(qint64 nowMs)
{
    UnitOutput out;
    for (Motor& motor : m_motors) {
        // An arrival time equal to nowMs already counts as arrived.
        if (motor.heading && motor.arrivalMs <= nowMs) {
            motor.at = *motor.heading;
            motor.heading.reset();
            out.notes << QStringLiteral("state motor %1 %2").arg(motor.port).arg(motorText(motor));
        }
    }
    // The schedule is cleared before raising so it fires once; raiseFire() does nothing if the
    // fire is already up.
    if (m_fireAtMs && *m_fireAtMs <= nowMs) {
        m_fireAtMs.reset();
        out.append(raiseFire());
    }
    if (m_noticeAtMs && *m_noticeAtMs <= nowMs) {
        m_noticeAtMs.reset();
        out.append(answer(ResetNotice));
    }
    return out;
}

// Returns the earliest of the running motors' arrivals, the pending fire and the pending reset
// notice, or nothing when none is pending.
std::optional<qint64> UnitModel::nextDeadline() const
{
    std::optional<qint64> next;
    auto consider = [&next](std::optional<qint64> at) {
        if (at && (!next || *at < *next))
            next = at;
    };
    for (const Motor& motor : m_motors)
        consider(motor.heading ? std::optional<qint64>(motor.arrivalMs) : std::nullopt);
    consider(m_fireAtMs);
    consider(m_noticeAtMs);
    return next;
}

UnitOutput UnitModel::command(const QString& line, qint64 nowMs)
{
    UnitOutput out = advance(nowMs);
    // Runs of whitespace collapse, so " switch 2  on " gives three words; ok stays false when
    // there is no second word.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return out;
    const QString& verb = words.first();
    bool ok = false;
    const int number = words.size() > 1 ? words.at(1).toInt(&ok) : 0;

    // The value must fit a byte and differ from Fire, so a temperature set here is never answered
    // with the fire byte.
    if (verb == QLatin1String("temp") && words.size() == 2 && ok && number >= 0 && number <= 255 && number != Fire) {
        m_temperature = number;
        out.notes << QStringLiteral("state temperature %1").arg(number);
    } else if (verb == QLatin1String("fire") && words.size() == 1) {
        out.append(raiseFire());
    } else if (verb == QLatin1String("switch") && words.size() == 3 && ok && number >= 1 && number <= 4 &&
               (words.at(2) == QLatin1String("on") || words.at(2) == QLatin1String("off"))) {
        out.append(setSwitch(number, words.at(2) == QLatin1String("on")));
    } else if (verb == QLatin1String("motor") && words.size() == 3 && ok && (number == 5 || number == 6) &&
               parseSide(words.at(2))) {
        out.append(moveMotor(number, *parseSide(words.at(2)), nowMs));
    } else if (verb == QLatin1String("reset") && words.size() == 1) {
        out.append(reset(nowMs));
    } else {
        out.notes << QStringLiteral("note unknown command: %1").arg(line.simplified());
    }
    return out;
}

quint8 UnitModel::portState() const
{
    // Switches take bits 0 to 3, port 6 bits 4-5 and port 5 bits 6-7, so fields never overlap;
    // switches 1 and 3 on (0x05) with port 6 running away from home (0x10) and port 5 at home give
    // 0x15.
    return quint8(m_switches | motorBits(m_motors[0]) | motorBits(m_motors[1]));
}

quint8 UnitModel::temperatureAnswer() const
{
    return m_fire ? quint8(Fire) : quint8(m_temperature);
}

UnitOutput UnitModel::setSwitch(int port, bool on)
{
    // Ports 1 to 4 map to bits 0 to 3; an unchanged bit yields no note.
    const quint8 bit = quint8(1 << (port - 1));
    const quint8 before = m_switches;
    m_switches = on ? quint8(m_switches | bit) : quint8(m_switches & ~bit);
    if (m_switches == before)
        return {};
    return {{}, {QStringLiteral("state switch %1 %2").arg(port).arg(on ? QLatin1String("on") : QLatin1String("off"))}};
}

UnitOutput UnitModel::moveMotor(int port, Side to, qint64 nowMs)
{
    Motor& motor = m_motors[port == 5 ? 0 : 1];
    // A request for the side the motor already heads to, or rests at, is ignored and keeps its
    // running timer.
    if (motor.heading ? *motor.heading == to : motor.at == to)
        return {};
    // Turning round mid-way starts the full run again; the real unit's timing is not known any better.
    motor.heading = to;
    // Arrival counts from this call: nowMs 2000 with motorMs 3000 arrives at 5000.
    motor.arrivalMs = nowMs + m_options.motorMs;
    return {{}, {QStringLiteral("state motor %1 %2").arg(port).arg(motorText(motor))}};
}

UnitOutput UnitModel::reset(qint64 nowMs)
{
    // Motors go straight home without a run and switches clear, but temperature and fire stay; a
    // second reset before the notice pushes the notice back.
    m_switches = 0;
    for (Motor& motor : m_motors) {
        motor.at = motor.home;
        motor.heading.reset();
    }
    m_noticeAtMs = nowMs + ResetNoticeDelayMs;
    return {{}, {QStringLiteral("state reset")}};
}

UnitOutput UnitModel::raiseFire()
{
    // Nothing in this class clears m_fire, so temperature answers stay at the fire byte once
    // raised.
    if (m_fire)
        return {};
    m_fire = true;
    return {{}, {QStringLiteral("state fire")}};
}

UnitOutput UnitModel::answer(char byte) const
{
    if (m_options.silent)
        return {};
    return {QByteArray(1, byte), {}};
}

QString UnitModel::motorText(const Motor& motor)
{
    // The texts are joined without a space, giving "movingleft" or "movingright" while running.
    return motor.heading ? QStringLiteral("moving") + sideText(*motor.heading) : sideText(motor.at);
}

quint8 UnitModel::motorBits(const Motor& motor)
{
    // Both motors count from their home end: 0 at home, 3 at the far end, the lower bit alone while running
    // away from home, the upper bit alone while running back. That gives the two mirror-image encodings.
    int code = 0;
    if (motor.heading)
        code = *motor.heading == motor.home ? 2 : 1;
    else
        code = motor.at == motor.home ? 0 : 3;
    // Port 6 (home left) running right gives code 1 << 4 = 0x10; port 5 resting on the left gives
    // 3 << 6 = 0xC0.
    return quint8(code << (motor.port == 5 ? 6 : 4));
}
