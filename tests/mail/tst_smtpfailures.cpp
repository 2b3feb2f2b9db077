/*
 * Runs the address mail and the login-data mail against a ScriptedSmtpServer set, through the data
 * rows, to answer one step wrongly: a missing, wrong or split reply, a delayed reply, or a close.
 * FailingServer installs a row's reply and points the fixture at the server, measure() times each
 * mail in wall and processor time, and the checks compare window rows, List1, the log and the
 * server's last received line with the row's expected reason. Expected times are given in ticks of
 * TickMs and turned into milliseconds, with SlackMs added to the upper bound.
 */
#include "MailFixture.h"
#include "ScriptedSmtpServer.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

// Both mails against a server that fails them on purpose: no greeting, a wrong code, a reply in two
// pieces, a late "221", a close in the middle. Most of these wait for the reply time-out of six ticks; the
// ticks are short here, and one case waits the real six seconds.
class TestSmtpFailures : public QObject
{
    Q_OBJECT

private slots:
    // Both mails share one row builder; the login-data mail leaves out the last three rows.
    void addressMailFailures_data();
    void addressMailFailures();
    void loginDataMailFailures_data();
    void loginDataMailFailures();
    void closeButtonEndsRunningMailWithoutNewWindow();
    void replyTimeOutTakesSixSeconds();
};

namespace {

// The German failure text the window's list ends with.
const QString Failed = QStringLiteral("Fehler beim Versenden aufgetreten");
// The two lines a reply time-out leaves in List1, the second also shown as a window row.
const QStringList TimeOutLines{"SMTP Error! Time out", "Failure: SMTP Error! Time out"};
const QStringList WrongReplyLines{"SMTP Error! Falscher Rückgabewert",
                                  "Receiving: SMTP Error! Wrong type of returned data"};

// Processor time of the whole test process, the test's own server included.
double processorSeconds()
{
    // User plus system time of this process; seconds and microseconds are summed separately, so 1
    // s 900000 µs plus 0 s 200000 µs gives 1 + 1.1 = 2.1 s.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How long a mail took, and how much processor time it used meanwhile.
struct Measured
{
    qint64 ms = 0;
    double processor = 0;

    // Both bounds inclusive.
    bool within(int minMs, int maxMs) const { return ms >= minMs && ms <= maxMs; }
    // The waits sleep until something happens: a few ticks and replies cost next to no processor time,
    // where polling would use all of it.
    bool sleptWhileWaiting() const { return processor < 0.1 * static_cast<double>(ms) / 1000 + 0.2; }
    QByteArray text() const
    {
        return QByteArray::number(ms) + " ms, processor " + QByteArray::number(processor) + " s";
    }
};

// The reply tick of the cases; the expected times of a case are counted in ticks.
constexpr int TickMs = 40;
// What a loaded machine may add to a case's time.
constexpr int SlackMs = 1500;

// Quick fixture timing, but with the SMTP reply tick set to TickMs, so a six-tick time-out lasts
// 240 ms.
Timing shortTicks()
{
    Timing timing = ServerFixture::quickTiming();
    timing.smtpReplyTickMs = TickMs;
    return timing;
}

// Processor and wall time are taken around the run only, so fixture setup is not counted.
template <typename Run> Measured measure(Run run)
{
    const double processorBefore = processorSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    return {elapsed.elapsed(), processorSeconds() - processorBefore};
}

// Step names the dialogue step that gets the scripted reply; delayTicks postpones it, close ends
// the connection afterwards, and minTicks and maxTicks bound the mail's duration.
void addFailureRows(bool forLoginMail)
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<double>("delayTicks");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QStringList>("failureLines"); // empty: an error was raised instead
    QTest::addColumn<QString>("lastReceived");
    QTest::addColumn<double>("minTicks");
    QTest::addColumn<double>("maxTicks");
    QTest::addColumn<QString>("reason"); // how the last failure line begins, after "Failure: "
    // Empty pieces: the server greets with nothing, so the mailer waits the full time-out and
    // sends nothing, which is why lastReceived is empty.
    QTest::newRow("no greeting") << "greeting" << QByteArrayList{} << 0.0 << false << TimeOutLines << "" << 5.5 << 9.0
                                 << "no greeting from the relay";
    QTest::newRow("wrong code") << "helo" << QByteArrayList{"550 not here\r\n"} << 0.0 << false << WrongReplyLines
                                << "HELO localhost" << 4.5 << 9.0 << "the relay refused HELO localhost: 550 not here";
    // The length 17 is given explicitly because the bytes include a zero, which would otherwise
    // end the literal early.
    QTest::newRow("garbage") << "helo" << QByteArrayList{QByteArray("\x00\xff\x13\x80garbage\r\n\x1b[2J", 17)} << 0.0
                             << false << WrongReplyLines << "HELO localhost" << 4.5 << 9.0
                             << "the relay refused HELO localhost: ";
    // One mebibyte of '5' digits; the expected reason shows only "555", so the relay text is cut
    // short in the failure line.
    QTest::newRow("a megabyte") << "helo" << QByteArrayList{QByteArray(1 << 20, '5') + "\r\n"} << 0.0 << false
                                << WrongReplyLines << "HELO localhost" << 4.5 << 9.0
                                << "the relay refused HELO localhost: 555";
    // Empty failureLines and no reason: this path raises an error instead of a time-out, and may
    // end within 0 to 3 ticks.
    QTest::newRow("server closes after a reply") << "helo" << QByteArrayList{"250 hello\r\n"} << 0.0 << true
                                                 << QStringList{} << "HELO localhost" << 0.0 << 3.0 << "";
    // The login-data mail skips the remaining rows.
    if (forLoginMail)
        return;
    QTest::newRow("reply in two pieces") << "greeting" << QByteArrayList{"22", "0 ready\r\n"} << 0.0 << false
                                         << WrongReplyLines << "" << 5.5 << 9.0 << "the relay refused the connection: ";
    // A 15-tick delay is 600 ms, well past the six-tick wait, so the 221 arrives too late and
    // "quit" is the last line received.
    QTest::newRow("late 221") << "quit" << QByteArrayList{"221 bye\r\n"} << 15.0 << false << TimeOutLines << "quit"
                              << 4.5 << 9.0 << "no answer from the relay to quit";
    QTest::newRow("server closes without reply") << "helo" << QByteArrayList{} << 0.0 << true << TimeOutLines
                                                 << "HELO localhost" << 4.5 << 9.0 << "the relay closed the connection";
}

struct FailingServer
{
    ScriptedSmtpServer server;

