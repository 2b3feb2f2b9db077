/*
 * Turns client actions into Windows-1252 messages and turns the server's byte stream back into
 * classified lines, keeping the room state those lines report. Sending a login or mail request
 * sets the phase that decides whether a later "[AUTHORIZE]" or refusal line counts as the answer.
 * receive() buffers bytes until a CR LF, decodes each complete line and hands it to interpret(),
 * which tries the login, label, mailer, disconnect and reset cases before the status cases in
 * interpretStatus(). Stored values change only through update(), so a repeat of an unchanged state
 * comes back with changed false.
 */
#include "RoomClientSession.h"

#include "platform/Windows1252.h"

namespace {

const QString Authorize = QStringLiteral("[AUTHORIZE]");
// Has no closing bracket, so portOfTag() reads the number that sits between this prefix and the
// tag's final ']'.
const QString LabelTag = QStringLiteral("[LABEL_PORT");
// Separates received lines and ends each command message; the login and mail requests are sent
// without it.
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// The port number inside "[PORTn]" or "[LABEL_PORTn]", 0 when there is none.
int portOfTag(const QString& tag, const QString& prefix)
{
    // Example: "[LABEL_PORT3]" with the 11-character prefix "[LABEL_PORT" slices from index 11
    // with length 13 - 11 - 1 = 1, giving "3"; "[PORT7]" or "[PORTx]" give 0, which callers take
    // as no port tag.
    if (!tag.startsWith(prefix) || !tag.endsWith(u']'))
        return 0;
    bool ok = false;
    const int port = QStringView(tag).sliced(prefix.size(), tag.size() - prefix.size() - 1).toInt(&ok);
    return ok && port >= 1 && port <= RoomCommand::Ports ? port : 0;
}

bool isPortWord(int port, const QString& word)
{
    // Ports 1 to SwitchPorts accept only on and off; higher ports accept only the four motor
    // words, so "[PORT5]on" is not a status line and ends up as Other.
    if (port <= RoomCommand::SwitchPorts)
        return word == u"on" || word == u"off";
    return word == u"left" || word == u"right" || word == u"movingleft" || word == u"movingright";
}

} // namespace

bool RoomClientSession::fitsWire(const QString& text)
{
    // A character the code page lacks does not come back unchanged from the encode and decode
    // round trip, so the comparison fails.
    return Windows1252::decode(Windows1252::encode(text)) == text;
}

QByteArray RoomClientSession::loginMessage(const QString& name, const QString& password)
{
    // The phase is set when the message is built, before it goes out, so an answer arriving in the
    // next read is already recognised.
    m_phase = Phase::AwaitingLogin;
    return Windows1252::encode(Authorize + name + u',' + password);
}

QByteArray RoomClientSession::loginDataRequest(const QString& address)
{
    // In this phase a refusal line still counts as the answer, but a bare "[AUTHORIZE]" does not
    // accept a login.
    m_phase = Phase::AwaitingMail;
    return Windows1252::encode(Authorize + address);
}

QByteArray RoomClientSession::commandMessage(const RoomCommand& command)
{
    const QString line = command.wireLine();
    // Help has no wire line: the result is empty, nothing is sent and the quit flag stays
    // untouched.
    if (line.isEmpty())
        return {};
    if (command.kind == RoomCommand::Kind::Quit)
        m_quitRequested = true;
    return Windows1252::encode(line) + LineEnd;
}

QList<RoomClientSession::Line> RoomClientSession::receive(const QByteArray& bytes)
{
    m_pending += bytes;
    QList<Line> lines;
    qsizetype end;
    // Takes every complete line in the buffer and keeps the rest; example: "[TIME]12\r\n[TE"
    // yields one line and leaves "[TE" waiting for the next piece.
    while ((end = m_pending.indexOf(LineEnd)) >= 0) {
        lines.append(interpret(Windows1252::decode(m_pending.left(end))));
        m_pending.remove(0, end + LineEnd.size());
    }
    return lines;
}

