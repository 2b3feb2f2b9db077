/*
 * Qt Test cases for MailProgressWindow, a widget opened on a MailProgress that the mailer loads.
 * Most cases build a Shown helper, which loads the mail window through a MailFixture with the
 * login mail marked active. They then drive either the MailProgress (step, progress, new lines,
 * hide, release) or the widget's two buttons, and read the widget's named controls. The state
 * lives on the MailProgress: a widget built after lines, progress or an outcome already exist
 * shows them at once. Closing through the widget's button releases its window. Hiding the
 * MailProgress only drops the widget. The last cases send a real mail to a ScriptedSmtpServer, and
 * open the window through MainWindow from a Config.ini written beforehand.
 */
#include "MailFixture.h"
#include "ScriptedSmtpServer.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "windows/MailProgressWindow.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

// The mail window's widget: what it shows of its MailProgress, its two buttons, and how the main window opens it.
class TestFrmSendMail : public QObject
{
    Q_OBJECT

private slots:
    void showsItsControlsInTheCompactView();
    void followsItsMailWindow();
    void cmdDefaultSwitchesViews();
    void closeButtonReleasesItsWindow();
    void hiddenByItsMailWithoutReleasing();
    void releasedWindowStaysUntilClosed();
    void compactViewTellsHowTheMailEnded_data();
    void compactViewTellsHowTheMailEnded();
    void mainWindowOpensIt_data();
    void mainWindowOpensIt();
};

namespace {

// A fixture whose start timers send nothing, so that events may run.
struct Shown
{
    // Declared first, so it is destroyed last; the mailer and its MailProgress outlive the widget
    // that refers to them.
    MailFixture f;
    // Not owned here: it points at the MailProgress that LoadMailWindow returned, which the mailer
    // keeps or releases.
    MailProgress* window = nullptr;
    // A QPointer, because the widget deletes itself when closed or when its MailProgress hides; it
    // then reads null, and the destructor's delete does nothing.
    QPointer<MailProgressWindow> widget;

    Shown()
    {
        // Set before LoadMailWindow, as in the main-window case where the same call means no mail
        // leaves, so each test drives the window by hand.
        f.server.mailer().setLoginMailActive(true);
        window = &f.mailer().LoadMailWindow();
    }
    // Runs before the members are destroyed, so a widget still open goes while the MailProgress it
    // was built on is alive.
    ~Shown() { delete widget; }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    // Kept apart from the constructor so a test can feed lines and progress first and check that a
    // new widget picks them up.
    void show()
    {
        widget = new MailProgressWindow(*window);
        widget->show();
    }
    // Looks a control up by object name under the widget; the names are the widget's own.
    template <typename T> T* control(const char* name) const { return widget->findChild<T*>(name); }
};

// Compares by rendering both icons at 32 pixels and comparing the images, since two QIcon objects
// built from the same picture are separate objects.
bool samePicture(const QIcon& icon, const char* resource)
{
    return icon.pixmap(32).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(32).toImage();
}

} // namespace

void TestFrmSendMail::showsItsControlsInTheCompactView()
{
    Shown s;
    // The trailing CR LF is dropped from the shown text, and a received line gets its own
    // background colour, checked below.
    s.f.mailer().ShowMailProgress("220 ready\r\n", MailReceived);
    s.window->setProgress(1);
    s.show();
    QCOMPARE(s.widget->windowTitle(), QString("Sending eMails"));
    QCOMPARE(s.widget->height(), MailProgress::CompactHeight);
    QCOMPARE(s.control<QLabel>("Label3")->text(), QString("Sending the dynamic IP to all registered Users."));
    QCOMPARE(s.control<QGroupBox>("unitFrame")->title(), QString("Total progress:"));
    auto* bar = s.control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 5);
    QCOMPARE(bar->value(), 1);
    for (const char* name : {"cmdDefault", "CommandButton1"}) {
        auto* button = s.control<QPushButton>(name);
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        // A picture alone says nothing to a screen reader or a new operator.
        QVERIFY(!button->toolTip().isEmpty());
        QCOMPARE(button->accessibleName(), button->toolTip());
        // Both buttons must sit above the compact height, or they would be cut off in the default
        // view.
        QVERIFY(button->geometry().bottom() < MailProgress::CompactHeight);
    }
    QVERIFY(samePicture(s.control<QPushButton>("cmdDefault")->icon(), ":/icons/collapse")); // pointing down

    auto* grid = s.control<QTableWidget>("flex1");
    QCOMPARE(grid->columnCount(), 1);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QString("220 ready"));
    QCOMPARE(grid->item(0, 0)->background().color(), QColor(0xFF, 0xEE, 0xEE));
    QVERIFY(grid->geometry().top() >= MailProgress::CompactHeight); // only the expanded view shows it
    QVERIFY(grid->geometry().bottom() < MailProgress::ExpandedHeight);
    auto* list = s.control<QListWidget>("List1");
    QVERIFY(list->geometry().top() >= MailProgress::ExpandedHeight); // never in sight
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString("220 ready"));
}

