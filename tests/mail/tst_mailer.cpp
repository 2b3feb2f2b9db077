/*
 * Runs the mailer's two jobs end to end against an SmtpSink: the address mail to every stored
 * user, and the login-data mail to one user. After each run it checks two things: the rows the
 * progress window shows, and what the sink recorded. One sink serves the whole class, and each
 * case builds its own MailFixture with quick timing. A case points the Server setting at the sink,
 * fills user slots, then starts a job. Several cases start the second job from a rowAdded or timer
 * callback while the first waits for a reply, to show the second is refused without disturbing the
 * first.
 */
#include "Loopback.h"
#include "MailFixture.h"
#include "SmtpSink.h"
#include "TestMain.h"
#include "mail/MailSettings.h"
#include "mail/MailTexts.h"
#include "platform/Windows1252.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

// Both mails against a real SMTP server (aiosmtpd), which keeps what it accepts. One server serves every
// case; each case sees only its own messages.
class TestSendMail : public QObject
{
    Q_OBJECT

    SmtpSink m_sink;

private slots:
    // Without this, the messages().size() checks would also count mail accepted during earlier
    // cases.
    void init() { m_sink.forget(); }
    void addressMailReachesEveryUser_data();
    void addressMailReachesEveryUser();
    void neverInitialisedDirectoryIsRefusedAsWrongReply();
    void loginDataMail();
    void hideWindowReleasesWindowAndOpensNoNewOne();
    void loginDataRequestWhileAddressMailWaits();
    void addressMailWhileLoginDataMailWaits();
    void loginDataRequestWhileAddressMailWaitsForRefusingRelay();
};

namespace {

// Points the server's mail settings at the sink; false when the sink does not listen.
bool useSink(MailFixture& f, const SmtpSink& sink)
{
    // Returns the listening state rather than failing itself, so callers can report the sink's own
    // error text through QVERIFY2.
    f.setMailSetting("Server", sink.address());
    return sink.isListening();
}

void addThreeUsers(MailFixture& f)
{
    // Clearing first leaves only slots 1 to 3 filled, so an address mail gives exactly three rcpt
    // to lines in slot order.
    f.server.users().ClearUserSlots();
    f.addUser(1, "Anna", "one", "anna@example.org");
    f.addUser(2, "Bert", "two", "bert@example.org");
    f.addUser(3, "Cleo", "three", "cleo@example.org");
}

QStringList sendingRows(const MailProgress& window)
{
    // Keeps only the lines the mailer wrote, in order, dropping replies and failure rows, so the
    // client side of the dialogue compares as one list.
    QStringList sending;
    for (const MailRow& row : window.rows()) {
        if (row.text.startsWith("Sending: "))
            sending.append(row.text);
    }
    return sending;
}

} // namespace

void TestSendMail::addressMailReachesEveryUser_data()
{
    QTest::addColumn<QStringList>("eMails"); // slots 1, 2, ... after clearing all
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("ownIdentity");
    const QStringList three{"anna@example.org", "bert@example.org", "cleo@example.org"};
    QTest::newRow("three users") << three << three << "Own IP: 217.80.4.1" << false;
    // A "leer" entry counts as no address and ends the recipient list at that slot, so the valid
    // address in slot 3 receives nothing.
    QTest::newRow("a user without address ends the list")
        << QStringList{"anna@example.org", "leer", "cleo@example.org"} << QStringList{"anna@example.org"}
        << "Own IP: 217.80.4.1" << false;
    // Here the test writes Sender, GroupAddress and HeloDomain, and expects them in envelope and
    // headers in place of the defaults.
    QTest::newRow("sender, group and HELO from Config.ini") << three << three << "Own IP: 217.80.4.1" << true;
    // Offline does not stop the mail; only the address in the body's last line becomes empty.
    QTest::newRow("offline panel: no address") << three << three << "Offline" << false;
}

