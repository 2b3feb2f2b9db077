/*
 * Drives one session with the room server as a step machine. start sets up input and signal
 * handling and then, by mode, asks for name and password, reads the password from standard input,
 * or connects at once to request login data. Each line the session decodes goes through handle,
 * which moves m_step on. Commands, typed or scripted, go out through runCommand and can wait until
 * the state confirms them. m_deadline bounds every wait, and every end passes once through finish,
 * which emits finished with the exit code.
 */
#include "RoomClient.h"

#include "LineReader.h"
#include "StatusBlock.h"

#include <cstdio>
#include <unistd.h>

namespace {

void writeError(const QString& text)
{
    std::fprintf(stderr, "%s", qPrintable(text));
    std::fflush(stderr);
}

} // namespace

RoomClient::RoomClient(const ClientOptions& options, QObject* parent)
    : QObject(parent), m_options(options),
      m_view(stdout, options.mode == ClientOptions::Mode::Interactive && Terminal::isTerminal(STDOUT_FILENO))
{
    // One timer guards whatever is awaited. awaitAnswer restarts it and names the wait for the
    // timeout message; a timeoutMs of 5000 is reported as 5 s.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no answer from %1 within %2 s (waiting for %3)")
                 .arg(serverName())
                 .arg(m_options.timeoutMs / 1000.0)
                 .arg(m_awaited));
    });
    connect(&m_socket, &QTcpSocket::connected, this, &RoomClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &RoomClient::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &RoomClient::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &RoomClient::onSocketError);
}

RoomClient::~RoomClient() = default;

void RoomClient::start()
{
    auto* signalNotifier = new SignalNotifier(this);
    connect(signalNotifier, &SignalNotifier::received, this, &RoomClient::onSignal);
    m_input = new LineReader(STDIN_FILENO, this);
    connect(m_input, &LineReader::lineRead, this, &RoomClient::onInputLine);
    connect(m_input, &LineReader::ended, this, &RoomClient::onInputEnded);

    switch (m_options.mode) {
    case ClientOptions::Mode::LoginData:
        // Login-data mode reads nothing from standard input.
        m_input->stop();
        connectToServer();
        break;
    case ClientOptions::Mode::Script:
        m_user = m_options.user;
        m_step = Step::AskPassword;
        break;
    case ClientOptions::Mode::Interactive:
        writeError(QStringLiteral("User name: "));
        m_promptOpen = true;
        m_step = Step::AskName;
        break;
    }
}

void RoomClient::onInputLine(const QString& line)
{
    switch (m_step) {
    case Step::AskName:
        m_promptOpen = false;
        m_user = line;
        // Echo goes off before the password prompt and comes back once the password line arrives,
        // or in finish.
        m_echoOff = std::make_unique<EchoOff>(STDIN_FILENO);
        writeError(QStringLiteral("Password: "));
        m_promptOpen = true;
        m_step = Step::AskPassword;
        break;
    case Step::AskPassword:
        // Enter was left unechoed only at a terminal; piped input needs no added line end.
        if (m_promptOpen && Terminal::isTerminal(STDIN_FILENO))
            writeError(QStringLiteral("\n")); // the Enter key was not echoed
        m_promptOpen = false;
        m_echoOff.reset();
        takePassword(line);
        break;
    case Step::Connecting:
    case Step::LoggingIn:
        // Lines typed before the login is accepted are kept, and onLoggedIn runs them in order.
        m_typedAhead.append(line);
        break;
    case Step::Running:
        if (Terminal::isTerminal(STDIN_FILENO)) {
            // The echoed line pushed the block down, so the view must know before it redraws.
            m_view.inputLineEchoed();
            if (m_view.live() && !line.trimmed().isEmpty())
                m_view.print(QStringLiteral("> ") + line); // the typed line stays above the block
        }
        runTyped(line);
        break;
    case Step::AwaitingState:
    case Step::Quitting:
    case Step::Done:
        break;
    }
}

void RoomClient::onInputEnded()
{
    m_inputEnded = true;
    // Before the login, the end of input is fatal. While an interactive session is running it logs
    // off.
    if (m_step == Step::AskName || m_step == Step::AskPassword)
        fail(m_options.mode == ClientOptions::Mode::Script ? QStringLiteral("no password on standard input")
                                                           : QStringLiteral("standard input ended before the login"));
    else if (m_step == Step::Running && m_options.mode == ClientOptions::Mode::Interactive)
        runCommand(RoomCommand::quit());
}

