/*
 * Runs a MailFixture server against SmtpSink, a local relay that records each message's
 * recipients, headers and data, with the unit on a PseudoTerminal reached through a file link
 * named in Config.ini. AlertedServer writes the whole Config.ini, fills three user slots and
 * shortens the alert timer's second, so loss times pass in milliseconds. Tests raise alerts by
 * emitting the poller's fireAlert or by pulling the terminal out, then wait with QTRY for the sink
 * or the log.
 */
#include "MailFixture.h"
#include "PseudoTerminal.h"
#include "SmtpSink.h"
#include "TestMain.h"

#include <QFile>
#include <QTimer>

#include <memory>

// The alert mails of section Alerts against a real relay: a fire report and a lost unit link each mailed once,
// not again within ten minutes (the clock is moved on), nothing without the section, a link the operator takes
// down never "lost", and an alert that waits for a running mail.
class TestAlertMails : public QObject
{
    Q_OBJECT

    SmtpSink m_sink;

private slots:
    // The sink lives as long as the test object, so the messages of earlier tests are dropped
    // before each test.
    void init() { m_sink.forget(); }
    void fireMailedOnceWithinTenMinutes();
    void nothingWithoutTheSection();
    void recipientsFromConfig();
    void lostLinkMailedAfterItsTimeAndAgainWhenBack();
    void shortLossAndOperatorTakeDownMailNothing();
    void alertWaitsForRunningMail();
};

namespace {

// So UnitLostAfter=5 waits 100 ms and UnitLostAfter=50 waits one second.
constexpr int SecondMs = 20; // UnitLostAfter's second in these tests

// Responder for the pseudo-terminal: the byte 'a' gets "B" back, '=' gets the single byte 0x01,
// and every other byte gets no answer.
QByteArray answerGreetingAndPortState(char byte)
{
    if (byte == 'a')
        return "B";
    return byte == '=' ? QByteArray(1, '\x01') : QByteArray();
}

// A server whose unit sits on a pseudo-terminal behind a link that the test can take away, with alerts on.
struct AlertedServer
{
    MailFixture f{ServerFixture::quickTiming()};
    // Device1 names this link rather than a terminal, so each plugIn can point the same name at a
    // fresh terminal.
    QString link = f.folder.file("unit-link");
    std::unique_ptr<PseudoTerminal> unit;

    AlertedServer(const SmtpSink& sink, const QByteArray& alerts)
    {
        // With no alerts the section header is left out too, not written empty.
        const QByteArray section = alerts.isEmpty() ? QByteArray() : "[Alerts]\r\n" + alerts;
        f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + link.toUtf8() + "\r\n" + section +
                                             "[SendMail]\r\nServer=" + sink.address().toUtf8() + "\r\n");
        f.server.users().ClearUserSlots();
        f.addUser(1, "Anna", "one", "anna@example.org");
        // Bert's address is "leer", which the fire test shows counts as none: only Anna and Cleo
        // are mailed.
        f.addUser(2, "Bert", "two", "leer");
        f.addUser(3, "Cleo", "three", "cleo@example.org");
        f.server.alertMails().setSecondMs(SecondMs);
    }

    bool plugIn()
    {
        unit = std::make_unique<PseudoTerminal>();
        unit->setResponder(answerGreetingAndPortState);
        // QFile::link makes a symbolic link and fails while the link still exists, so pullOut must
        // come between two plugIn calls.
        return QFile::link(unit->devicePath(), link);
    }
    void pullOut()
    {
        unit->closeMaster();
        QFile::remove(link); // the retries must not reach a terminal that another test gets under the number
    }
    bool connectUnit()
    {
        if (!plugIn())
            return false;
        f.server.unitLink().toggleUnitLink();
        // toggleUnitLink starts the connection; unitConnected turns true only after the exchange
        // with the responder, which gets up to five seconds.
        return QTest::qWaitFor([this] { return f.server.unitLink().unitConnected(); }, 5000);
    }
};

QStringList subjects(const SmtpSink& sink)
{
    QStringList subjects;
    for (const SmtpSink::Message& message : sink.messages())
        subjects.append(message.headers["Subject"].toString());
    return subjects;
}

} // namespace

void TestAlertMails::fireMailedOnceWithinTenMinutes()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    AlertedServer s(m_sink, "Fire=True\r\n");
    emit s.f.server.poller().fireAlert();
    QTRY_COMPARE(subjects(m_sink), QStringList{"Fire alert"});
    const SmtpSink::Message message = m_sink.messages().first();
    QCOMPARE(message.rcptTos, (QStringList{"anna@example.org", "cleo@example.org"})); // every user with an address
    QVERIFY(message.data.contains("FIRE ALERT: the unit reported fire at 14:05:30 on "));
    QVERIFY(message.data.contains("The Server currently has the IP: 217.80.4.1\r\n"));
    QVERIFY(message.data.contains("Status reports have stopped."));
    QTRY_VERIFY(s.f.log().contains("SendMail       Fire alert mailed to 2 recipients."));

    // Nine minutes 59 seconds after the first mail is still inside the ten minutes, so nothing
    // goes out and the refusal is logged.
    s.f.clock.advanceSeconds(9 * 60 + 59);
    emit s.f.server.poller().fireAlert();
    // A fixed wait, since the check is that nothing arrives.
    QTest::qWait(300);
    QCOMPARE(m_sink.messages().size(), 1);
    QVERIFY(s.f.log().contains("SendMail       Fire alert not mailed: one went out less than 10 minutes ago"));

    // One more second makes the full 600 seconds, which no longer counts as less than ten minutes,
    // so a second mail follows.
    s.f.clock.advanceSeconds(1);
    emit s.f.server.poller().fireAlert();
    QTRY_COMPARE(m_sink.messages().size(), 2);
}