void TestSendMail::addressMailReachesEveryUser()
{
    QFETCH(QStringList, eMails);
    QFETCH(QStringList, recipients);
    QFETCH(QString, panel);
    QFETCH(bool, ownIdentity);
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    // Numbering from 1 after clearing makes eMails[i] land in slot i + 1.
    f.server.users().ClearUserSlots();
    for (int i = 0; i < eMails.size(); ++i)
        f.addUser(i + 1, QStringLiteral("User%1").arg(i + 1), "secret", eMails[i]);
    f.showOwnAddress(panel);
    if (ownIdentity) {
        f.setMailSetting("Sender", "tessaro@rooms.example");
        f.setMailSetting("GroupAddress", "everyone@rooms.example");
        f.setMailSetting("HeloDomain", "rooms.example");
    }
    // Read after the settings are written, so identity holds either the custom values or the
    // defaults, and later checks compare against it.
    const MailIdentity identity = ReadMailIdentity(f.server.ini());
    QCOMPARE(identity.sender, ownIdentity ? "tessaro@rooms.example" : "roomserver@localhost");

    QPointer<MailProgress> window;
    // The QPointer goes null if the window is deleted, so the next checks show the window survives
    // a successful run and stays the mailer's current one.
    QVERIFY(f.runAddressMail(window));
    QVERIFY(window);
    QCOMPARE(f.mailer().window(), window.data());
    QCOMPARE(window->List1().last(), QString("Email erfolgreich verschickt"));
    QCOMPARE(window->progress(), MailProgress::ProgressMaximum);
    // After success the reply timer is stopped and the connection closed.
    QVERIFY(!window->Timer2().isActive());
    QCOMPARE(window->SendMailSock().state(), SmtpConnection::Closed);

    // For the "leer" row this list has five lines: HELO, mail from, one rcpt to for the first
    // address, data and quit.
    QStringList expectedSending{"Sending: HELO " + identity.heloDomain, "Sending: mail from: " + identity.sender};
    for (const QString& recipient : recipients)
        expectedSending.append("Sending: rcpt to: " + recipient);
    expectedSending << "Sending: data"
                    << "Sending: quit";
    QCOMPARE(sendingRows(*window), expectedSending);
    const QStringList rows = rowTexts(*window);
    QVERIFY(rows.first().startsWith("Receiving: 220 "));
    QVERIFY(rows.last().startsWith("Receiving: 221 "));
    QCOMPARE(rows.count("Receiving: 250 OK"), 1 + recipients.size()); // mail from and each rcpt to
    // A successful run may hold only received and sent rows; any failure row fails this check.
    for (const MailRow& row : window->rows())
        QCOMPARE(row.kind, row.text.startsWith("Receiving: ") ? int(MailReceived) : int(MailSent));

    const QList<SmtpSink::Message> messages = sink.messages();
    QCOMPARE(messages.size(), 1);
    const SmtpSink::Message& message = messages[0];
    QCOMPARE(message.helo, identity.heloDomain);
    QCOMPARE(message.mailFrom, identity.sender);
    QCOMPARE(message.rcptTos, recipients);
    QCOMPARE(message.headers["From"].toString(), "Tessaro Server Mailer <" + identity.sender + ">");
    QCOMPARE(message.headers["To"].toString(), "All User registered at Tessaro <" + identity.groupAddress + ">");
    QCOMPARE(message.headers["Subject"].toString(), QString("Current IP"));
    QCOMPARE(message.headers["X-Mailer"].toString(), QString("Tessaro Server Mailer"));
    // The Date header must equal the fixture clock's moment and keep its one-hour offset rather
    // than being converted to UTC.
    const QDateTime date = QDateTime::fromString(message.date, Qt::ISODate);
    QCOMPARE(date, f.clock.now());
    QCOMPARE(date.offsetFromUtc(), 3600);
    const QString address = panel == "Offline" ? QString() : QString("217.80.4.1");
    // With the Offline panel the body's last line ends right after the colon and space.
    QVERIFY(message.data.endsWith("\r\nThe Server currently has the IP: " + address.toLatin1() + "\r\n"));
    // The sink's data lacks the terminating dot line; adding it back must give exactly the
    // Windows1252 bytes of AddressMailData.
    QCOMPARE(message.data + ".\r\n", Windows1252::encode(AddressMailData(identity, f.clock.now(), address)));
    QVERIFY(!f.log().contains("An error occured"));
}

void TestSendMail::neverInitialisedDirectoryIsRefusedAsWrongReply()
{
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    QPointer<MailProgress> window;
    QVERIFY(f.runAddressMail(window));
    QVERIFY(f.mailer().ReplyTicks > Mailer::ReplyTickLimit); // the refusal waits for the time-out
    QVERIFY(window);

    // With no users ever stored, the mailer still sends rcpt to with an empty address; the refusal
    // must stop it before data.
    QVERIFY(sendingRows(*window).contains("Sending: rcpt to: "));
    QVERIFY(!sendingRows(*window).contains("Sending: data"));
    // The double space comes from the empty address between "recipient" and "refused".
    QVERIFY(window->rows().last().text.startsWith("Failure: recipient  refused: 501 "));
    QCOMPARE(window->rows().last().kind, int(MailFailure));
    const QStringList list = window->List1();
    // The last four list entries fix the order of the failure path: the two wrong-reply lines, the
    // failure row's text, then the closing error line.
    QCOMPARE(list.mid(list.size() - 4),
             (QStringList{"SMTP Error! Falscher Rückgabewert", "Receiving: SMTP Error! Wrong type of returned data",
                          window->rows().last().text, "Fehler beim Versenden aufgetreten"}));
    QVERIFY(!window->Timer2().isActive());
    QCOMPARE(window->SendMailSock().state(), SmtpConnection::Closed);
    // Nothing is kept because the transaction never reached data.
    QVERIFY(sink.messages().isEmpty());
}

