/*
 * Runs the Mailer's mail jobs: the address mail to every user, the login-data mail to one user,
 * and the alert and test mails on windows of their own. Each entry point checks busy(), opens a
 * JobScope on its window, builds the message text and a recipient source, and hands both to
 * transfer. transfer walks the SMTP dialogue step by step and records the reason for any failure
 * in m_failure. Afterwards the entry point closes the socket, reports to the client, the protocol
 * log and the window, and ends the job on the window. JobScope puts the previous job window back
 * when it ends, so jobsEnded fires only when no job is left running.
 */
#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "mail/MailProgress.h"
#include "mail/MailSettings.h"
#include "mail/MailTexts.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "mail/SmtpText.h"
#include "platform/Clock.h"
#include "session/ClientSession.h"
#include "users/InputRules.h"
#include "users/UserDirectory.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QScopeGuard>

#include <utility>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString MailFailed = QStringLiteral("[MAILER]An error occured while sending mail");
const QString SendFailedEntry = QStringLiteral("Fehler beim Versenden aufgetreten");

} // namespace

// The window a job runs on: the job's lines go there, and it stays alive until the job ends.
class Mailer::JobScope
{
public:
    // The Hold keeps the window alive until the scope ends, even if it is closed during a reply
    // wait. The job window that was set before is remembered so the destructor can restore it.
    JobScope(Mailer& modul, MailProgress& window)
        : m_modul(modul), m_hold(window), m_previous(std::exchange(modul.m_jobWindow, &window))
    {
    }
    ~JobScope()
    {
        // Restoring the earlier window rather than null keeps busy() true while an outer job still
        // runs; jobsEnded is emitted only when no job window remains.
        m_modul.m_jobWindow = m_previous;
        if (!m_previous)
            emit m_modul.jobsEnded();
    }
    // A copy would restore the job window and emit jobsEnded a second time.
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    Mailer& m_modul;
    MailProgress::Hold m_hold;
    MailProgress* m_previous;
};

void Mailer::SendMailJob(int kind, const QString& address, const QString& name, const QString& password,
                         const ClientReply& reply)
{
    // The relay host is read anew for every job, so a changed Config.ini takes effect with the
    // next mail. A kind other than 1 or 2 does nothing beyond this read.
    SMTPServer = m_ini.ReadINI(QStringLiteral("Server"), QStringLiteral("SendMail"));
    if (kind == AddressMail) {
        SendIPMail();
    } else if (kind == LoginDataMail) {
        // The rate check is skipped while busy: SendLoginDataMail then fails at once, and the
        // request is not noted, so it starts no interval. A request that passes the check is noted
        // before sending, even if the mail then fails.
        if (!busy() && loginDataMailTooSoon(address)) {
            // Anyone who knows the address may ask: the user's mailbox must not be flooded.
            (reply ? reply : ClientReply([this](const QString& line) { m_session.SendToClient(line); }))(MailFailed);
            m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                     QStringLiteral("Login data of ") + name +
                                         QStringLiteral(" not mailed: asked again within 10 minutes"));
            ShowMessage(m_view, QStringLiteral("Mail not sent"), ClientDisplay);
            return;
        }
        // A failed job leaves the flag as it found it: true only when it ran inside another login-data job.
        const bool wasActive = std::exchange(m_loginMailActive, true);
        if (SendLoginDataMail(address, name, password, reply)) {
            m_loginMailActive = false;
            m_protocol.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Mail to User ") + name +
                                                                   QStringLiteral(" (") + address +
                                                                   QStringLiteral(") was sent."));
            ShowMessage(m_view, QStringLiteral("Mail sent"), ClientDisplay);
        } else {
            m_loginMailActive = wasActive;
            ShowMessage(m_view, QStringLiteral("Mail not sent"), ClientDisplay);
        }
    }
}

