// The STARTTLS and TLS dialogue of the mailer: EHLO, the switch to TLS, AUTH, and the waits that go with them.
#include "mail/MailProgress.h"
#include "mail/Mailer.h"
#include "mail/SmtpText.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

void Mailer::startWait(MailProgress& window)
{
    // A timer that is already running is left as it is; only the tick count restarts. With
    // ReplyTickLimit 5 and ticks of 1000 ms, a wait ends after about six seconds.
    if (!window.Timer2().isActive())
        window.Timer2().start();
    ReplyTicks = 0;
}

bool Mailer::awaitReply(MailProgress& window, const QString& code)
{
    // letEventsRun lets other events run, and one of them may close the window. The Hold keeps the
    // window object alive, and isReleased is checked on each round.
    const MailProgress::Hold hold(window);
    startWait(window);
    for (;;) {
        if (window.isReleased())
            return false;
        if (ReplyBuffer.size() > MaxReplyLength)
            return false; // no relay answers at such length: judged as a wrong reply
        if (IsCompleteReply(ReplyBuffer)) {
            // The first line is kept as the outcome's last reply whether or not the code matches.
            m_lastReply = FirstReplyLine(ReplyBuffer);
            if (ReplyBuffer.left(3) != code)
                return false; // kept for the reason of the failure
            showProgress(window, QStringLiteral("Receiving: ") + ReplyBuffer, MailReceived);
            ReplyTicks = 0;
            // After EHLO this reply lists the relay's extensions, which secureGreeting and
            // authenticate read. The buffer is emptied so that the next reply starts fresh.
            m_capabilities = ReplyBuffer;
            ReplyBuffer.clear();
            return true;
        }
        // A closed connection is checked only after the buffer, so a complete reply that arrived
        // just before the close still counts.
        if (window.SendMailSock().state() == SmtpConnection::Closed)
            return false;
        letEventsRun();
        if (ReplyTicks > ReplyTickLimit)
            return false;
    }
}

bool Mailer::awaitEncryption(MailProgress& window)
{
    const MailProgress::Hold hold(window);
    SmtpConnection& socket = window.SendMailSock();
    startWait(window);
    for (;;) {
        if (window.isReleased())
            return false;
        if (socket.isEncrypted())
            return true;
        // A TLS error or a closed socket ends the wait at once rather than waiting for the ticks
        // to run out.
        if (!socket.failureText().isEmpty() || socket.state() == SmtpConnection::Closed)
            return false;
        letEventsRun();
        if (ReplyTicks > ReplyTickLimit)
            return false;
    }
}

bool Mailer::secureGreeting(MailProgress& window, const QString& heloDomain,
                            const std::function<void(const QString&)>& show)
{
    SmtpConnection& socket = window.SendMailSock();
    const QString ehlo = QStringLiteral("EHLO ") + heloDomain;
    // greet runs a second time after STARTTLS, as the relay must be greeted again over TLS. The
    // second EHLO reply replaces the capabilities that authenticate reads.
    const auto greet = [&] {
        show(ehlo);
        if (!socket.send(ehlo + CrLf))
            return fail(window, whyNot(window, ehlo, {}));
        return awaitReply(window, QStringLiteral("250")) ||
               fail(window, whyNot(window, ehlo, QStringLiteral("the relay refused ") + ehlo));
    };
    window.setStep(QStringLiteral("Greeting the relay"));
    if (!greet())
        return false;
    if (m_submission.security == MailSecurity::StartTls) {
        // STARTTLS has to be offered in the reply to the first, plain EHLO.
        if (!EhloCapabilities(m_capabilities).contains(QStringLiteral("STARTTLS")))
            return fail(window, QStringLiteral("the relay %1 offers no STARTTLS").arg(SMTPServer));
        show(QStringLiteral("STARTTLS"));
        if (!socket.send(QStringLiteral("STARTTLS") + CrLf))
            return fail(window, whyNot(window, QStringLiteral("STARTTLS"), {}));
        if (!awaitReply(window, QStringLiteral("220")))
            return fail(window,
                        whyNot(window, QStringLiteral("STARTTLS"), QStringLiteral("the relay refused STARTTLS")));
        window.setStep(QStringLiteral("Securing the connection"));
        if (!socket.startEncryption(m_submission.caFile))
            return fail(window, socket.failureText());
        if (!awaitEncryption(window))
            return fail(window, whyNot(window, QStringLiteral("the TLS handshake"), {}));
        show(QStringLiteral("(TLS) ") + socket.encryptionText());
        if (!greet())
            return false;
    }
    // Without a configured account no AUTH is sent, and the mail goes out unauthenticated.
    if (m_submission.user.isEmpty())
        return true;
    return authenticate(window, EhloCapabilities(m_capabilities), show);
}

bool Mailer::authenticate(MailProgress& window, const QStringList& capabilities,
                          const std::function<void(const QString&)>& show)
{
    SmtpConnection& socket = window.SendMailSock();
    const QString& user = m_submission.user;
    window.setStep(QStringLiteral("Logging in as ") + user);
    const QString password = ReadMailPassword(m_store, m_ini);
    // An empty password fails before any AUTH command reaches the relay.
    if (password.isEmpty())
        return fail(window,
                    QStringLiteral("no password stored for the account %1 (room-admin mail password)").arg(user));
    const QString refused = QStringLiteral("account %1 refused").arg(user);
    // The commands carry the account: shown without it.
    const auto exchange = [&](const QString& line, const QString& shown, const QString& code) {
        show(shown);
        if (!socket.send(line + CrLf))
            return fail(window, whyNot(window, QStringLiteral("AUTH"), {}));
        return awaitReply(window, code) || fail(window, whyNot(window, QStringLiteral("AUTH"), refused));
    };
    const auto base64 = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
    const QStringList mechanisms = AuthMechanisms(capabilities);
    if (mechanisms.contains(QStringLiteral("PLAIN"))) {
        // When the relay offers both mechanisms, PLAIN is used. The credentials are a NUL, the
        // account, a NUL and the password, sent in one line. Example: account "a" and password "b"
        // give the bytes 00 61 00 62, which encode as "AGEAYg==".
        const QByteArray credentials = '\0' + user.toUtf8() + '\0' + password.toUtf8();
        return exchange(QStringLiteral("AUTH PLAIN ") + base64(credentials),
                        QStringLiteral("AUTH PLAIN (account and password hidden)"), QStringLiteral("235"));
    }
    if (mechanisms.contains(QStringLiteral("LOGIN"))) {
        // LOGIN needs three exchanges, with 334 after the first two and 235 after the password; &&
        // stops at the first refusal.
        return exchange(QStringLiteral("AUTH LOGIN"), QStringLiteral("AUTH LOGIN"), QStringLiteral("334")) &&
               exchange(base64(user.toUtf8()), QStringLiteral("(account)"), QStringLiteral("334")) &&
               exchange(base64(password.toUtf8()), QStringLiteral("(password)"), QStringLiteral("235"));
    }
    // Only PLAIN and LOGIN are supported, so a relay offering neither ends the mail here.
    return fail(window,
                QStringLiteral("the relay %1 offers no AUTH PLAIN or LOGIN for the account %2").arg(SMTPServer, user));
}
