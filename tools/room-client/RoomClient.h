#pragma once

#include "ConsoleView.h"
#include "RoomClientSession.h"
#include "Terminal.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class LineReader;

struct ClientOptions
{
    enum class Mode { Interactive, Script, LoginData };

    static constexpr quint16 DefaultPort = 35400;

    Mode mode = Mode::Interactive;
    QString host = QStringLiteral("localhost");
    quint16 port = DefaultPort;
    QString user;                // script mode; asked for in interactive mode
    QList<RoomCommand> commands; // script mode
    QString address;             // login-data mode
    bool waitState = false;
    int timeoutMs = 60000;
};

// The terminal front end: asks for what it needs on standard input, talks to the server and shows what
// arrives. It ends by emitting finished() with the exit code.
class RoomClient : public QObject
{
    Q_OBJECT

public:
    enum ExitCode { Success = 0, Failure = 1, SignalBase = 128 };

    explicit RoomClient(const ClientOptions& options, QObject* parent = nullptr);
    ~RoomClient() override;

    void start();

Q_SIGNALS:
    void finished(int exitCode);

private:
    enum class Step { AskName, AskPassword, Connecting, LoggingIn, Running, AwaitingState, Quitting, Done };

    void onInputLine(const QString& line);
    void onInputEnded();
    void takePassword(const QString& password);
    void connectToServer();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onSignal(int signal);

    void handle(const RoomClientSession::Line& line);
    void show(const RoomClientSession::Line& line);
    void onDisconnectMessage();
    void onLoggedIn();
    void runTyped(const QString& text);
    void runCommand(const RoomCommand& command);
    void runNextScriptCommand();
    void checkAwaitedState(const RoomClientSession::Line& line);

    void awaitAnswer(const QString& what);
    void note(const QString& text);
    void fail(const QString& message);
    void finish(int exitCode, const QString& message = {});
    QString serverName() const;

    ClientOptions m_options;
    RoomClientSession m_session;
    ConsoleView m_view;
    QTcpSocket m_socket;
    QTimer m_deadline;
    QString m_awaited; // what the deadline waits for, for its message
    LineReader* m_input = nullptr;
    std::unique_ptr<EchoOff> m_echoOff;
    Step m_step = Step::AskName;
    QString m_user;
    QString m_password;
    QStringList m_typedAhead;
    bool m_inputEnded = false;
    bool m_promptOpen = false; // a prompt waits on standard error for its line
    RoomCommand m_awaitedCommand;
};