void RoomClient::takePassword(const QString& password)
{
    // In script mode only the password comes from standard input; the commands come from the
    // options.
    if (m_options.mode == ClientOptions::Mode::Script)
        m_input->stop();
    if (!RoomClientSession::fitsWire(m_user) || !RoomClientSession::fitsWire(password)) {
        fail(QStringLiteral("the user name or the password has characters that Windows-1252 cannot carry"));
        return;
    }
    m_password = password;
    connectToServer();
}

void RoomClient::connectToServer()
{
    m_step = Step::Connecting;
    awaitAnswer(QStringLiteral("the connection"));
    m_socket.connectToHost(m_options.host, m_options.port);
}

void RoomClient::onConnected()
{
    m_step = Step::LoggingIn;
    if (m_options.mode == ClientOptions::Mode::LoginData) {
        m_socket.write(m_session.loginDataRequest(m_options.address));
        awaitAnswer(QStringLiteral("the login-data mail"));
        return;
    }
    m_socket.write(m_session.loginMessage(m_user, m_password));
    // The client's own copy is overwritten and then cleared once the login message has been built.
    m_password.fill(u'\0');
    m_password.clear();
    awaitAnswer(QStringLiteral("the answer to the login"));
}

void RoomClient::onReadyRead()
{
    const QList<RoomClientSession::Line> lines = m_session.receive(m_socket.readAll());
    for (const RoomClientSession::Line& line : lines) {
        // A line can end the session, and any lines after it are dropped.
        if (m_step == Step::Done)
            return;
        handle(line);
    }
}

void RoomClient::onDisconnected()
{
    // Reads whatever arrived along with the close first, so a disconnect message can end the
    // session cleanly before the close counts as a failure.
    onReadyRead();
    if (m_step != Step::Done)
        fail(QStringLiteral("the server closed the connection"));
}

