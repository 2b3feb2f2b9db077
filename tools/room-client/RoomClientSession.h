#pragma once

#include "RoomCommand.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// The client's side of the protocol, without any I/O: the messages it sends, and what the server's lines
// say about the login and the room. The server repeats the whole state four times a second, so each line
// tells whether it changed anything.
class RoomClientSession
{
public:
    enum class Phase { Idle, AwaitingLogin, LoggedIn, AwaitingMail, Refused, Ended };
    enum class LineKind {
        LoginAccepted, // "[AUTHORIZE]"
        LoginRefused,  // "[ERROR]Unknown User or Password"
        Label,         // "[LABEL_PORTn]label"
        Status,        // unit state, port states, time, temperature, "[ERROR]Error404"
        Notice,        // "[STATE]Reset": the unit was reset
        Mailer,        // "[MAILER]..."
        Disconnect,    // "[DISCONNECT]..."
        Other          // anything else, shown as it came
    };

    struct Line
    {
        QString text;
        LineKind kind = LineKind::Other;
        bool changed = false; // it changed what the client knows about the room
    };

    struct Port
    {
        QString label;
        QString state; // as on the wire: "on", "off", "left", "right", "movingleft", "movingright"; empty if unknown
    };

    // Texts the server's code page cannot carry would arrive as "?".
    static bool fitsWire(const QString& text);

    // Neither message has a line end: the server takes the rest of the arrival as the argument.
    QByteArray loginMessage(const QString& name, const QString& password);
    QByteArray loginDataRequest(const QString& address);
    // The command's line with CR LF; empty for help.
    QByteArray commandMessage(const RoomCommand& command);

    // Takes a piece of the byte stream; a line still missing its CR LF waits for the next piece.
    QList<Line> receive(const QByteArray& bytes);
    Line interpret(const QString& line);

    // Whether the last reported state shows the command carried out (a motor on its way counts).
    bool confirms(const RoomCommand& command) const;

    Phase phase() const { return m_phase; }
    bool quitRequested() const { return m_quitRequested; }
    bool mailSent() const { return m_mailSent; }
    // The argument of the server's "[DISCONNECT]", e.g. "due to service work".
    const QString& disconnectReason() const { return m_disconnectReason; }

    const Port& port(int number) const { return m_ports.at(number - 1); }
    const QString& unitState() const { return m_unitState; } // "UnitOn", "UnitOff" or empty
    bool unitError() const { return m_unitError; }
    bool timeKnown() const { return m_timeKnown; }
    const QString& time() const { return m_time; }
    bool temperatureKnown() const { return m_temperatureKnown; }
    const QString& temperature() const { return m_temperature; } // empty: the unit did not answer
    bool fire() const { return m_fire; }
    int resets() const { return m_resets; }

private:
    bool interpretStatus(const QString& tag, const QString& argument, bool* changed);
    static bool update(QString& value, const QString& received);

    Phase m_phase = Phase::Idle;
    QByteArray m_pending;
    bool m_quitRequested = false;
    bool m_mailSent = false;
    QString m_disconnectReason;
    std::array<Port, RoomCommand::Ports> m_ports;
    QString m_unitState;
    bool m_unitError = false;
    bool m_timeKnown = false;
    QString m_time;
    bool m_temperatureKnown = false;
    QString m_temperature;
    bool m_fire = false;
    int m_resets = 0;
};
