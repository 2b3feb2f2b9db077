/*
 * Tests the mail progress window and the mailer calls around it without any SMTP server. It covers
 * loading, the two timers, how text becomes tinted rows, waiting for a reply, the reply tick
 * counter, the close button, toggling the view, and when the Send Mails command or start-up opens
 * the window. Each case uses its own MailFixture with default timing. Several cases first set
 * loginMailActive, which keeps the start timer from sending an address mail, so the window can be
 * checked at rest.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include <QElapsedTimer>

// The mail window's own behaviour: its load, its timers, its rows, its close button, and how start-up and
// the "Send &Mails" command open it. No mail server is involved.
class TestMailWindow : public QObject
{
    Q_OBJECT

private slots:
    void loadArmsStartTimerAndLogsOnce();
    void showMailProgressTintsRowsByKind_data();
    void showMailProgressTintsRowsByKind();
    void showMailProgressMakesOneRowPerLine();
    void waitFindsReplyThatIsAlreadyThere();
    void startTimerSendsNothingWhileLoginMailActive();
    void replyTicksStayInRange();
    void otherJobKindsDoNothing();
    void closeButtonReleasesAndNextUseLoadsNewWindow();
    void toggledView_data();
    void toggledView();
    void sendMailsCommand_data();
    void sendMailsCommand();
    void sendMailsWhileLoadedNeitherReloadsNorRestarts();
    void startUpOpensMailWindow_data();
    void startUpOpensMailWindow();
};

void TestMailWindow::loadArmsStartTimerAndLogsOnce()
{
    MailFixture f;
    QVERIFY(!f.mailer().window());
    MailProgress& window = f.mailer().LoadMailWindow();
    QCOMPARE(f.mailer().window(), &window);
    // Loading arms the 10 ms start timer at once; the 1 s reply timer stays off until a reply is
    // awaited.
    QVERIFY(window.Timer1().isActive());
    QCOMPARE(window.Timer1().interval(), 10);
    QVERIFY(!window.Timer2().isActive());
    QCOMPARE(window.Timer2().interval(), 1000);
    QCOMPARE(window.progress(), 0);
    QCOMPARE(window.SendMailSock().state(), SmtpConnection::Closed);
    QCOMPARE(f.log().count("Server         Sending Mail..."), 1);

    // A second load returns the same window and writes no second log line.
    QCOMPARE(&f.mailer().LoadMailWindow(), &window);
    QCOMPARE(f.log().count("Sending Mail..."), 1);
}

void TestMailWindow::showMailProgressTintsRowsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tint"); // 0xRRGGBB, -1 for none
    QTest::newRow("received: pale red") << 1 << 0xFFEEEE;
    QTest::newRow("sent: pale green") << 2 << 0xEAFFEA;
    QTest::newRow("failure: pale cyan") << 3 << 0xC0FFFF;
    // Kinds outside 1 to 3, including 0, get no tint.
    QTest::newRow("other kind: untinted") << 4 << -1;
    QTest::newRow("no kind: untinted") << 0 << -1;
}

void TestMailWindow::showMailProgressTintsRowsByKind()
{
    QFETCH(int, kind);
    QFETCH(int, tint);
    MailFixture f;
    // With no window loaded this call loads one; the row text loses its trailing CR LF.
    f.mailer().ShowMailProgress("250 OK\r\n", kind);
    const MailProgress& window = *f.mailer().window();
    QCOMPARE(window.rows().size(), 1);
    QCOMPARE(window.rows()[0].text, QString("250 OK"));
    QCOMPARE(window.rows()[0].kind, kind);
    // MailLineTint returns an optional; the -1 column stands for the empty one.
    const auto actual = MailLineTint(window.rows()[0].kind);
    QCOMPARE(actual ? static_cast<int>(*actual) : -1, tint);
    QCOMPARE(window.List1(), QStringList{"250 OK"});
}

void TestMailWindow::showMailProgressMakesOneRowPerLine()
{
    MailFixture f;
    // Two lines in one call give two rows of the same kind, and the current row moves to the last,
    // index 1.
    f.mailer().ShowMailProgress("250-first\r\n250 second\r\n", MailReceived);
    const MailProgress& window = *f.mailer().window();
    QCOMPARE(rowTexts(window), (QStringList{"250-first", "250 second"}));
    QCOMPARE(window.rows()[1].kind, int(MailReceived));
    QCOMPARE(window.List1(), (QStringList{"250-first", "250 second"}));
    QCOMPARE(window.currentRow(), 1);

    // A last piece without its line break still gets a row.
    f.mailer().ShowMailProgress("221 cut\r\n22", MailReceived);
    QCOMPARE(rowTexts(window), (QStringList{"250-first", "250 second", "221 cut", "22"}));
    // Rows append across calls, so the fourth row is current at index 3.
    QCOMPARE(window.currentRow(), 3);
}

void TestMailWindow::waitFindsReplyThatIsAlreadyThere()
{
    MailFixture f;
    // A reply already in the buffer is matched without waiting a tick. The test expects it shown
    // as a received row and removed from the buffer, ReplyTicks reset to 0, and the reply timer
    // left running.
    f.mailer().ReplyBuffer = "250 OK\r\n";
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(f.mailer().WaitForReply("250"));
    QVERIFY(elapsed.elapsed() < 500);
    MailProgress& window = *f.mailer().window();
    QCOMPARE(rowTexts(window), QStringList{"Receiving: 250 OK"});
    QCOMPARE(window.rows()[0].kind, int(MailReceived));
    QVERIFY(f.mailer().ReplyBuffer.isEmpty());
    QCOMPARE(f.mailer().ReplyTicks, 0);
    QVERIFY(window.Timer2().isActive());
}

void TestMailWindow::startTimerSendsNothingWhileLoginMailActive()
{
    MailFixture f;
    // While a login mail is active the start timer fires and stops itself, opening no connection
    // and adding no row.
    f.server.mailer().setLoginMailActive(true);
    QPointer<MailProgress> window = &f.mailer().LoadMailWindow();
    QTRY_VERIFY(!window->Timer1().isActive());
    // The extra 50 ms shows the timer does not rearm.
    QTest::qWait(50);
    QVERIFY(!window->Timer1().isActive());
    QCOMPARE(window->SendMailSock().state(), SmtpConnection::Closed);
    QVERIFY(window->List1().isEmpty());
    QVERIFY(window->rows().isEmpty());
}

void TestMailWindow::replyTicksStayInRange()
{
    MailFixture f;
    f.mailer().ReplyTicks = 5;
    f.mailer().clockTick();
    QCOMPARE(f.mailer().ReplyTicks, qint16(6));
    // 40000 further ticks would carry 6 past the qint16 limit of 32767, yet the counter must read
    // 6 afterwards.
    for (int i = 0; i < 40000; ++i)
        f.mailer().clockTick();
    QCOMPARE(f.mailer().ReplyTicks, qint16(6));
}

void TestMailWindow::otherJobKindsDoNothing()
{
    MailFixture f;
    f.setMailSetting("Server", "mail.example.org");
    // A job kind the mailer does not handle still reads the Server setting into SMTPServer. It
    // loads no window, logs nothing containing Mail, and leaves display 2 at waiting...
    f.mailer().SendMailJob(3, "anna@example.org", "Anna", "secret");
    QCOMPARE(f.mailer().SMTPServer, QString("mail.example.org"));
    QVERIFY(!f.mailer().window());
    QVERIFY(!f.server.mailer().loginMailActive());
    QVERIFY(!f.log().contains("Mail"));
    QCOMPARE(f.view.displays[2], QString("waiting..."));
}

void TestMailWindow::closeButtonReleasesAndNextUseLoadsNewWindow()
{
    MailFixture f;
    f.server.mailer().setLoginMailActive(true); // no address mail from the start timers
    QPointer<MailProgress> window = &f.mailer().LoadMailWindow();
    f.mailer().ShowMailProgress("220 ready\r\n", MailReceived);
    window->setProgress(3);
    QSignalSpy hidden(window.data(), &MailProgress::hideRequested);
    QSignalSpy released(window.data(), &MailProgress::released);

    // One click hides and releases, clears rows and progress and stops the start timer; the window
    // is then deleted, which the QPointer shows by going null.
    window->CommandButton1_Click();
    QCOMPARE(hidden.size(), 1);
    QCOMPARE(released.size(), 1);
    QVERIFY(window->rows().isEmpty());
    QCOMPARE(window->progress(), 0);
    QVERIFY(!window->Timer1().isActive());
    QVERIFY(!f.mailer().window());
    QTRY_VERIFY(!window);

    // The next use builds a fresh window with an armed start timer and logs again, two lines in
    // all.
    MailProgress& next = f.mailer().LoadMailWindow();
    QVERIFY(next.Timer1().isActive());
    QVERIFY(next.rows().isEmpty());
    QCOMPARE(f.log().count("Sending Mail..."), 2);
}

void TestMailWindow::toggledView_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("newHeight"); // -1: nothing happens
    QTest::addColumn<int>("picture");
    QTest::newRow("compact to expanded") << MailProgress::CompactHeight << MailProgress::ExpandedHeight << 2;
    QTest::newRow("expanded to compact") << MailProgress::ExpandedHeight << MailProgress::CompactHeight << 1;
    // Any height other than the two view heights gives no view, so nothing changes.
    QTest::newRow("any other height") << 300 << -1 << 0;
}

void TestMailWindow::toggledView()
{
    QFETCH(int, height);
    QFETCH(int, newHeight);
    QFETCH(int, picture);
    // Each view height maps to the other one, together with the picture number given in the rows.
    const auto view = MailProgress::toggledView(height);
    QCOMPARE(view.has_value(), newHeight >= 0);
    if (view) {
        QCOMPARE(view->height, newHeight);
        QCOMPARE(view->picture, picture);
    }
    // The two views keep the proportion of 2805 to 6000.
    QCOMPARE(qRound(MailProgress::CompactHeight * 6000.0 / 2805), MailProgress::ExpandedHeight);
}

void TestMailWindow::sendMailsCommand_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("showWindow");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("shown");
    // Offline never loads a window. Only the exact text True shows it, so absent, False and
    // lower-case true all send in the background; an empty panel still counts as online.
    QTest::newRow("offline") << "Offline"
                             << "True" << false << false;
    QTest::newRow("show") << "Own IP: 217.80.4.1"
                          << "True" << true << true;
    QTest::newRow("in the background") << "Own IP: 217.80.4.1"
                                       << "False" << true << false;
    QTest::newRow("absent key is false") << "Own IP: 217.80.4.1"
                                         << "" << true << false;
    QTest::newRow("only exactly True") << "Own IP: 217.80.4.1"
                                       << "true" << true << false;
    QTest::newRow("no address is still online") << ""
                                                << "True" << true << true;
}

void TestMailWindow::sendMailsCommand()
{
    QFETCH(QString, panel);
    QFETCH(QString, showWindow);
    QFETCH(bool, loaded);
    QFETCH(bool, shown);
    MailFixture f;
    f.showOwnAddress(panel);
    // An empty column leaves the key unwritten.
    if (!showWindow.isEmpty())
        f.setMailSetting("ShowWindow", showWindow);
    f.mailer().SendMailsCommand();
    QCOMPARE(f.mailer().window() != nullptr, loaded);
    QCOMPARE(f.view.mailWindowShows, shown ? 1 : 0);
    QCOMPARE(f.log().count("Sending Mail..."), loaded ? 1 : 0);
}

void TestMailWindow::sendMailsWhileLoadedNeitherReloadsNorRestarts()
{
    MailFixture f;
    f.server.mailer().setLoginMailActive(true);
    f.setMailSetting("ShowWindow", "True");
    MailProgress& window = f.mailer().LoadMailWindow();
    QTRY_VERIFY(!window.Timer1().isActive());
    // With a window already loaded, the command only shows it: same object, start timer not
    // rearmed, no second log line.
    f.mailer().SendMailsCommand();
    QCOMPARE(f.mailer().window(), &window);
    QVERIFY(!window.Timer1().isActive());
    QCOMPARE(f.view.mailWindowShows, 1);
    QCOMPARE(f.log().count("Sending Mail..."), 1);
}

void TestMailWindow::startUpOpensMailWindow_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("startUp");
    QTest::addColumn<bool>("opened");
    // Only the exact value SendMail opens the window at start-up, and only when online; the
    // probe's online flag also sets the view's offline mode.
    QTest::newRow("online, SendMail") << true << "SendMail" << true;
    QTest::newRow("online, DontMail") << true << "DontMail" << false;
    QTest::newRow("online, other spelling") << true << "sendmail" << false;
    QTest::newRow("online, absent") << true << "" << false;
    QTest::newRow("offline, SendMail") << false << "SendMail" << false;
}

void TestMailWindow::startUpOpensMailWindow()
{
    QFETCH(bool, online);
    QFETCH(QString, startUp);
    QFETCH(bool, opened);
    MailFixture f;
    f.probe.online = online;
    f.probe.addresses = {"217.80.4.1"};
    if (!startUp.isEmpty())
        f.setMailSetting("StartUp", startUp);
    f.server.StartUp();
    QCOMPARE(f.mailer().window() != nullptr, opened);
    QCOMPARE(f.view.mailWindowShows, opened ? 1 : 0);
    QCOMPARE(f.view.offlineMode, !online);
}

ROOM_TEST_MAIN(TestMailWindow)
#include "tst_mailprogress.moc"
