#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class ClientSession;
class IniFile;
class MailProgress;
class OwnAddress;
class ServerView;
class ActionLog;
class UserDirectory;
struct MailIdentity;

// The mail sender: the SMTP dialogue on the mail window's socket, the address mail to all users and the
// login-data mail to one. Everything runs on the one thread; a reply wait lets the program's other events
// run while it waits, so a job can start inside another job's wait (it then finds the socket busy).
class Mailer : public QObject
{
    Q_OBJECT

public:
    enum MailJobKind { AddressMail = 1, LoginDataMail = 2 };

    Mailer(IniFile& ini, ActionLog& protocol, ClientSession& session, const UserDirectory& users,
           const OwnAddress& ownAddress, ServerView& view, const Clock& clock, QObject* parent = nullptr);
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
    static constexpr quint16 SmtpPort = 25;

private:
    using RecipientSource = std::function<std::optional<QString>(int index)>;
    class JobScope;

    MailProgress& currentWindow();
    void showProgress(MailProgress& window, const QString& text, int kind);
    bool transfer(MailProgress& window, const MailIdentity& identity, const QString& mailData,
                  const RecipientSource& recipients, bool addressMail, std::optional<QString>& error);
    void letEventsRun();
    // True when the user's last login-data mail went out less than LoginDataMailIntervalSeconds ago;
    // otherwise notes this one.
    bool loginDataMailTooSoon(const QString& address);

    IniFile& m_ini;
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
};