// Expired entries are pruned on every call, so the hash holds only addresses mailed within the
// interval. Example: a mail at 12:00:00 refuses a request at 12:09:59 (599 s < 600). A request at
// 12:10:00 (600 s) removes the old entry and is noted anew. Keys are compared exactly, so a
// different spelling of the same address counts as another user.
bool Mailer::loginDataMailTooSoon(const QString& address)
{
    const QDateTime now = m_clock.now();
    m_lastLoginDataMail.removeIf(
        [&](const auto& entry) { return entry.value().secsTo(now) >= LoginDataMailIntervalSeconds; });
    if (m_lastLoginDataMail.contains(address))
        return true;
    m_lastLoginDataMail.insert(address, now);
    return false;
}

bool Mailer::SendIPMail()
{
    // The window is loaded before the busy check, so even a refused address mail leaves its
    // failure entry in the window's list.
    MailProgress& window = LoadMailWindow();
    if (busy()) {
        // Another mail is talking on the socket; it keeps socket, timers and window.
        window.addToList(SendFailedEntry);
        return false;
    }
    const JobScope scope(*this, window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    const QString mailData = AddressMailData(identity, m_clock.now(), m_ownAddress.address());
    // Index 0 maps to user slot 1, and so on. The list ends at the first slot whose e-mail field
    // reads "leer", or past MAX_USERS, so users after such a slot are not mailed.
    const RecipientSource allUsers = [this](int index) -> std::optional<QString> {
        const int slot = index + 1;
        const QString eMail = slot <= MAX_USERS ? m_users.GetUserField(UserEMail, slot) : QStringLiteral("leer");
        return eMail == QStringLiteral("leer") ? std::nullopt : std::optional(eMail);
    };
    std::optional<QString> error;
    const bool sent = transfer(window, identity, mailData, allUsers, true, error);

    // The socket is closed whether or not the transfer succeeded, before anything is reported.
    window.SendMailSock().close();
    // error is set only when a socket send failed. A refusal by the relay goes through fail and
    // leaves error empty, so no second failure line is shown then.
    if (error) {
        showProgress(window, QStringLiteral("Failure: ") + *error + CrLf, MailFailure);
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 QStringLiteral("An error occured while sending mail to all"));
    }
    // logFailure writes only when transfer recorded a reason in m_failure.
    if (!sent)
        logFailure(QStringLiteral("Address mail"));
    window.Timer2().stop();
    window.addToList(sent ? QStringLiteral("Email erfolgreich verschickt") : SendFailedEntry);
    window.endJob(sent);
    // With HideWindow set to "True", a successful run hides, clears and releases the window. A
    // failed run keeps the window visible with its lines.
    if (sent && m_ini.ReadINI(QStringLiteral("HideWindow"), QStringLiteral("SendMail")) == QStringLiteral("True")) {
        window.hide();
        window.setProgress(0);
        window.clearList();
        window.release();
    }
    return sent;
}

bool Mailer::SendLoginDataMail(const QString& address, const QString& name, const QString& password,
                               const ClientReply& reply)
{
    const ClientReply tellClient = reply ? reply : [this](const QString& line) { m_session.SendToClient(line); };
    if (busy()) {
        // Another mail runs; its window and socket stay as they are.
        tellClient(MailFailed);
        return false;
    }
    // Here the window is loaded only after the busy check, so a busy socket leaves the window
    // untouched.
    MailProgress& window = LoadMailWindow();
    const JobScope scope(*this, window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    const QString mailData = LoginDataMailData(identity, m_clock.now(), address, name, password);
    // address is captured by reference, which is valid because transfer runs within this call.
    const RecipientSource theUser = [&address](int index) {
        return index == 0 ? std::optional(address) : std::nullopt;
    };
    std::optional<QString> error;
    const bool sent = transfer(window, identity, mailData, theUser, false, error);

    window.SendMailSock().close();
    // When sending succeeded but the relay refused, error is empty and the else branch tells the
    // client MailFailed.
    if (error) {
        showProgress(window, QStringLiteral("Failure: ") + *error + CrLf, MailFailure);
        tellClient(MailFailed);
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 QStringLiteral("An error occured while sending mail to ") + name + u'.');
    } else {
        tellClient(sent ? QStringLiteral("[MAILER]Mail sent") : MailFailed);
    }
    if (!sent)
        logFailure(QStringLiteral("Login data mail to ") + name);
    // Whether or not the mail went out, the window is cleared and released at the end of every
    // login-data job.
    window.endJob(sent);
    window.clearGrid();
    window.setProgress(0);
    window.release();
    return sent;
}