void TestAlertMails::nothingWithoutTheSection()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    AlertedServer s(m_sink, "");
    QVERIFY(s.connectUnit());
    emit s.f.server.poller().fireAlert();
    s.pullOut();
    QTRY_VERIFY(!s.f.server.unitLink().unitConnected());
    // 200 * 20 / 10 = 400 ms, that is 20 test seconds, long enough for a loss alert had the
    // section been there.
    QTest::qWait(200 * SecondMs / 10);
    QVERIFY(m_sink.messages().isEmpty());
    QVERIFY(!s.f.log().contains("alert"));
}

void TestAlertMails::recipientsFromConfig()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    // Keys and True match in any case; the list is split at commas, each item trimmed, the empty
    // last item dropped, and it replaces the user addresses.
    AlertedServer s(m_sink, "fire=true\r\nRecipients=ops@example.org, boss@example.org ,\r\n");
    emit s.f.server.poller().fireAlert();
    QTRY_COMPARE(m_sink.messages().size(), 1);
    QCOMPARE(m_sink.messages().first().rcptTos, (QStringList{"ops@example.org", "boss@example.org"}));
}

void TestAlertMails::lostLinkMailedAfterItsTimeAndAgainWhenBack()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    AlertedServer s(m_sink, "UnitLost=True\r\nUnitLostAfter=5\r\n");
    // AutoConnect makes the link retry by itself, so plugging in again reconnects without a
    // toggle.
    s.f.server.ini().WriteINI("AutoConnect", "True", "Config");
    QVERIFY(s.connectUnit());

    s.pullOut();
    QTRY_VERIFY(!s.f.server.unitLink().unitConnected());
    // The mail goes out five test seconds after the loss; the time in it comes from the mock
    // clock, which has not moved.
    QTRY_COMPARE(subjects(m_sink), QStringList{"Unit lost alert"});
    QVERIFY(m_sink.messages().first().data.contains("The link to the unit was lost at 14:05:30 on "));
    QVERIFY(s.plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(s.f.server.unitLink().unitConnected(), 5000);
    QTRY_COMPARE(subjects(m_sink), (QStringList{"Unit lost alert", "Unit back alert"}));
    QTRY_VERIFY(s.f.log().contains("SendMail       Unit back alert mailed to 2 recipients."));
}

void TestAlertMails::shortLossAndOperatorTakeDownMailNothing()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    // Fifty test seconds is one second of real time, longer than the reconnect takes, so no lost
    // mail goes out and therefore no back mail either.
    AlertedServer s(m_sink, "UnitLost=True\r\nUnitLostAfter=50\r\n");
    s.f.server.ini().WriteINI("AutoConnect", "True", "Config");
    QVERIFY(s.connectUnit());
    s.pullOut();
    QTRY_VERIFY(!s.f.server.unitLink().unitConnected());
    QVERIFY(s.plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(s.f.server.unitLink().unitConnected(), 5000);
    // The operator's Disconnect is no loss.
    s.f.server.unitLink().toggleUnitLink();
    QVERIFY(!s.f.server.unitLink().unitConnected());
    // 80 test seconds, well past the 50 that a loss would need.
    QTest::qWait(80 * SecondMs);
    QVERIFY(m_sink.messages().isEmpty());
    QVERIFY(!s.f.log().contains("alert"));
}

void TestAlertMails::alertWaitsForRunningMail()
{
    QVERIFY2(m_sink.isListening(), qPrintable(m_sink.errorText()));
    AlertedServer s(m_sink, "Fire=True\r\n");
    QVERIFY(s.f.connectClient());
    // Loading the window first lets the rowAdded handler be connected to the window that the mail
    // will use.
    MailProgress& window = s.f.mailer().LoadMailWindow(); // as the login-data mail's first use would
    bool fired = false;
    QObject::connect(&window, &MailProgress::rowAdded, &window, [&](const MailRow& row) {
        // Only the first row of the relay's 220 reply triggers, so the alert is raised once, while
        // the login-data mail is still under way.
        if (fired || !row.text.startsWith("Receiving: 220"))
            return;
        fired = true;
        emit s.f.server.poller().fireAlert(); // while the login-data mail waits for the relay
    });
    s.f.mailer().SendMailJob(Mailer::LoginDataMail, "anna@example.org", "Anna", "one");
    // fired is already true when SendMailJob returns, so the 220 row was shown within that call.
    QVERIFY(fired);
    QTRY_COMPARE(s.f.clientLines(), QStringList{"[MAILER]Mail sent"});
    // The alert mail goes out only after the login-data mail, in that order.
    QTRY_COMPARE(subjects(m_sink), (QStringList{"Your login data", "Fire alert"}));
}

ROOM_TEST_MAIN(TestAlertMails)
#include "tst_alertmails.moc"
