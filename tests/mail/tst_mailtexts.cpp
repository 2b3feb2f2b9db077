/*
 * Checks the texts the mailer sends, built without any server: the Date header on its own, then
 * the full address and login-data bodies, split at CR LF and compared line by line.
 */
#include "TestMain.h"
#include "mail/MailSettings.h"
#include "mail/MailTexts.h"
#include "platform/DateTexts.h"

#include <QTimeZone>

class TestMailTexts : public QObject
{
    Q_OBJECT

private slots:
    // With a German default locale, any header that followed the locale would show German day and
    // month names; the English expectations show it does not.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void dateHeaderInEnglishWithTheMomentsOffset_data();
    void dateHeaderInEnglishWithTheMomentsOffset();
    void addressMail_data();
    void addressMail();
    void loginDataMail();
};

void TestMailTexts::dateHeaderInEnglishWithTheMomentsOffset_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("header");
    QTest::newRow("winter, an hour east")
        << QDateTime(QDate(2026, 12, 12), QTime(14, 5, 30), QTimeZone(3600)) << "Date: Sat, 12 Dec 2026 14:05:30 +0100";
    QTest::newRow("summer, two hours east")
        << QDateTime(QDate(2026, 7, 1), QTime(8, 0, 5), QTimeZone(7200)) << "Date: Wed, 01 Jul 2026 08:00:05 +0200";
    // An offset of -12600 s is 3 h 30 min west, written as -0330 with sign, hours and minutes.
    QTest::newRow("west, half hours") << QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59), QTimeZone(-12600))
                                      << "Date: Mon, 09 Mar 2026 23:59:59 -0330";
    QTest::newRow("UTC") << QDateTime(QDate(2002, 5, 4), QTime(0, 0), QTimeZone::utc())
                         << "Date: Sat, 04 May 2002 00:00:00 +0000";
}

void TestMailTexts::dateHeaderInEnglishWithTheMomentsOffset()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, header);
    QCOMPARE(DateHeader(now), header);
}

void TestMailTexts::addressMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("with address") << "217.80.4.1";
    QTest::newRow("no address") << "";
}

void TestMailTexts::addressMail()
{
    QFETCH(QString, address);
    const QDateTime now(QDate(2026, 12, 12), QTime(14, 5, 30), QTimeZone(3600));
    const MailIdentity identity{"server@example.org", "all@example.org", "example.org"};
    // The data ends with CR LF, so splitting yields the lone dot line and then one empty string.
    const QStringList lines = AddressMailData(identity, now, address).split("\r\n");
    const QStringList expected{
        "From: Tessaro Server Mailer <server@example.org>",
        "Date: Sat, 12 Dec 2026 14:05:30 +0100",
        "X-Mailer: Tessaro Server Mailer",
        "To: All User registered at Tessaro <all@example.org>",
        "Subject: Current IP",
        "",
        "This eMail was created by Tessaro Server and was sent at",
        "14:05:30 on " + ShortDateText(now.date()),
        "The Server currently has the IP: " + address,
        ".",
        "", // after the last CR LF
    };
    QCOMPARE(lines, expected);
}

void TestMailTexts::loginDataMail()
{
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 7, 3), QTimeZone(3600));
    const MailIdentity identity{"server@example.org", "all@example.org", "example.org"};
    // At this stage the body is a QString, so the password's umlauts compare as characters, not
    // bytes.
    const QStringList lines =
        LoginDataMailData(identity, now, "anna@example.org", "Anna", QStringLiteral("Pässwörd")).split("\r\n");
    const QStringList expected{
        "From: Tessaro Server Mailer <server@example.org>",
        "Date: Sat, 12 Dec 2026 09:07:03 +0100",
        "X-Mailer: Tessaro Server Mailer",
        "To: Anna<anna@example.org>",
        "Subject: Your login data",
        "",
        "This eMail was created by Tessaro Server and was sent at",
        "09:07:03 on " + ShortDateText(now.date()),
        "You have recently requested your login data. Here they are:",
        "",
        "Your login name: Anna",
        QStringLiteral("Your password: Pässwörd"),
        "Have fun.",
        ".",
        "",
    };
    QCOMPARE(lines, expected);
}

ROOM_TEST_MAIN(TestMailTexts)
#include "tst_mailtexts.moc"
