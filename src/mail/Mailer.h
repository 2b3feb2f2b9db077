#pragma once

#include "mail/MailSettings.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class ClientSession;
class IniFile;
class MailProgress;
class OwnAddress;
class ServerView;
class SettingsStore;
class ActionLog;
class UserDirectory;

// The mail sender: the SMTP dialogue on the mail window's socket, the address mail to all users and the
// login-data mail to one. Everything runs on the one thread; a reply wait lets the program's other events
// run while it waits, so a job can start inside another job's wait (it then finds the socket busy).
class Mailer : public QObject
{
    Q_OBJECT

public:
    enum MailJobKind { AddressMail = 1, LoginDataMail = 2 };

    Mailer(IniFile& ini, const SettingsStore& store, ActionLog& protocol, ClientSession& session,
           const UserDirectory& users, const OwnAddress& ownAddress, ServerView& view, const Clock& clock,
           QObject* parent = nullptr);
    ~Mailer() override;

    // Where the outcome lines of a login-data mail go: to the connection that asked, and to no other.
    using ClientReply = std::function<void(const QString& line)>;

    // Kind 1 with three empty texts: the address mail; kind 2: the login-data mail to one user. Tells the
    // client (through `reply`; without one, whatever client is connected), the protocol log and display 2
    // how it went; returns when the job is over. One user gets at most one login-data mail in
    // LoginDataMailInterval: a request within it fails at once.
    void SendMailJob(int kind, const QString& address, const QString& name, const QString& password,
                     const ClientReply& reply = {});
    bool SendIPMail();
    bool SendLoginDataMail(const QString& address, const QString& name, const QString& password,
                           const ClientReply& reply = {});
    // How a mail of its own window ended: sent, or why not, and the relay's last answer.
    struct Outcome
    {
        bool sent = false;
        QString failure;
        QString lastReply;
    };
    // One mail with the subject and body to the recipients, on a window of its own that nobody sees (the alert
    // mails). Fails at once while another mail runs.
    Outcome SendOwnMail(const QString& subject, const QString& body, const QStringList& recipients,
                        const QString& toHeader);
    // A test mail to one address on the given window, which shows every step (room-admin's "mail test").
    Outcome SendTestMail(const QString& address, MailProgress& window);

    // A mail job is running; a second one fails at once without disturbing it.
    bool busy() const { return m_jobWindow != nullptr; }
    // A login-data mail is on its way: a window loaded meanwhile sends no address mail.
    bool loginMailActive() const { return m_loginMailActive; }
    void setLoginMailActive(bool active) { m_loginMailActive = active; }

    static constexpr qint64 LoginDataMailIntervalSeconds = 10 * 60;

    // True when a reply beginning with the code arrives before the sixth tick of the reply timer.
    bool WaitForReply(const QString& code);
    // One grid row and one List1 entry per CR LF-ended line, tinted by kind.
    void ShowMailProgress(const QString& text, int kind);

    // The loaded mail window, or none.
    MailProgress* window() const;
    // The loaded window; when there is none, a new one is loaded, which arms its start timer.
    MailProgress& LoadMailWindow();
    // Loads the window if needed and has the main window show it when asked to.
    void OpenMailWindow(bool visible);
    // "Send &Mails": nothing when offline; otherwise the window, shown as ShowWindow says.
    void SendMailsCommand();

    // The window's timer events.
    void greetingTick(MailProgress& window);
    void clockTick();

    // What the socket received last; each arrival replaces it.
    QString ReplyBuffer;
    // Reply timer ticks since the current wait began; never counted past the limit + 1.
    qint16 ReplyTicks = 0;
    QString SMTPServer;

    static constexpr int ReplyTickLimit = 5;
    static constexpr int ReplyTickMs = 1000;
    // Tests run the reply waits on shorter ticks; windows loaded afterwards use the interval.
    void setReplyTickInterval(int milliseconds) { m_replyTickMs = milliseconds; }
    // The longest reply taken from a relay in the STARTTLS and TLS dialogues.
    static constexpr qsizetype MaxReplyLength = 64 * 1024;

signals:
    // The last running mail job ended; a mail that waited for it may go now.
    void jobsEnded();

private:
    using RecipientSource = std::function<std::optional<QString>(int index)>;
    class JobScope;

    MailProgress& currentWindow();
    void showProgress(MailProgress& window, const QString& text, int kind);
    // Connects the window's socket and timers to the reply wait.
    void wire(MailProgress& window);
    bool transfer(MailProgress& window, const MailIdentity& identity, const QString& mailData,
                  const RecipientSource& recipients, bool addressMail, std::optional<QString>& error);
    Outcome ownWindowMail(MailProgress& window, const QString& mailData, const RecipientSource& recipients,
                          bool showCommands);
    // Ends the transfer with the reason as the window's last failure line; false.
    bool fail(MailProgress& window, const QString& reason);
    // Why a wait for the answer to the command ended without it; `refused` names what a wrong answer refused.
    QString whyNot(MailProgress& window, const QString& command, const QString& refused) const;
    void logFailure(const QString& what);
    // The STARTTLS and TLS dialogue (SecureSubmission.cpp).
    bool secureGreeting(MailProgress& window, const QString& heloDomain,
                        const std::function<void(const QString&)>& show);
    bool authenticate(MailProgress& window, const QStringList& capabilities,
                      const std::function<void(const QString&)>& show);
    // A complete reply (every line of a multi-line one) beginning with the code; a wrong complete reply, a
    // broken connection or the sixth tick end the wait at once.
    bool awaitReply(MailProgress& window, const QString& code);
    bool awaitEncryption(MailProgress& window);
    void startWait(MailProgress& window);
    void letEventsRun();
    // True when the user's last login-data mail went out less than LoginDataMailIntervalSeconds ago;
    // otherwise notes this one.
    bool loginDataMailTooSoon(const QString& address);

    IniFile& m_ini;
    const SettingsStore& m_store;
    ActionLog& m_protocol;
    ClientSession& m_session;
    const UserDirectory& m_users;
    const OwnAddress& m_ownAddress;
    ServerView& m_view;
    const Clock& m_clock;
    QPointer<MailProgress> m_window;
    MailProgress* m_jobWindow = nullptr;
    int m_replyTickMs = ReplyTickMs;
    QHash<QString, QDateTime> m_lastLoginDataMail;
    bool m_loginMailActive = false;
    bool m_userIgnoredLogged = false;
    // The STARTTLS and TLS dialogues collect a reply until it is complete; the plain one keeps the last arrival.
    bool m_collectReplies = false;
    QString m_failure;
    QString m_lastReply;
    // The last complete reply of the STARTTLS and TLS dialogues: EHLO's tells what the relay offers.
    QString m_capabilities;
    MailSubmission m_submission;
};