void TestFrmSendMail::followsItsMailWindow()
{
    Shown s;
    s.show();
    s.window->setStep("Logging in as room@provider.example");
    // The step text is shown with " ..." appended while the mail is under way.
    QCOMPARE(s.control<QLabel>("outcome")->text(), QString("Logging in as room@provider.example ..."));
    s.f.mailer().ShowMailProgress("Sending: HELO localhost\r\n", MailSent);
    s.f.mailer().ShowMailProgress("Failure: SMTP Error! Time out\r\n", MailFailure);
    s.window->setProgress(4);
    auto* grid = s.control<QTableWidget>("flex1");
    QCOMPARE(grid->rowCount(), 2);
    // Each kind of line has its own colour: sent lines green-tinted, failures a cyan tint,
    // received lines the pink tint seen above.
    QCOMPARE(grid->item(0, 0)->background().color(), QColor(0xEA, 0xFF, 0xEA));
    QCOMPARE(grid->item(1, 0)->background().color(), QColor(0xC0, 0xFF, 0xFF));
    // The grid selects the newest row, so the last line added stays in view.
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(s.control<QProgressBar>("ProgressBar1")->value(), 4);
    QCOMPARE(s.control<QListWidget>("List1")->count(), 2);

    // Each call empties only its own control, so both are needed to clear the window.
    s.window->clearList();
    s.window->clearGrid();
    QCOMPARE(s.control<QListWidget>("List1")->count(), 0);
    QCOMPARE(grid->rowCount(), 0);
}

void TestFrmSendMail::cmdDefaultSwitchesViews()
{
    Shown s;
    s.show();
    auto* button = s.control<QPushButton>("cmdDefault");
    // Each click toggles between the two heights and swaps the button's picture to point the way
    // the next click goes.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.widget->height(), MailProgress::ExpandedHeight);
    QVERIFY(samePicture(button->icon(), ":/icons/expand")); // picture 2, pointing up
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.widget->height(), MailProgress::CompactHeight);
    QVERIFY(samePicture(button->icon(), ":/icons/collapse")); // picture 1, pointing down
}

void TestFrmSendMail::closeButtonReleasesItsWindow()
{
    Shown s;
    s.f.mailer().ShowMailProgress("220 ready\r\n", MailReceived);
    s.show();
    // Guarded separately, because the MailProgress is released and deleted on its own, after the
    // widget.
    QPointer<MailProgress> window = s.window;
    QTest::mouseClick(s.control<QPushButton>("CommandButton1"), Qt::LeftButton);
    // The widget deletes itself later rather than at once, so the check waits on the event loop.
    QTRY_VERIFY(!s.widget);
    // The mailer forgets its window as soon as the button is clicked, before the deferred
    // deletions run.
    QVERIFY(!s.f.mailer().window());
    QTRY_VERIFY(!window);
}

void TestFrmSendMail::hiddenByItsMailWithoutReleasing()
{
    Shown s;
    s.show();
    // Hiding the MailProgress takes the widget with it, but the window stays loaded and unreleased
    // in the mailer.
    s.window->hide();
    QTRY_VERIFY(!s.widget);
    QVERIFY(!s.window->isReleased());
    QCOMPARE(s.f.mailer().window(), s.window);
}

void TestFrmSendMail::releasedWindowStaysUntilClosed()
{
    Shown s;
    s.f.mailer().ShowMailProgress("220 ready\r\n", MailReceived);
    s.show();
    s.window->release();
    // Gives deferred deletions a chance to run, so a widget wrongly dropped on release would be
    // gone by the check.
    QTest::qWait(20);
    QVERIFY(s.widget && s.widget->isVisible());
    QCOMPARE(s.control<QTableWidget>("flex1")->rowCount(), 1);
    // Loading again while the old window is released gives a new MailProgress; the old widget's
    // close button must then leave it alone.
    MailProgress& next = s.f.mailer().LoadMailWindow();
    QTest::mouseClick(s.control<QPushButton>("CommandButton1"), Qt::LeftButton);
    QTRY_VERIFY(!s.widget);
    QCOMPARE(s.f.mailer().window(), &next); // the new window is not touched
    QVERIFY(!next.isReleased());
}

