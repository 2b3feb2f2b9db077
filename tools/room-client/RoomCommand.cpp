/*
 * Parses an operator's typed command into a RoomCommand and renders it back either as the protocol
 * line the server takes or as the short text shown to the user. parse() lowercases the input and
 * splits on blanks, recognises the three one-word commands, then checks the port number against
 * the switch or motor range and the second word against that kind's words, writing the reason into
 * error when one is given. Help yields an empty wire line, so it never leaves the client.
 */
#include "RoomCommand.h"

#include <QRegularExpression>

namespace {

// Ports 5 and 6 are the motors; the protocol numbers them 1 and 2.
int motorNumber(int port)
{
    // Example: port 5 becomes motor 1, port 6 motor 2.
    return port - RoomCommand::SwitchPorts;
}

} // namespace

QString RoomCommand::wireLine() const
{
    switch (kind) {
    case Kind::Switch:
        // Example: port 3 with "on" becomes "[SWITCH3]on".
        return QStringLiteral("[SWITCH%1]%2").arg(port).arg(word);
    case Kind::Motor:
        // Example: port 6 with "right" becomes "[MOTOR2]right".
        return QStringLiteral("[MOTOR%1]%2").arg(motorNumber(port)).arg(word);
    case Kind::Reset:
        return QStringLiteral("[RESET]");
    case Kind::Quit:
        return QStringLiteral("[DISCONNECT]");
    case Kind::Help:
        break;
    }
    return {};
}

QString RoomCommand::text() const
{
    switch (kind) {
    case Kind::Switch:
    case Kind::Motor:
        return QString::number(port) + u' ' + word;
    case Kind::Reset:
        return QStringLiteral("reset");
    case Kind::Quit:
        return QStringLiteral("quit");
    case Kind::Help:
        break;
    }
    return QStringLiteral("help");
}

std::optional<RoomCommand> RoomCommand::parse(const QString& input, QString* error)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Example: "  5   LEFT " becomes the words "5" and "left".
    const QStringList words = input.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    // Writes the reason only when the caller passed an error pointer, and returns nullopt so each
    // check can end with return fail(...).
    const auto fail = [&](const QString& why) -> std::optional<RoomCommand> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (words.isEmpty())
        return fail(QStringLiteral("empty command"));

    const QString& first = words.first();
    // The keywords count only alone: "reset now" goes on to the number check and fails as an
    // unknown command.
    if (words.size() == 1) {
        if (first == u"reset")
            return RoomCommand{Kind::Reset, 0, {}};
        if (first == u"quit")
            return RoomCommand{Kind::Quit, 0, {}};
        if (first == u"help")
            return RoomCommand{Kind::Help, 0, {}};
    }
    bool isNumber = false;
    // Text that is not a whole number, such as "1on", is reported as an unknown command.
    const int port = first.toInt(&isNumber);
    if (!isNumber)
        return fail(QStringLiteral("unknown command \"%1\" (type help)").arg(input.trimmed()));
    // Example: "7 on" and "0 on" both fail with "there is no port".
    if (port < 1 || port > Ports)
        return fail(QStringLiteral("there is no port %1: ports are 1 to 6").arg(first));

    const bool isSwitch = port <= SwitchPorts;
    const QString expected = isSwitch ? QStringLiteral("on or off") : QStringLiteral("left or right");
    // Example: "3" alone or "3 on now" fails with "port 3 needs on or off".
    if (words.size() != 2)
        return fail(QStringLiteral("port %1 needs %2").arg(port).arg(expected));
    const QString& word = words.at(1);
    // Switch and motor words are not interchangeable: "5 on" fails with "port 5 is a motor: use
    // left or right".
    const bool valid = isSwitch ? (word == u"on" || word == u"off") : (word == u"left" || word == u"right");
    if (!valid)
        return fail(QStringLiteral("port %1 is a %2: use %3")
                        .arg(port)
                        .arg(isSwitch ? QStringLiteral("switch") : QStringLiteral("motor"), expected));
    // The word is already lowercase, so wireLine() sends it in lowercase.
    return RoomCommand{isSwitch ? Kind::Switch : Kind::Motor, port, word};
}

QStringList RoomCommand::helpLines()
{
    return {
        QStringLiteral("Commands:"),
        QStringLiteral("  1 on .. 4 on, 1 off .. 4 off   switch port 1 to 4"),
        QStringLiteral("  5 left, 5 right                move motor 1 (port 5)"),
        QStringLiteral("  6 left, 6 right                move motor 2 (port 6)"),
        QStringLiteral("  reset                          reset the unit"),
        QStringLiteral("  quit                           log off and end"),
        QStringLiteral("  help                           this list"),
    };
}
