#pragma once

#include <QString>

class ServerCore;

// The client protocol (CommModul's InterpretClientMessage): before login each arrival is one login
// message; after login it is a sequence of CR LF-ended command lines, each turned into one unit character.
class ClientInterpreter
{
public:
    explicit ClientInterpreter(ServerCore& server);

    void InterpretClientMessage(const QString& text);

    // The character for the unit of a command line, or -1 when the tag has none for this argument.
    static int unitCharacterOf(const QString& tag, const QString& argument);
    static bool isCommandTag(const QString& tag);

    // How much of an arrival is shown on a display; the display holds one line.
    static constexpr int DisplayedTextLimit = 256;
    // How much of a refused login's name goes into the log.
    static constexpr int LoggedNameLimit = 64;

private:
    void interpretLogin(const QString& text);
    void interpretCommands(const QString& text);
    void acceptLogin();
    void refuseLogin(const QString& peer, const QString& name);
    void answerLoginDataRequest(int slot);

    ServerCore& m_server;
};
