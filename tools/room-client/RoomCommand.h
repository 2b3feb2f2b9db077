#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One command as an operator types it ("1 on", "5 left", "reset", ...), checked before anything is sent,
// since the server answers most wrong arguments with silence.
struct RoomCommand
{
    enum class Kind { Switch, Motor, Reset, Quit, Help };

    static constexpr int SwitchPorts = 4;
    static constexpr int Ports = 6;

    Kind kind = Kind::Help;
    int port = 0; // 1 to 4 for a switch, 5 or 6 for a motor
    QString word; // "on"/"off" or "left"/"right"

    static RoomCommand quit() { return {Kind::Quit, 0, {}}; }

    // The protocol line without its CR LF; empty for help, which never leaves the client.
    QString wireLine() const;
    QString text() const;

    // Words are matched without regard to case and extra blanks. On failure the error says why.
    static std::optional<RoomCommand> parse(const QString& input, QString* error);
    static QStringList helpLines();
};
