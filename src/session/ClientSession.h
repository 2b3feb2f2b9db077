#pragma once

#include <QString>

class ClientTransport;

// The one client's place in the protocol, and the way every line reaches it.
class ClientSession
{
public:
    enum class State {
        NoConnection,
        // Connected, nothing decided yet: each arrival is a login message.
        Anonymous,
        // Its login was refused or answered with the login-data mail: it stays at the login step, and its
        // close is handled like a logged-in client's.
        HeldAtLogin,
        LoggedIn,
    };

    explicit ClientSession(ClientTransport& transport);

    State state() const { return m_state; }
    bool loggedIn() const { return m_state == State::LoggedIn; }
    void setState(State state) { m_state = state; }
    // The name of the user slot looked at last by the login scan; after a login, the user's.
    const QString& userName() const { return m_userName; }
    void setUserName(const QString& name) { m_userName = name; }

    // The text and CR LF, only while a client is connected.
    void SendToClient(const QString& text);
    // Hands what was sent to the system before the thread is held by a wait for the unit.
    void flush();

private:
    ClientTransport& m_transport;
    State m_state = State::NoConnection;
    QString m_userName;
};
