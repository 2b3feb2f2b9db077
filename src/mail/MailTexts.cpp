/*
 * Builds the mail texts sent after DATA. MailData joins the header lines, a blank line, the body
 * and the closing dot line. The address, login-data and test mails each supply their own To text,
 * subject and body, and all open with the same sent-at lines.
 */
#include "mail/MailTexts.h"

#include "mail/MailSettings.h"
#include "platform/DateTexts.h"

#include <QLocale>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString offsetText(int secondsFromUtc)
{
    // Works on whole minutes, dropping any seconds of the offset: 3600 gives "+0100", and -16200
    // gives 270 minutes, "-0430".
    const QChar sign = secondsFromUtc < 0 ? u'-' : u'+';
    const int minutes = qAbs(secondsFromUtc) / 60;
    return sign + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The first line of both bodies and the moment the mail was built, in the system's own date and time texts.
QString sentAtLines(const QDateTime& now)
{
    return QStringLiteral("This eMail was created by Tessaro Server and was sent at") + CrLf +
           TimeTextWithSeconds(now.time()) + QStringLiteral(" on ") + ShortDateText(now.date());
}

} // namespace

QString MailData(const MailIdentity& identity, const QDateTime& now, const QString& to, const QString& subject,
                 const QString& mailText)
{
    // The body follows the empty line unchanged; then CR LF, the dot and CR LF end the data.
    return QStringLiteral("From: Tessaro Server Mailer <") + identity.sender + u'>' + CrLf + DateHeader(now) + CrLf +
           QStringLiteral("X-Mailer: Tessaro Server Mailer") + CrLf + QStringLiteral("To: ") + to + CrLf +
           QStringLiteral("Subject: ") + subject + CrLf + CrLf + mailText + CrLf + u'.' + CrLf;
}

QString TestMailData(const MailIdentity& identity, const QDateTime& now, const QString& address)
{
    return MailData(identity, now, u'<' + address + u'>', QStringLiteral("Test mail"),
                    sentAtLines(now) + CrLf + QStringLiteral("It tests the mail settings of the room server."));
}

QString DateHeader(const QDateTime& now)
{
    // The C locale keeps day and month names English whatever the system language, while the
    // sent-at lines use the system's own texts.
    return QStringLiteral("Date: ") + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + u' ' +
           offsetText(now.offsetFromUtc());
}

QString AddressMailText(const QDateTime& now, const QString& ownAddress)
{
    return sentAtLines(now) + CrLf + QStringLiteral("The Server currently has the IP: ") + ownAddress;
}

QString AddressMailData(const MailIdentity& identity, const QDateTime& now, const QString& ownAddress)
{
    // Each address mail goes to the group address from the identity, not to single users.
    return MailData(identity, now, QStringLiteral("All User registered at Tessaro <") + identity.groupAddress + u'>',
                    QStringLiteral("Current IP"), AddressMailText(now, ownAddress));
}

QString LoginDataMailText(const QDateTime& now, const QString& name, const QString& password)
{
    return sentAtLines(now) + CrLf + QStringLiteral("You have recently requested your login data. Here they are:") +
           CrLf + CrLf + QStringLiteral("Your login name: ") + name + CrLf + QStringLiteral("Your password: ") +
           password + CrLf + QStringLiteral("Have fun.");
}

QString LoginDataMailData(const MailIdentity& identity, const QDateTime& now, const QString& address,
                          const QString& name, const QString& password)
{
    // The name comes right before the bracketed address, with no space between them.
    return MailData(identity, now, name + u'<' + address + u'>', QStringLiteral("Your login data"),
                    LoginDataMailText(now, name, password));
}