Mailer::Outcome Mailer::SendOwnMail(const QString& subject, const QString& body, const QStringList& recipients,
                                    const QString& toHeader)
{
    MailProgress window; // seen by nobody, never released: it ends with this call
    wire(window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    // Yields the listed addresses in order, then nothing once the index reaches the list's end.
    const RecipientSource listed = [&recipients](int index) {
        return index < recipients.size() ? std::optional(recipients[index]) : std::nullopt;
    };
    // showCommands is false, so the alert mail moves no progress bar and shows only the relay's
    // replies.
    return ownWindowMail(window, MailData(identity, m_clock.now(), toHeader, subject, body), listed, false);
}

Mailer::Outcome Mailer::SendTestMail(const QString& address, MailProgress& window)
{
    wire(window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    const RecipientSource theAddress = [&address](int index) {
        return index == 0 ? std::optional(address) : std::nullopt;
    };
    // Passing true makes the test window show every command and the message, and step the progress
    // bar.
    const Outcome outcome = ownWindowMail(window, TestMailData(identity, m_clock.now(), address), theAddress, true);
    m_protocol.WriteProtocol(
        QStringLiteral("SendMail"),
        QStringLiteral("Test mail to ") + address +
            (outcome.sent ? QStringLiteral(" sent.") : QStringLiteral(" not sent: ") + outcome.failure));
    return outcome;
}

Mailer::Outcome Mailer::ownWindowMail(MailProgress& window, const QString& mailData, const RecipientSource& recipients,
                                      bool showCommands)
{
    // The busy check comes first, so a refused call leaves SMTPServer and the running job's state
    // untouched.
    if (busy())
        return {false, QStringLiteral("another mail is being sent"), {}};
    SMTPServer = m_ini.ReadINI(QStringLiteral("Server"), QStringLiteral("SendMail"));
    const JobScope scope(*this, window);
    std::optional<QString> error;
    const bool sent = transfer(window, ReadMailIdentity(m_ini), mailData, recipients, showCommands, error);
    window.SendMailSock().close();
    window.Timer2().stop();
    // This runs only when no reason was recorded yet, so the first reason stays the one returned.
    if (error && m_failure.isEmpty())
        fail(window, *error);
    window.endJob(sent);
    // transfer cleared m_lastReply at its start, so it holds only what the waits of this mail
    // recorded.
    return {sent, sent ? QString() : m_failure, m_lastReply};
}

void Mailer::logFailure(const QString& what)
{
    if (!m_failure.isEmpty())
        m_protocol.WriteProtocol(QStringLiteral("SendMail"), what + QStringLiteral(" not sent: ") + m_failure);
}

bool Mailer::fail(MailProgress& window, const QString& reason)
{
    m_failure = reason;
    showProgress(window, QStringLiteral("Failure: ") + reason + CrLf, MailFailure);
    // fail always returns false, so callers can write "return fail(...)" or "await(...) ||
    // fail(...)".
    return false;
}

// The checks run in a fixed order: a closed window, then the relay's first reply line (a wrong
// answer), then the socket's own error, then the connection state. Only a connected but silent
// relay falls through to the last line. Example: if the state is still Connecting when the ticks
// run out, the text reads "no connection to <SMTPServer>:<port>: time-out".
QString Mailer::whyNot(MailProgress& window, const QString& command, const QString& refused) const
{
    if (window.isReleased())
        return QStringLiteral("the mail window was closed");
    const QString reply = FirstReplyLine(ReplyBuffer);
    if (!reply.isEmpty())
        return refused + QStringLiteral(": ") + reply;
    const SmtpConnection& socket = window.SendMailSock();
    if (!socket.failureText().isEmpty())
        return socket.failureText();
    switch (socket.state()) {
    case SmtpConnection::ResolvingHost:
    case SmtpConnection::Connecting:
        return QStringLiteral("no connection to %1:%2: time-out").arg(SMTPServer).arg(m_submission.port);
    case SmtpConnection::Closed:
        return QStringLiteral("the relay closed the connection");
    default:
        break;
    }
    // An empty command stands for the wait for the 220 greeting.
    return command.isEmpty() ? QStringLiteral("no greeting from the relay")
                             : QStringLiteral("no answer from the relay to ") + command;
}

bool Mailer::transfer(MailProgress& window, const MailIdentity& identity, const QString& mailData,
                      const RecipientSource& recipients, bool addressMail, std::optional<QString>& error)
{
    // Clearing both fields keeps an earlier job's reason and reply out of this job's outcome.
    m_failure.clear();
    m_lastReply.clear();
    // Invalid submission settings end the job before any connection is opened.
    const std::variant<MailSubmission, QString> submission = ReadMailSubmission(m_ini);
    if (const QString* wrong = std::get_if<QString>(&submission))
        return fail(window, *wrong);
    m_submission = std::get<MailSubmission>(submission);
    // std::exchange sets the flag on the first write, so the ignored user is noted once per
    // Mailer.
    if (const QString ignored = IgnoredMailUser(m_ini); !ignored.isEmpty() && !std::exchange(m_userIgnoredLogged, true))
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 QStringLiteral("User ") + ignored + QStringLiteral(" ignored: Security is None"));
    // A control character here would end the command line early and add commands of its own.
    if (HoldsControlCharacter(identity.sender) || HoldsControlCharacter(identity.heloDomain))
        return fail(window, QStringLiteral("Sender or HeloDomain of Config.ini holds a control character"));
    if (!IsWholeMessage(mailData))
        return fail(window, QStringLiteral("the message holds a line break of its own (a stored name or password)"));
    const bool secure = m_submission.security != MailSecurity::None;
    // The secure dialogues collect a reply over several arrivals, so leftovers of an earlier
    // connection are cleared first. The guard resets the flag on every return path.
    m_collectReplies = secure;
    if (secure)
        ReplyBuffer.clear(); // a new connection: nothing of an earlier one belongs to its replies
    const auto plainAgain = qScopeGuard([this] { m_collectReplies = false; });

    // The address mail shows its commands and moves the progress bar; the login-data mail shows only replies.
    SmtpConnection& socket = window.SendMailSock();
    const std::function<void(const QString&)> show = [&](const QString& command) {
        if (addressMail)
            showProgress(window, QStringLiteral("Sending: ") + command + CrLf, MailSent);
    };
    const auto step = [&] {
        if (addressMail)
            window.stepProgress();
    };
    // On a failed send, error takes the socket's errorText, and m_failure prefers the socket's
    // failureText when there is one.
    const auto send = [&](const QString& text) {
        if (socket.send(text))
            return true;
        error = socket.errorText();
        m_failure = socket.failureText().isEmpty() ? *error : socket.failureText();
        return false;
    };
    const auto await = [&](const QString& code) { return secure ? awaitReply(window, code) : WaitForReply(code); };
    // The relay's answer to the command was not the code: the mail ends, saying why.
    const auto refusedAt = [&](const QString& command, const QString& refused) {
        return fail(window, whyNot(window, command, refused));
    };
    const auto exchange = [&](const QString& command, const QString& code, const QString& refused) {
        // A failed send returns false with error set; a wrong or missing answer goes through
        // refusedAt and fail.
        return send(command + CrLf) && (await(code) || refusedAt(command, refused));
    };

    window.setStep(QStringLiteral("Connecting to %1:%2").arg(SMTPServer).arg(m_submission.port));
    // With Tls the connection is encrypted from the start, so the handshake must finish before the
    // greeting. StartTls and None connect in plain text.
    if (m_submission.security == MailSecurity::Tls) {
        if (!socket.connectEncrypted(SMTPServer, m_submission.port, m_submission.caFile))
            return fail(window, socket.failureText());
        if (!awaitEncryption(window))
            return refusedAt(QStringLiteral("the TLS handshake"), {});
        if (addressMail)
            showProgress(window, QStringLiteral("TLS: ") + socket.encryptionText() + CrLf, MailReceived);
    } else {
        socket.connectTo(SMTPServer, m_submission.port);
    }
    if (!await(QStringLiteral("220")))
        return refusedAt({}, QStringLiteral("the relay refused the connection"));
    step();
    if (secure) {
        // secureGreeting records its own failure through fail, so this only passes the false on.
        if (!secureGreeting(window, identity.heloDomain, show))
            return false;
    } else {
        const QString helo = QStringLiteral("HELO ") + identity.heloDomain;
        show(helo);
        if (!exchange(helo, QStringLiteral("250"), QStringLiteral("the relay refused ") + helo))
            return false;
    }
    step();
    window.setStep(QStringLiteral("Sending the mail"));
    // The secure dialogues use the bracketed upper-case form; the plain one keeps the lower-case
    // form.
    const QString mailFrom = secure ? QStringLiteral("MAIL FROM:<%1>").arg(identity.sender)
                                    : QStringLiteral("mail from: ") + identity.sender;
    show(mailFrom);
    if (!exchange(mailFrom, QStringLiteral("250"), QStringLiteral("sender %1 refused").arg(identity.sender)))
        return false;
    int skipped = 0;
    int named = 0;
    // The source is asked for indexes 0, 1, 2 and so on until it yields nothing.
    for (int index = 0;; ++index) {
        const std::optional<QString> recipient = recipients(index);
        if (!recipient)
            break;
        // An address stored before the rules were kept is never written into a command: a control character
        // would add commands of its own, a blank or a bracket change what the relay reads. A field never
        // filled in goes out empty, as it always did, and the relay refuses it.
        const QString rule = recipient->isEmpty() ? QString() : InputRules::brokenAddressRule(*recipient);
        if (!rule.isEmpty()) {
            ++skipped;
            const QString shown = ActionLog::printable(*recipient);
            showProgress(window,
                         QStringLiteral("Failure: recipient ") + shown + QStringLiteral(" not mailed: ") + rule + CrLf,
                         MailFailure);
            m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                     QStringLiteral("Not mailed to ") + shown + QStringLiteral(": ") + rule);
            continue;
        }
        ++named;
        const QString rcptTo =
            secure ? QStringLiteral("RCPT TO:<%1>").arg(*recipient) : QStringLiteral("rcpt to: ") + *recipient;
        // Unlike the other commands, RCPT is sent before it is shown, so a failed send shows no
        // command line.
        if (!send(rcptTo + CrLf))
            return false;
        show(rcptTo);
        if (!await(QStringLiteral("250")))
            return refusedAt(rcptTo, QStringLiteral("recipient %1 refused").arg(*recipient));
    }
    // Example: with three recipients all broken, skipped is 3 and named is 0, so the mail fails
    // before DATA. With one valid recipient, the mail goes to that one alone.
    if (skipped > 0 && named == 0)
        return fail(window, QStringLiteral("no recipient left to mail"));
    step();
    const QString data = secure ? QStringLiteral("DATA") : QStringLiteral("data");
    show(data);
    if (!exchange(data, QStringLiteral("354"), QStringLiteral("the relay refused ") + data))
        return false;
    step();
    if (!send(mailData))
        return false;
    if (addressMail)
        showProgress(window, mailData, MailSent);
    if (!await(QStringLiteral("250")))
        return refusedAt(QStringLiteral("the message"), QStringLiteral("the relay refused the message"));
    step();
    const QString quit = secure ? QStringLiteral("QUIT") : QStringLiteral("quit");
    show(quit);
    window.setStep(QStringLiteral("Closing"));
    // The QUIT answer decides the result: a message accepted with 250 still counts as not sent
    // when no 221 follows.
    return exchange(quit, QStringLiteral("221"), QStringLiteral("the relay refused ") + quit);
}