void TestSendMail::loginDataMail()
{
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    addThreeUsers(f);
    // The login-data job reports its outcome to the connected client as a [MAILER] line, so a
    // client must be connected.
    QVERIFY(f.connectClient());
    const QString password = QStringLiteral("Pässwörd");

    // Only the given address and name are used; the other two stored users get no mail.
    f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", password);

    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]Mail sent"});
    const QList<SmtpSink::Message> messages = sink.messages();
    QCOMPARE(messages.size(), 1);
    const SmtpSink::Message& message = messages[0];
    QCOMPARE(message.rcptTos, QStringList{"bert@example.org"});
    QCOMPARE(message.headers["To"].toString(), QString("Bert<bert@example.org>"));
    QCOMPARE(message.headers["Subject"].toString(), QString("Your login data"));
    QCOMPARE(QDateTime::fromString(message.date, Qt::ISODate), f.clock.now());
    QVERIFY(message.data.contains("\r\nTo: Bert<bert@example.org>\r\n"));
    // The password's non-ASCII letters must arrive as single bytes, not as UTF-8 pairs.
    QVERIFY(message.data.contains("\r\nYour login name: Bert\r\nYour password: P\xE4ssw\xF6rd\r\nHave fun.\r\n"));

    QVERIFY(f.log().contains("Server         Mail to User Bert (bert@example.org) was sent."));
    // The view's display 2 shows the login mail's outcome text.
    QCOMPARE(f.view.displays[2], QString("Mail sent"));
    QVERIFY(!f.server.mailer().loginMailActive());
    // The window this mail loaded is released, and its start timer sent nothing.
    QVERIFY(!f.mailer().window());
    QCOMPARE(f.log().count("Sending Mail..."), 1);
    // A pause long enough for a surviving start timer to fire; a second sink message would reveal
    // it.
    QTest::qWait(100);
    QCOMPARE(sink.messages().size(), 1);
}

void TestSendMail::hideWindowReleasesWindowAndOpensNoNewOne()
{
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    addThreeUsers(f);
    // With HideWindow True, the loaded window asks once to be hidden, and releases itself after
    // its start timer has sent the address mail.
    f.setMailSetting("HideWindow", "True");
    QPointer<MailProgress> window = &f.mailer().LoadMailWindow();
    QSignalSpy hidden(window.data(), &MailProgress::hideRequested);
    QSignalSpy released(window.data(), &MailProgress::released);
    // Up to 30 s for the whole address mail to run and the window to let go.
    QVERIFY(QTest::qWaitFor([&] { return released.size() > 0; }, 30000));

    QCOMPARE(hidden.size(), 1);
    QVERIFY(!f.mailer().window());
    QTRY_VERIFY(!window); // gone once the mail let go of it
    // Checks that nothing reopens a window by itself after the release.
    QTest::qWait(200);
    QVERIFY(!f.mailer().window());
    QCOMPARE(f.log().count("Sending Mail..."), 1);
    // One load logged and one message kept: hiding did not start a second run.
    QCOMPARE(sink.messages().size(), 1);
}