void RoomClient::onSocketError(QAbstractSocket::SocketError error)
{
    // A close by the server is reported by onDisconnected, after what it sent has been read.
    if (m_step == Step::Done || error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (m_step == Step::Connecting)
        fail(QStringLiteral("cannot connect to %1: %2").arg(serverName(), m_socket.errorString()));
    else
        fail(QStringLiteral("connection to %1 failed: %2").arg(serverName(), m_socket.errorString()));
}

void RoomClient::onSignal(int signal)
{
    // The exit code is SignalBase plus the signal number.
    finish(SignalBase + signal, QStringLiteral("interrupted"));
}

void RoomClient::handle(const RoomClientSession::Line& line)
{
    // Shown before it is acted on, so a refusal or disconnect line appears above the error
    // message.
    show(line);
    switch (line.kind) {
    case RoomClientSession::LineKind::LoginAccepted:
        onLoggedIn();
        break;
    case RoomClientSession::LineKind::LoginRefused:
        fail(m_options.mode == ClientOptions::Mode::LoginData
                 ? QStringLiteral("the server knows no user with the address %1").arg(m_options.address)
                 : QStringLiteral("login refused: unknown user or password"));
        break;
    case RoomClientSession::LineKind::Mailer:
        // The Mailer line restarts the deadline, which gives the mail its own full timeout.
        if (m_options.mode == ClientOptions::Mode::LoginData)
            awaitAnswer(QStringLiteral("the end of the mail"));
        break;
    case RoomClientSession::LineKind::Disconnect:
        onDisconnectMessage();
        break;
    case RoomClientSession::LineKind::Status:
        if (m_step == Step::AwaitingState)
            checkAwaitedState(line);
        break;
    case RoomClientSession::LineKind::Label:
    case RoomClientSession::LineKind::Notice:
    case RoomClientSession::LineKind::Other:
        break;
    }
}

void RoomClient::show(const RoomClientSession::Line& line)
{
    using Kind = RoomClientSession::LineKind;
    if (!m_view.live()) {
        // The state comes four times a second: only what changed is worth a line.
        if (line.kind != Kind::Status || line.changed)
            m_view.print(line.text);
        return;
    }
    // In live mode these kinds update the block instead of scrolling as messages.
    const bool inBlock = line.kind == Kind::LoginAccepted || line.kind == Kind::Label || line.kind == Kind::Status;
    if (!inBlock)
        m_view.print(line.text);
    if (line.changed || line.kind == Kind::Label)
        m_view.showBlock(StatusBlock::lines(m_session, QStringLiteral("%1 at %2").arg(m_user, serverName())));
}

void RoomClient::onDisconnectMessage()
{
    if (m_options.mode == ClientOptions::Mode::LoginData) {
        if (m_session.mailSent())
            finish(Success);
        else
            fail(QStringLiteral("the server did not report the mail as sent"));
    } else if (m_step == Step::Quitting && m_session.disconnectReason().isEmpty()) {
        finish(Success);
    } else {
        const QString reason = m_session.disconnectReason();
        fail(QStringLiteral("the server ended the session") +
             (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
}

void RoomClient::onLoggedIn()
{
    m_deadline.stop();
    m_step = Step::Running;
    if (m_options.mode == ClientOptions::Mode::Script) {
        runNextScriptCommand();
        return;
    }
    note(QStringLiteral("Logged in as %1 at %2. Type help for the commands.").arg(m_user, serverName()));
    // Stops as soon as a typed command takes the step out of Running, for example quit or a state
    // wait.
    while (!m_typedAhead.isEmpty() && m_step == Step::Running)
        runTyped(m_typedAhead.takeFirst());
    // Input that ended during the login still ends the session with a log-off.
    if (m_inputEnded && m_step == Step::Running)
        runCommand(RoomCommand::quit());
}

void RoomClient::runTyped(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    QString error;
    const std::optional<RoomCommand> command = RoomCommand::parse(text, &error);
    if (command)
        runCommand(*command);
    else
        note(error);
}

void RoomClient::runCommand(const RoomCommand& command)
{
    // Help is answered locally and never sent to the server.
    if (command.kind == RoomCommand::Kind::Help) {
        for (const QString& line : RoomCommand::helpLines())
            note(line);
        return;
    }
    m_socket.write(m_session.commandMessage(command));
    if (command.kind == RoomCommand::Kind::Quit) {
        m_step = Step::Quitting;
        awaitAnswer(QStringLiteral("the answer to quit"));
    } else if (m_options.waitState && !m_session.confirms(command)) {
        m_step = Step::AwaitingState;
        m_awaitedCommand = command;
        awaitAnswer(QStringLiteral("the state after \"%1\"").arg(command.text()));
    }
}

void RoomClient::runNextScriptCommand()
{
    // Each command that leaves the step in Running is followed by the next. A state wait or quit
    // breaks the loop, and checkAwaitedState resumes it.
    while (m_step == Step::Running) {
        // The session always ends with a log-off, given or not.
        runCommand(m_options.commands.isEmpty() ? RoomCommand::quit() : m_options.commands.takeFirst());
    }
}

void RoomClient::checkAwaitedState(const RoomClientSession::Line& line)
{
    if (m_session.confirms(m_awaitedCommand)) {
        m_deadline.stop();
        m_step = Step::Running;
        runNextScriptCommand();
    } else if (line.text == QStringLiteral("[STATE]UnitOff")) {
        fail(QStringLiteral("the unit is not connected to the server: \"%1\" cannot take effect")
                 .arg(m_awaitedCommand.text()));
    }
}

void RoomClient::awaitAnswer(const QString& what)
{
    m_awaited = what;
    m_deadline.start(m_options.timeoutMs);
}

void RoomClient::note(const QString& text)
{
    m_view.print(text);
}

void RoomClient::fail(const QString& message)
{
    finish(Failure, message);
}

// Runs only once; the Done step absorbs a second end from a late signal or error. Input, echo and
// any open prompt are closed first so that the message starts on its own line. Socket signals are
// cut before the close so that it does not call back into fail.
void RoomClient::finish(int exitCode, const QString& message)
{
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    m_deadline.stop();
    if (m_input)
        m_input->stop();
    m_echoOff.reset();
    if (m_promptOpen)
        writeError(QStringLiteral("\n"));
    m_view.finish();
    if (!message.isEmpty())
        writeError(QStringLiteral("room-client: ") + message + u'\n');
    m_socket.disconnect(this);
    // On success the connection closes after queued data is written; on failure it is dropped at
    // once.
    if (exitCode == Success)
        m_socket.disconnectFromHost();
    else
        m_socket.abort();
    Q_EMIT finished(exitCode);
}

QString RoomClient::serverName() const
{
    return m_options.host + u':' + QString::number(m_options.port);
}
