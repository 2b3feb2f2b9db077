#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "mail/MailProgress.h"
#include "mail/MailSettings.h"
#include "mail/MailTexts.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "platform/Clock.h"
#include "session/ClientSession.h"
#include "users/UserDirectory.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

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
    JobScope(Mailer& modul, MailProgress& window)
        : m_modul(modul), m_hold(window), m_previous(std::exchange(modul.m_jobWindow, &window))
    {
    }
    ~JobScope() { m_modul.m_jobWindow = m_previous; }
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
    SMTPServer = m_ini.ReadINI(QStringLiteral("Server"), QStringLiteral("SendMail"));
    if (kind == AddressMail) {
        SendIPMail();
    } else if (kind == LoginDataMail) {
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
    MailProgress& window = LoadMailWindow();
    if (busy()) {
        // Another mail is talking on the socket; it keeps socket, timers and window.
        window.addToList(SendFailedEntry);
        return false;
    }
    const JobScope scope(*this, window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    const QString mailData = AddressMailData(identity, m_clock.now(), m_ownAddress.address());
    const RecipientSource allUsers = [this](int index) -> std::optional<QString> {
        const int slot = index + 1;
        const QString eMail = slot <= MAX_USERS ? m_users.GetUserField(UserEMail, slot) : QStringLiteral("leer");
        return eMail == QStringLiteral("leer") ? std::nullopt : std::optional(eMail);
    };
    std::optional<QString> error;
    const bool sent = transfer(window, identity, mailData, allUsers, true, error);

    window.SendMailSock().close();
    if (error) {
        showProgress(window, QStringLiteral("Failure: ") + *error + CrLf, MailFailure);
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 QStringLiteral("An error occured while sending mail to all"));
    }
    window.Timer2().stop();
    window.addToList(sent ? QStringLiteral("Email erfolgreich verschickt") : SendFailedEntry);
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
    MailProgress& window = LoadMailWindow();
    const JobScope scope(*this, window);
    const MailIdentity identity = ReadMailIdentity(m_ini);
    const QString mailData = LoginDataMailData(identity, m_clock.now(), address, name, password);
    const RecipientSource theUser = [&address](int index) {
        return index == 0 ? std::optional(address) : std::nullopt;
    };
    std::optional<QString> error;
    const bool sent = transfer(window, identity, mailData, theUser, false, error);

    window.SendMailSock().close();
    if (error) {
        showProgress(window, QStringLiteral("Failure: ") + *error + CrLf, MailFailure);
        tellClient(MailFailed);
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 QStringLiteral("An error occured while sending mail to ") + name + u'.');
    } else {
        tellClient(sent ? QStringLiteral("[MAILER]Mail sent") : MailFailed);
    }
    window.clearGrid();
    window.setProgress(0);
    window.release();
    return sent;
}

bool Mailer::transfer(MailProgress& window, const MailIdentity& identity, const QString& mailData,
                      const RecipientSource& recipients, bool addressMail, std::optional<QString>& error)
{
    // The address mail shows its commands and moves the progress bar; the login-data mail shows only replies.
    SmtpConnection& socket = window.SendMailSock();
    const auto show = [&](const QString& command) {
        if (addressMail)
            showProgress(window, QStringLiteral("Sending: ") + command + CrLf, MailSent);
    };
    const auto step = [&] {
        if (addressMail)
            window.stepProgress();
    };
    const auto send = [&](const QString& text) {
        if (socket.send(text))
            return true;
        error = socket.errorText();
        return false;
    };

    socket.connectTo(SMTPServer, SmtpPort);
    if (!WaitForReply(QStringLiteral("220")))
        return false;
    step();
    const QString helo = QStringLiteral("HELO ") + identity.heloDomain;
    show(helo);
    if (!send(helo + CrLf) || !WaitForReply(QStringLiteral("250")))
        return false;
    step();
    const QString mailFrom = QStringLiteral("mail from: ") + identity.sender;
    show(mailFrom);
    if (!send(mailFrom + CrLf) || !WaitForReply(QStringLiteral("250")))
        return false;
    for (int index = 0;; ++index) {
        const std::optional<QString> recipient = recipients(index);
        if (!recipient)
            break;
        const QString rcptTo = QStringLiteral("rcpt to: ") + *recipient;
        if (!send(rcptTo + CrLf))
            return false;
        show(rcptTo);
        if (!WaitForReply(QStringLiteral("250")))
            return false;
    }
    step();
    show(QStringLiteral("data"));
    if (!send(QStringLiteral("data") + CrLf) || !WaitForReply(QStringLiteral("354")))
        return false;
    step();
    if (!send(mailData))
        return false;
    if (addressMail)
        showProgress(window, mailData, MailSent);
    if (!WaitForReply(QStringLiteral("250")))
        return false;
    step();
    show(QStringLiteral("quit"));
    return send(QStringLiteral("quit") + CrLf) && WaitForReply(QStringLiteral("221"));
}