    bool prepare(MailFixture& f)
    {
        QFETCH(QString, step);
        QFETCH(QByteArrayList, pieces);
        QFETCH(double, delayTicks);
        QFETCH(bool, close);
        // Delay ticks become milliseconds at TickMs, for example 15 × 40 = 600 ms.
        server.setReply(step, {pieces, static_cast<int>(delayTicks * TickMs), close});
        f.setMailSetting("Server", server.address());
        f.server.users().ClearUserSlots();
        f.addUser(1, "Anna", "one", "anna@example.org");
        f.addUser(2, "Bert", "two", "bert@example.org");
        // Fails the case if either the server is not listening or the client cannot connect.
        return server.isListening() && f.connectClient();
    }

    // Empty when the mailer never wrote a line, which the greeting rows expect.
    QString lastReceived() const { return server.received().isEmpty() ? QString() : server.received().last(); }
};

} // namespace

void TestSmtpFailures::addressMailFailures_data()
{
    addFailureRows(false);
}

void TestSmtpFailures::addressMailFailures()
{
    QFETCH(QStringList, failureLines);
    QFETCH(QString, lastReceived);
    QFETCH(double, minTicks);
    QFETCH(double, maxTicks);
    QFETCH(QString, reason);
    // For the time-out rows: 5.5 × 40 = 220 ms at least and 9 × 40 + 1500 = 1860 ms at most.
    const int minMs = static_cast<int>(minTicks * TickMs);
    const int maxMs = static_cast<int>(maxTicks * TickMs) + SlackMs;
    MailFixture f(shortTicks());
    FailingServer failing;
    QVERIFY(failing.prepare(f));

    QPointer<MailProgress> window;
    bool ended = false;
    const Measured measured = measure([&] { ended = f.runAddressMail(window); });
    QVERIFY(ended);
    QVERIFY2(measured.within(minMs, maxMs), measured.text());
    QVERIFY2(measured.sleptWhileWaiting(), measured.text());

    QVERIFY(window);
    const QStringList list = window->List1();
    QCOMPARE(list.last(), Failed);
    if (failureLines.isEmpty()) {
        QVERIFY(window->rows().last().text.startsWith("Failure: "));
        QVERIFY(window->rows().last().text.size() > QString("Failure: ").size());
        // The raised error is logged with the generic "to all" text instead of a reason.
        QVERIFY(f.log().contains("SendMail       An error occured while sending mail to all"));
    } else {
        // The lines of the wait, then the line that says why.
        QCOMPARE(list.mid(list.size() - 4, 2), failureLines);
        QCOMPARE(window->rows()[window->rows().size() - 2].text, failureLines[1]);
        QVERIFY2(window->rows().last().text.startsWith("Failure: " + reason), qPrintable(window->rows().last().text));
        // The reason may carry at most 220 characters of relay text, so a megabyte reply cannot
        // flood the window.
        QVERIFY(window->rows().last().text.size() <= QString("Failure: ").size() + reason.size() + 220);
        QVERIFY(!f.log().contains("An error occured"));
        // The log carries the same reason in Latin-1.
        QVERIFY(f.log().contains("SendMail       Address mail not sent: " + reason.toLatin1()));
    }
    QCOMPARE(window->rows().last().kind, int(MailFailure));
    QCOMPARE(failing.lastReceived(), lastReceived); // nothing was sent after the failure, not even "quit"
    // After a failure the reply timer is stopped and the connection closed, and the window stays
    // the mailer's window.
    QVERIFY(!window->Timer2().isActive());
    QCOMPARE(window->SendMailSock().state(), SmtpConnection::Closed);
    QCOMPARE(f.mailer().window(), window.data());
    // The address mail reports nothing to the client.
    QVERIFY(f.clientLines().isEmpty());
}