void TestSendMail::loginDataRequestWhileAddressMailWaits()
{
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    addThreeUsers(f);
    QVERIFY(f.connectClient());
    MailProgress& loaded = f.mailer().LoadMailWindow();
    bool requested = false;
    // Once the greeting is in, the client's request arrives during the next wait.
    QObject::connect(&loaded, &MailProgress::rowAdded, &loaded, [&](const MailRow& row) {
        // The flag makes the request happen for the first 220 row only, so later matching rows
        // cannot send it again.
        if (requested || !row.text.startsWith("Receiving: 220"))
            return;
        requested = true;
        // The zero-delay timer defers the request until control returns to the event loop, which
        // happens during the address mail's wait for the next reply, not inside rowAdded.
        QTimer::singleShot(0, &f.server,
                           [&] { f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two"); });
    });
    QPointer<MailProgress> window;
    QVERIFY(f.runAddressMail(window));

    QVERIFY(requested);
    QVERIFY(window);
    // The login job is refused while the address mail owns the connection. The client gets the
    // error line, the display shows Mail not sent, and the log records nothing about it.
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    QCOMPARE(window->List1().last(), QString("Email erfolgreich verschickt"));
    for (const MailRow& row : window->rows())
        QVERIFY2(row.kind != MailFailure, qPrintable(row.text));
    const QList<SmtpSink::Message> messages = sink.messages();
    QCOMPARE(messages.size(), 1);
    // The address mail still reached all three users.
    QCOMPARE(messages[0].rcptTos.size(), 3);
    QVERIFY(!f.server.mailer().loginMailActive());
    QCOMPARE(f.view.displays[2], QString("Mail not sent"));
    QVERIFY(!f.log().contains("An error occured"));
    QVERIFY(!f.log().contains("Mail to User"));
}

void TestSendMail::addressMailWhileLoginDataMailWaits()
{
    MailFixture f{ServerFixture::quickTiming()};
    SmtpSink& sink = m_sink;
    QVERIFY2(useSink(f, sink), qPrintable(sink.errorText()));
    addThreeUsers(f);
    QVERIFY(f.connectClient());
    MailProgress& window = f.mailer().LoadMailWindow(); // as the login-data mail's first use would
    // Records each line added to the window's list as it is added, so the refused address job's
    // error line can be counted.
    QSignalSpy entries(&window, &MailProgress::listAdded);
    bool started = false;
    QObject::connect(&window, &MailProgress::rowAdded, &window, [&](const MailRow& row) {
        if (started || !row.text.startsWith("Receiving: 220"))
            return;
        started = true;
        // Once the login mail's greeting is in, the address job is requested and lands while the
        // login mail waits for its next reply.
        QTimer::singleShot(0, &f.server, [&] { f.mailer().SendMailJob(Mailer::AddressMail, {}, {}, {}); });
    });

    // This call returns only after the login mail's dialogue, so started must already be true
    // afterwards.
    f.mailer().SendMailJob(Mailer::LoginDataMail, "cleo@example.org", "Cleo", "three");

    QVERIFY(started);
    QStringList listed;
    for (const QList<QVariant>& entry : entries)
        listed.append(entry[0].toString());
    // The refused address job adds exactly one error line; the login mail still completes, and
    // only its recipient receives mail.
    QCOMPARE(listed.count("Fehler beim Versenden aufgetreten"), 1);
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]Mail sent"});
    const QList<SmtpSink::Message> messages = sink.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].rcptTos, QStringList{"cleo@example.org"});
    QVERIFY(!f.server.mailer().loginMailActive());
}

void TestSendMail::loginDataRequestWhileAddressMailWaitsForRefusingRelay()
{
    MailFixture f{ServerFixture::quickTiming()};
    // A loopback address where nothing takes mail: the relay refuses the connection at once.
    QString refusing;
    // Listening on port 25 succeeds only where the port is free. The probe is destroyed at the end
    // of the loop body, so nothing listens there when the mailer connects.
    for (const QHostAddress& candidate : loopbackCandidates()) {
        QTcpServer probe;
        if (probe.listen(candidate, 25)) {
            refusing = candidate.toString();
            break;
        }
    }
    // Fails the case when port 25 is taken on every candidate.
    QVERIFY(!refusing.isEmpty());
    f.setMailSetting("Server", refusing);
    addThreeUsers(f);
    QVERIFY(f.connectClient());
    // A shorter reply tick shortens the wait the address mail goes through before its time-out.
    f.mailer().setReplyTickInterval(100);
    MailProgress& loaded = f.mailer().LoadMailWindow();
    QElapsedTimer asked;
    qint64 answeredAfter = -1;
    // answeredAfter is the time from the request until the client first has data to read.
    QObject::connect(&f.client, &QTcpSocket::readyRead, &f.client, [&] { answeredAfter = asked.elapsed(); });
    // The request comes while the address mail waits for the greeting that cannot come.
    QObject::connect(&loaded.Timer2(), &QTimer::timeout, &loaded, [&] {
        // Timer2 fires on each reply tick; the validity check makes only the first tick send the
        // request.
        if (asked.isValid())
            return;
        asked.start();
        f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two");
    });
    QPointer<MailProgress> window = &loaded;
    // The address mail runs to its end undisturbed.
    QTRY_VERIFY_WITH_TIMEOUT(!window || window->List1().contains("Fehler beim Versenden aufgetreten"), 10000);
    QVERIFY(window);
    QCOMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    // The refusal must reach the client within a second, not after the address mail's wait ends.
    QVERIFY(answeredAfter >= 0 && answeredAfter < 1000);
    // The time-out line comes first even though the connection was refused at once, so the mail
    // sat through the whole reply wait.
    QCOMPARE(window->List1().first(), QString("SMTP Error! Time out"));
    // After the wait's own lines, the reason.
    QVERIFY(window->List1().contains("Failure: no connection to " + refusing + ":25: connection refused"));
    QVERIFY(f.log().contains("SendMail       Address mail not sent: no connection to " + refusing.toLatin1() +
                             ":25: connection refused"));
    QVERIFY(!window->rows().isEmpty()); // its lines were not cleared by the other job
}

ROOM_TEST_MAIN(TestSendMail)
#include "tst_mailer.moc"