void TestFrmSendMail::compactViewTellsHowTheMailEnded_data()
{
    QTest::addColumn<QString>("step"); // the step the server answers wrongly or not at all
    QTest::addColumn<QByteArrayList>("reply");
    QTest::addColumn<QString>("outcome");
    // An empty step scripts no fault, so the relay answers normally and the mail goes through.
    QTest::newRow("sent") << QString() << QByteArrayList() << "Mail sent.";
    QTest::newRow("recipient refused") << "rcpt" << QByteArrayList{"550 no such user\r\n"}
                                       << "Mail not sent: recipient anna@example.org refused: 550 no such user";
    // A step with no reply lines makes the relay stay silent there, so the mail ends on a wait
    // with no answer.
    QTest::newRow("no greeting") << "greeting" << QByteArrayList() << "Mail not sent: no greeting from the relay";
}

void TestFrmSendMail::compactViewTellsHowTheMailEnded()
{
    QFETCH(QString, step);
    QFETCH(QByteArrayList, reply);
    QFETCH(QString, outcome);
    // Short timings let the silent-greeting row reach its outcome within QTRY_VERIFY's wait.
    MailFixture f{ServerFixture::quickTiming()};
    ScriptedSmtpServer server;
    QVERIFY(server.isListening());
    if (!step.isEmpty())
        server.setReply(step, {reply});
    f.setMailSetting("Server", server.address());
    f.addUser(1, "Anna", "one", "anna@example.org");
    QPointer<MailProgress> window = &f.mailer().LoadMailWindow();
    QPointer<MailProgressWindow> widget = new MailProgressWindow(*window);
    widget->show();
    auto* label = widget->findChild<QLabel*>("outcome");
    // The label stays empty until the mail has an outcome.
    QCOMPARE(label->text(), QString());
    // Waits on the MailProgress rather than the label, so a label that never updates fails the
    // compare below instead of timing out.
    QTRY_VERIFY(window->jobOutcome());
    QCOMPARE(label->text(), outcome);
    QVERIFY(label->geometry().bottom() < MailProgress::CompactHeight);
    // A widget opened on the window afterwards tells the same.
    MailProgressWindow later(*window);
    QCOMPARE(later.findChild<QLabel*>("outcome")->text(), outcome);
    // Deleted while the fixture still lives; the stack-built widget goes first at scope end, also
    // before the fixture.
    delete widget;
}

void TestFrmSendMail::mainWindowOpensIt_data()
{
    QTest::addColumn<QString>("startUp");
    QTest::addColumn<QString>("showWindow");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("visible");
    // StartUp=SendMail loads the window and shows it at start-up, even with ShowWindow=False.
    QTest::newRow("at start-up") << "SendMail"
                                 << "False" << true << true;
    QTest::newRow("Send Mails, shown") << "DontMail"
                                       << "True" << true << true;
    // Triggered from the menu with ShowWindow=False, the window is loaded but no widget opens.
    QTest::newRow("Send Mails, in the background") << "DontMail"
                                                   << "False" << true << false;
}

void TestFrmSendMail::mainWindowOpensIt()
{
    QFETCH(QString, startUp);
    QFETCH(QString, showWindow);
    QFETCH(bool, loaded);
    QFETCH(bool, visible);
    TestFolder folder;
    folder.writeFile("Config.ini", "[SendMail]\r\nStartUp=" + startUp.toLatin1() +
                                       "\r\nShowWindow=" + showWindow.toLatin1() + "\r\n");
    MockClock clock;
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    WindowedServer mainServer(folder.path(), clock, probe);
    MainWindow& main = mainServer.window;
    mainServer.core.mailer().setLoginMailActive(true); // no mail leaves
    mainServer.StartUp();
    // Only the menu rows trigger Send Mails; the start-up row has already loaded the window.
    if (startUp != "SendMail")
        main.findChild<QAction*>("mnuSend")->trigger();

    MailProgress* window = mainServer.core.mailer().window();
    QCOMPARE(window != nullptr, loaded);
    const QList<MailProgressWindow*> widgets = main.findChildren<MailProgressWindow*>();
    QCOMPARE(widgets.size(), visible ? 1 : 0);
    if (visible) {
        QVERIFY(widgets[0]->isVisible());
        QCOMPARE(widgets[0]->mailWindow(), window);
    }
    // Once loaded, the menu shows that same window and loads no other.
    mainServer.core.ini().WriteINI("ShowWindow", "True", "SendMail");
    main.findChild<QAction*>("mnuSend")->trigger();
    QCOMPARE(mainServer.core.mailer().window(), window);
    QCOMPARE(main.findChildren<MailProgressWindow*>().size(), 1);
}

ROOM_WINDOW_TEST_MAIN(TestFrmSendMail)
#include "tst_mailprogresswindow.moc"