void TestSmtpFailures::loginDataMailFailures_data()
{
    addFailureRows(true);
}

void TestSmtpFailures::loginDataMailFailures()
{
    QFETCH(QStringList, failureLines);
    QFETCH(QString, lastReceived);
    QFETCH(double, minTicks);
    QFETCH(double, maxTicks);
    QFETCH(QString, reason);
    const int minMs = static_cast<int>(minTicks * TickMs);
    const int maxMs = static_cast<int>(maxTicks * TickMs) + SlackMs;
    MailFixture f(shortTicks());
    FailingServer failing;
    QVERIFY(failing.prepare(f));
    MailProgress& window = f.mailer().LoadMailWindow(); // as the mail's first use would
    // The spy collects every entry added to the list, since the login-data mail has no List1
    // snapshot to read back.
    QSignalSpy entries(&window, &MailProgress::listAdded);

    const Measured measured =
        measure([&] { f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two"); });
    QVERIFY2(measured.within(minMs, maxMs), measured.text());
    QVERIFY2(measured.sleptWhileWaiting(), measured.text());

    QStringList list;
    for (const QList<QVariant>& entry : entries)
        list.append(entry[0].toString());
    if (failureLines.isEmpty()) {
        QVERIFY(list.last().startsWith("Failure: "));
        QVERIFY(f.log().contains("SendMail       An error occured while sending mail to Bert."));
    } else {
        // For this mail only one entry follows the two wait lines.
        QCOMPARE(list.mid(list.size() - 3, 2), failureLines);
        QVERIFY(list.last().startsWith("Failure: " + reason));
        QVERIFY(!f.log().contains("An error occured"));
        QVERIFY(f.log().contains("SendMail       Login data mail to Bert not sent: " + reason.toLatin1()));
    }
    QCOMPARE(failing.lastReceived(), lastReceived);
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    // The failure also clears the login mail state and shows "Mail not sent" on display 2.
    QVERIFY(!f.server.mailer().loginMailActive());
    QCOMPARE(f.view.displays[2], QString("Mail not sent"));
    QVERIFY(!f.log().contains("Mail to User"));
    // The window is released at the end, and its start timer started no address mail.
    QVERIFY(!f.mailer().window());
    // Gives a stray timer 100 ms to open a second connection; the count must stay at one.
    QTest::qWait(100);
    QCOMPARE(failing.server.connections(), 1);
}

void TestSmtpFailures::closeButtonEndsRunningMailWithoutNewWindow()
{
    MailFixture f(shortTicks());
    ScriptedSmtpServer server;
    // Greeting with no reply pieces, so the mail waits until the close button ends it.
    server.setReply("greeting", {});
    QVERIFY(server.isListening());
    f.setMailSetting("Server", server.address());
    QPointer<MailProgress> window = &f.mailer().LoadMailWindow();
    QSignalSpy entries(window.data(), &MailProgress::listAdded);
    // Clicks close after two ticks, 80 ms, while the mailer is still waiting for the greeting.
    QTimer::singleShot(2 * TickMs, window.data(), [&] { window->CommandButton1_Click(); });

    QVERIFY(f.runAddressMail(window));
    // The wait ended with the window, before its sixth tick.
    QVERIFY(f.mailer().ReplyTicks < Mailer::ReplyTickLimit);
    QTRY_VERIFY(!window);
    QCOMPARE(entries.last()[0].toString(), Failed);
    // After 200 ms no new window may have been made and no second mail started, shown by one
    // "Sending Mail..." line and one connection.
    QTest::qWait(200);
    QVERIFY(!f.mailer().window());
    QCOMPARE(f.log().count("Sending Mail..."), 1);
    QCOMPARE(server.connections(), 1);
}

void TestSmtpFailures::replyTimeOutTakesSixSeconds()
{
    // Default fixture timing, so the reply tick is real time and six ticks take about six seconds.
    MailFixture f;
    ScriptedSmtpServer server;
    server.setReply("greeting", {});
    QVERIFY(server.isListening());
    f.setMailSetting("Server", server.address());
    QPointer<MailProgress> window;
    bool ended = false;
    const Measured measured = measure([&] { ended = f.runAddressMail(window); });
    QVERIFY(ended);
    QVERIFY2(measured.within(5500, 9000), measured.text());
    QVERIFY2(measured.sleptWhileWaiting(), measured.text());
    // The same two time-out lines as in the short-tick rows.
    QCOMPARE(window->List1().mid(window->List1().size() - 4, 2), TimeOutLines);
}

ROOM_TEST_MAIN(TestSmtpFailures)
#include "tst_smtpfailures.moc"
