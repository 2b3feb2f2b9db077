#pragma once

#include <QString>

#include <functional>

class ActionLog;
class ClientSession;
class ClientTransport;
class IniFile;
class LoginThrottle;
class Mailer;
class ServerView;
class StatusPoller;
class UnitChannel;
class UserDirectory;

// The client protocol: before login each arrival is one login
// message; after login it is a sequence of CR LF-ended command lines, each turned into one unit character.
class ClientInterpreter
{
public:
    struct Parts
    {
        ClientTransport& transport;
        ClientSession& session;
        UserDirectory& users;
        LoginThrottle& throttle;
        Mailer& mailer;
        UnitChannel& unit;
        StatusPoller& poller;
        const IniFile& ini;
        ActionLog& log;
        ServerView& view;
    };

    explicit ClientInterpreter(const Parts& parts);

    void InterpretClientMessage(const QString& text);

    // The character for the unit of a command line, or -1 when the tag has none for this argument.
    static int unitCharacterOf(const QString& tag, const QString& argument);
    static bool isCommandTag(const QString& tag);

    // How much of an arrival is shown on a display; the display holds one line.
    static constexpr int DisplayedTextLimit = 256;
    // How much of a refused login's name or a requested address goes into the log.
    static constexpr int LoggedNameLimit = 64;

private:
    void interpretLogin(const QString& text);
    void interpretCommands(const QString& text);
    void acceptLogin();
    void refuseLogin(const QString& peer, const QString& name);
    // A request for the login data with an address; slot 0 when no user has it.
    void answerLoginDataRequest(const QString& peer, const QString& address, int slot);
    void mailLoginData(int slot);
    // Counts the attempt against the address and gives the answer at once or when its hold ends.
    void answerAfterThrottle(const QString& peer, const std::function<void()>& answer);

    ClientTransport& m_transport;
    ClientSession& m_session;
    UserDirectory& m_users;
    LoginThrottle& m_throttle;
    Mailer& m_mailer;
    UnitChannel& m_unit;
    StatusPoller& m_poller;
    const IniFile& m_ini;
    ActionLog& m_log;
    ServerView& m_view;
};