RoomClientSession::Line RoomClientSession::interpret(const QString& line)
{
    // The tag runs up to and including the first ']'; a line without one has an empty tag and the
    // whole line as its argument.
    const qsizetype bracket = line.indexOf(u']');
    const QString tag = bracket >= 0 ? line.left(bracket + 1) : QString();
    const QString argument = bracket >= 0 ? line.mid(bracket + 1) : line;
    Line result{line, LineKind::Other, false};

    const bool awaitingAnswer = m_phase == Phase::AwaitingLogin || m_phase == Phase::AwaitingMail;
    // "[AUTHORIZE]" accepts a login only while one is awaited; at any other time it falls through
    // and comes back as Other.
    if (line == Authorize && m_phase == Phase::AwaitingLogin) {
        m_phase = Phase::LoggedIn;
        result = {line, LineKind::LoginAccepted, true};
    } else if (line == QStringLiteral("[ERROR]Unknown User or Password") && awaitingAnswer) {
        m_phase = Phase::Refused;
        result.kind = LineKind::LoginRefused;
    } else if (const int port = portOfTag(tag, LabelTag); port > 0) {
        result = {line, LineKind::Label, update(m_ports[port - 1].label, argument)};
    } else if (tag == QStringLiteral("[MAILER]")) {
        result.kind = LineKind::Mailer;
        // Only the exact "Mail sent" sets the flag; any other mailer text is still classed as
        // Mailer.
        if (argument == QStringLiteral("Mail sent"))
            m_mailSent = true;
    } else if (tag == QStringLiteral("[DISCONNECT]")) {
        m_phase = Phase::Ended;
        m_disconnectReason = argument;
        result.kind = LineKind::Disconnect;
    } else if (line == QStringLiteral("[STATE]Reset")) {
        // Every reset line is counted and reported as changed, so repeated resets are not
        // suppressed the way repeated status lines are.
        ++m_resets;
        result = {line, LineKind::Notice, true};
    } else if (interpretStatus(tag, argument, &result.changed)) {
        result.kind = LineKind::Status;
    }
    return result;
}

bool RoomClientSession::interpretStatus(const QString& tag, const QString& argument, bool* changed)
{
    if (tag == QStringLiteral("[STATE]") && (argument == u"UnitOn" || argument == u"UnitOff")) {
        *changed = update(m_unitState, argument);
        return true;
    }
    // A valid port state also clears Error404, and the line counts as a change if either the state
    // or the error flag moved.
    if (const int port = portOfTag(tag, QStringLiteral("[PORT")); port > 0 && isPortWord(port, argument)) {
        // Port states come instead of the unit's refusal, so they also end it.
        *changed = update(m_ports[port - 1].state, argument) || m_unitError;
        m_unitError = false;
        return true;
    }
    // Only the first Error404 of a run counts as a change.
    if (tag == QStringLiteral("[ERROR]") && argument == u"Error404") {
        *changed = !m_unitError;
        m_unitError = true;
        return true;
    }
    if (tag == QStringLiteral("[TIME]")) {
        *changed = update(m_time, argument) || !m_timeKnown;
        m_timeKnown = true;
        return true;
    }
    if (tag == QStringLiteral("[TEMP]")) {
        // "Fire" only sets the flag; any other text, an empty one included, is stored as the
        // temperature and clears the fire flag.
        if (argument == u"Fire") {
            *changed = !m_fire;
            m_fire = true;
        } else {
            *changed = update(m_temperature, argument) || m_fire || !m_temperatureKnown;
            m_fire = false;
            m_temperatureKnown = true;
        }
        return true;
    }
    return false;
}

bool RoomClientSession::update(QString& value, const QString& received)
{
    if (value == received)
        return false;
    value = received;
    return true;
}

bool RoomClientSession::confirms(const RoomCommand& command) const
{
    // Reset, quit and help have no port state to check, so they count as confirmed at once.
    if (command.kind != RoomCommand::Kind::Switch && command.kind != RoomCommand::Kind::Motor)
        return true;
    const QString& state = port(command.port).state;
    // Example: motor "left" is confirmed by "left" or "movingleft"; switch "on" only by "on".
    return state == command.word ||
           (command.kind == RoomCommand::Kind::Motor && state == QStringLiteral("moving") + command.word);
}
