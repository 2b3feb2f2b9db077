/*
 * Keyboard-driven Qt Test cases for the server's windows, each run on a Desk: a full
 * WindowedServer in a test folder with a mock clock and an online fake network probe, an
 * administrator and two stored users, its main window shown and active. Desk opens each window
 * through the main window's actions as the operator would, and makes it active. It presses keys
 * wherever the focus is and uses QPointer with deferred deletion to tell a closed window from one
 * still open. The tests cover Escape, Enter on the focused button, Tab order, mnemonics, the
 * question on exit while a client is logged in, and that every control can be reached and named.
 * init makes the shared MessageBoxRecorder answer questions with No unless a test says otherwise.
 */
#include "Captions.h"
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "ServerFixture.h"
#include "TestFolder.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "session/ClientSession.h"
#include "windows/AdminLoginWindow.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/MailProgressWindow.h"
#include "windows/MailSettingsWindow.h"
#include "windows/PictureButton.h"
#include "windows/PortSettingsWindow.h"
#include "windows/RoomSettingsWindow.h"
#include "windows/UserAdminWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

// The windows as the keyboard drives them: Enter, Escape, Tab and the mnemonics, in every window.
class TestWindowKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void escapeDoesWhatCancelOrExitDoes_data();
    void escapeDoesWhatCancelOrExitDoes();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterDuringAnEntryNeverClosesTheUserWindow_data();
    void enterDuringAnEntryNeverClosesTheUserWindow();
    void refusedAddressKeepsThePasswords();
    void tabFollowsTheWindowsOrder();
    void exitAsksWhileAClientIsLoggedIn_data();
    void exitAsksWhileAClientIsLoggedIn();
    void everyControlCanBeReachedAndNamed_data();
    void everyControlCanBeReachedAndNamed();

private:
    // Collects each message box shown and answers questions with its answer field; init resets it
    // before every test.
    MessageBoxRecorder m_boxes;
};

namespace {

// QAbstractButton::animateClick() shows the button pressed for 100 ms before it clicks.
constexpr int AnimatedClickMs = 150;

// The server with its main window, online, with an administrator ("admin", "pw") and two users.
struct Desk
{
    // The test folder holds Config.ini and the server's other files for this Desk.
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    // Created in the constructor only after the probe and Config.ini are prepared.
    std::unique_ptr<WindowedServer> server;

    Desk()
    {
        probe.online = true;
        probe.addresses = {"217.80.4.1"};
        // The SendMail section names a mail server and sets ShowWindow to True.
        folder.writeFile("Config.ini", "[SendMail]\r\nServer=localhost\r\nShowWindow=True\r\n");
        server = std::make_unique<WindowedServer>(folder.path(), clock, probe);
        server->core.listener().setPort(0); // a free port: other tests and servers may be hosting
        SettingsStore& store = server->core.settings();
        store.SaveSetting("Admin", "Name", "admin");
        // The administrator's password is stored scrambled, the same way the users' passwords are.
        store.SaveSetting("Admin", "Password", scrambled("pw"));
        UserDirectory& users = server->core.users();
        // All slots are cleared first, so the two users fill slots 1 and 2 and slot 3 is the first
        // free one, which several tests check.
        users.ClearUserSlots();
        users.SaveUser("Anna", scrambled("Annapw"), "anna@example.org", 1);
        users.SaveUser("Bert", scrambled("Bertpw"), "bert@example.org", 2);
        server->core.mailer().setLoginMailActive(true); // no mail leaves
        // Start-up runs before the main window is shown and made active, so the keyboard tests
        // begin in the main window.
        server->StartUp();
        main().show();
        activate(&main());
    }

    MainWindow& main() { return server->window; }
    // Reads key from section: the key comes first in the arguments.
    QString ini(const char* key, const char* section) const { return server->core.ini().ReadINI(key, section); }

    static void activate(QWidget* window)
    {
        // The offscreen platform activates only the first window of the program: the others are made
        // active as a window manager would make them.
        window->activateWindow();
        // Lets the activation request be delivered before it is checked.
        QCoreApplication::processEvents();
        if (!window->isActiveWindow())
            QApplication::setActiveWindow(window);
        if (!window->isActiveWindow())
            qWarning("window %s not active", qPrintable(window->objectName()));
        QCoreApplication::processEvents(); // what the focus brings with it
    }
    // Presses a key where the keyboard's focus is.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Without a focus widget the key goes to the active window itself.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        QTest::keyClick(target, key, modifiers);
    }
    // A mnemonic clicks its button after a short animation.
    static void pressMnemonic(Qt::Key key)
    {
        press(key, Qt::AltModifier);
        // Waits past the click animation so the button has clicked before the test checks
        // anything.
        QTest::qWait(AnimatedClickMs);
    }
    static void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void markFirstUser(QWidget* userWindow)
    {
        auto* list = userWindow->findChild<QListWidget*>("lstUser");
        // Going to the end and back leaves the first row current through keyboard navigation,
        // whichever row was current before.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Home);
    }
    static QWidget* released(QPointer<QWidget>& window)
    {
        // Runs pending deleteLater() calls, so a closed window that deletes itself is gone and the
        // QPointer returns null; a window still alive is returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.data();
    }

    // Opens a window by its name as the operator does; it has the keyboard.
    QWidget* open(const QString& name)
    {
        // Each name triggers the main window's action or method that opens that window; "Admin"
        // and "User" both start at the administrator login.
        if (name == "Port Settings")
            main().findChild<QAction*>("mnuPortSettings")->trigger();
        else if (name == "Room Settings")
            main().findChild<QAction*>("mnuRoomSettings")->trigger();
        else if (name == "Mail Settings")
            main().findChild<QAction*>("mnuMailSettings")->trigger();
        else if (name == "Sending eMails")
            main().findChild<QAction*>("mnuSend")->trigger();
        else if (name == "Admin Registration")
            main().openAdminRegistration();
        else if (name == "Admin" || name == "User")
            main().findChild<QAction*>("mnuUser")->trigger();
        // Picks the visible top-level window with the matching title, falling back to the active
        // window; for "User" the login window titled "Admin" is found first.
        QWidget* window = QApplication::activeWindow();
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && candidate->windowTitle() == (name == "User" ? "Admin" : name))
                window = candidate;
        }
        activate(window);
        // For "User" it logs in as the administrator by keyboard: name, Tab, password, Return; the
        // user window is then looked up among the main window's children and made active.
        if (name == "User") {
            type("admin");
            Desk::press(Qt::Key_Tab);
            type("pw");
            press(Qt::Key_Return);
            window = main().findChild<UserAdminWindow*>();
            activate(window);
        }
        return window;
    }
};

} // namespace

void TestWindowKeys::init()
{
    m_boxes.clear();
    // By default every question is answered No.
    m_boxes.answer = false;
}

void TestWindowKeys::escapeDoesWhatCancelOrExitDoes_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("port settings") << "Port Settings";
    // This row opens Port Settings too, but presses Escape while the device combo box has the
    // focus.
    QTest::newRow("port settings, in the device box") << "Port Settings, device";
    QTest::newRow("room settings") << "Room Settings";
    QTest::newRow("mail settings") << "Mail Settings";
    QTest::newRow("mail window") << "Sending eMails";
    QTest::newRow("user window, during an entry") << "User";
    QTest::newRow("administrator login") << "Admin";
    QTest::newRow("administrator registration") << "Admin Registration";
}

void TestWindowKeys::escapeDoesWhatCancelOrExitDoes()
{
    QFETCH(QString, window);
    Desk desk;
    // Only the part before the comma names the window to open.
    QPointer<QWidget> shown = desk.open(window.section(',', 0, 0));
    QVERIFY(shown);
    const QByteArray configBefore = desk.folder.readFile("Config.ini");
    if (window.startsWith("Port Settings")) {
        desk.press(Qt::Key_Down); // Com2, at once
        if (window.endsWith("device")) {
            desk.press(Qt::Key_Tab);
            // Tab must move the focus to the device box, so Escape goes to it rather than the port
            // box.
            QCOMPARE(QApplication::focusWidget(), shown->findChild<QComboBox*>("cmbDevice"));
        }
    } else if (window == "Room Settings" || window == "Mail Settings") {
        desk.type("Changed"); // the first box has the focus
    } else if (window == "User") {
        // A new user's name is typed during an entry, and Escape must drop it.
        QTest::mouseClick(shown->findChild<QPushButton*>("cmdNewUser"), Qt::LeftButton);
        desk.type("Dora");
    } else if (window == "Admin Registration") {
        desk.type("chef");
    }
    desk.press(Qt::Key_Escape);
    // Escape must close the window and delete it.
    QVERIFY2(!Desk::released(shown), "the window is still open");

    if (window.startsWith("Port Settings")) {
        // Closing tells the status bar the port chosen, as the window's button does.
        QCOMPARE(desk.main().findChild<QLabel*>("portPanel")->text(), QString("Com2"));
    } else if (window == "Room Settings" || window == "Mail Settings") {
        // Text typed into a settings window is not written when Escape closes it.
        QCOMPARE(desk.folder.readFile("Config.ini"), configBefore);
    } else if (window == "Sending eMails") {
        QVERIFY(!desk.server->core.mailer().window()); // released, as by its close button
    } else if (window == "User") {
        // The typed name never reached slot 3, the first free slot.
        QCOMPARE(desk.server->core.users().GetUserField(UserName, 3), QString("leer"));
    } else if (window == "Admin Registration") {
        // The typed administrator name was not saved.
        QCOMPARE(desk.server->core.settings().GetSetting("Admin", "Name"), QString("admin"));
    }
    QVERIFY(desk.main().isVisible());
    // None of the windows asks a question or warns on Escape.
    QVERIFY(m_boxes.isEmpty());
}

void TestWindowKeys::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("room settings, Cancel") << "Room Settings"
                                           << "CommandButton1";
    QTest::newRow("room settings, Default Settings") << "Room Settings"
                                                     << "cmdDefault";
    QTest::newRow("room settings, Accept Changings") << "Room Settings"
                                                     << "exitButton";
    QTest::newRow("mail settings, Cancel") << "Mail Settings"
                                           << "cmdCancel";
    QTest::newRow("user window, Delete User") << "User"
                                              << "cmdDelUser";
    QTest::newRow("main window, Host") << "Tessaro TCP-Server"
                                       << "hostButton";
}

void TestWindowKeys::enterPressesTheFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    Desk desk;
    QPointer<QWidget> shown = window == "Tessaro TCP-Server" ? &desk.main() : desk.open(window);
    if (window == "Room Settings") {
        desk.type("Hall"); // port 1
    } else if (window == "User") {
        desk.markFirstUser(shown);
        m_boxes.answer = true; // "Delete user Anna?"
    }
    // Taken after the typing but before Enter, so only what Enter does is compared.
    const QByteArray configBefore = desk.folder.readFile("Config.ini");
    auto* pressed = shown->findChild<QPushButton*>(button);
    // Focus is put on the button itself, so Return presses it instead of whichever button is the
    // default.
    pressed->setFocus();
    QCOMPARE(QApplication::focusWidget(), pressed);
    desk.press(Qt::Key_Return);

    if (button == "CommandButton1" || button == "cmdCancel") {
        // Cancel closes the window and writes nothing.
        QVERIFY(!Desk::released(shown));
        QCOMPARE(desk.folder.readFile("Config.ini"), configBefore);
    } else if (button == "cmdDefault") {
        // Default Settings keeps the window open and fills the defaults, e.g. "Light1" for port 1,
        // without writing Config.ini.
        QVERIFY(Desk::released(shown));
        QCOMPARE(shown->findChild<QLineEdit*>("txtPort1")->text(), QString("Light1"));
        QCOMPARE(desk.folder.readFile("Config.ini"), configBefore);
    } else if (button == "exitButton") {
        // Accept closes the window and writes the typed name for port 1.
        QVERIFY(!Desk::released(shown));
        QCOMPARE(desk.ini("Port1", "RoomConfiguration"), QString("Hall"));
    } else if (button == "cmdDelUser") {
        QVERIFY(shown->isVisible());
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("Delete user Anna?"));
        // Confirmed by the default answer set above, the deletion moved the second user down into
        // slot 1; the window stays open.
        QCOMPARE(desk.server->core.users().GetUserField(UserName, 1), QString("Bert"));
    } else if (button == "hostButton") {
        // Hosting listens on a real port; Desk set port 0 so that the system picks a free one.
        QVERIFY(desk.server->core.listener().listeningPort() != 0);
    }
}

void TestWindowKeys::enterDuringAnEntryNeverClosesTheUserWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("boxes"); // that Enter goes through: the last one confirms
    QTest::newRow("right after New User") << "cmdNewUser" << QStringList{"txtUser1"};
    // Edit goes through three boxes: Return in each of the first two moves the focus on, and
    // Return in the last one confirms.
    QTest::newRow("right after Edit User") << "cmdEditUser" << QStringList{"txtUser1", "txtUser2", "txtUser3"};
}

void TestWindowKeys::enterDuringAnEntryNeverClosesTheUserWindow()
{
    QFETCH(QString, button);
    QFETCH(QStringList, boxes);
    Desk desk;
    QPointer<QWidget> window = desk.open("User");
    desk.markFirstUser(window);
    // The stored password of slot 1, compared later to show that the empty entry changed nothing.
    const QString slot1 = desk.server->core.users().GetUserField(UserPassword, 1);
    QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    for (const QString& box : boxes) {
        QCOMPARE(QApplication::focusWidget(), window->findChild<QLineEdit*>(box));
        desk.press(Qt::Key_Return);
    }
    // released() must return the window still alive, and it must be visible: Enter never ended the
    // dialog.
    QVERIFY(Desk::released(window) && window->isVisible());
    // The entry was confirmed with nothing typed: nothing changed, no user started.
    QVERIFY(!window->findChild<QLineEdit*>("txtUser1")->isVisible());
    QCOMPARE(window->findChild<QListWidget*>("lstUser")->count(), 2);
    QCOMPARE(desk.server->core.users().GetUserField(UserPassword, 1), slot1);
    QVERIFY(m_boxes.isEmpty());
    // Once the entry ends, the focus is back in the user list.
    QCOMPARE(QApplication::focusWidget(), window->findChild<QListWidget*>("lstUser"));
}

void TestWindowKeys::refusedAddressKeepsThePasswords()
{
    Desk desk;
    QPointer<QWidget> window = desk.open("User");
    // Alt+N is the New User button's mnemonic.
    desk.pressMnemonic(Qt::Key_N);
    desk.type("Dora");
    // Return accepts the name and moves the focus to the first password box.
    desk.press(Qt::Key_Return);
    desk.type("Geheim");
    desk.press(Qt::Key_Tab);
    desk.type("Geheim");
    desk.press(Qt::Key_Tab);
    // An address without "@" is refused with one warning.
    desk.type("dora.example.org");
    desk.press(Qt::Key_Return);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Type in a correct eMail address, please."));
    QCOMPARE(window->findChild<QLineEdit*>("txtUser1")->text(), QString("Geheim"));
    QCOMPARE(window->findChild<QLineEdit*>("txtUser2")->text(), QString("Geheim"));
    // The focus is in the address, all of it selected: typing the right one replaces it.
    QCOMPARE(QApplication::focusWidget(), window->findChild<QLineEdit*>("txtUser3"));
    desk.type("dora@example.org");
    desk.press(Qt::Key_Return);
    // The corrected address is accepted without a second warning.
    QCOMPARE(m_boxes.size(), 1);
    UserDirectory& users = desk.server->core.users();
    // The new user is stored in slot 3, the first free slot, with the password scrambled.
    QCOMPARE((QStringList{users.GetUserField(UserName, 3), users.GetUserField(UserPassword, 3),
                          users.GetUserField(UserEMail, 3)}),
             (QStringList{"Dora", scrambled("Geheim"), "dora@example.org"}));
    QVERIFY(window->isVisible());
}

void TestWindowKeys::tabFollowsTheWindowsOrder()
{
    Desk desk;
    // walk records the focused control's name, then presses Tab, once per step.
    const auto walk = [](int steps) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            names.append(QApplication::focusWidget()->objectName());
            Desk::press(Qt::Key_Tab);
        }
        return names;
    };
    desk.main().findChild<QPushButton*>("unitButton")->setFocus();
    QCOMPARE(walk(3), (QStringList{"unitButton", "hostButton", "exitButton"}));

    desk.open("Room Settings");
    // After the last button, Tab wraps back to the first port box.
    QCOMPARE(walk(10), (QStringList{"txtPort1", "txtPort2", "txtPort3", "txtPort4", "txtPort5", "txtPort6",
                                    "cmdDefault", "exitButton", "CommandButton1", "txtPort1"}));

    QWidget* user = desk.open("User");
    desk.markFirstUser(user);
    QTest::mouseClick(user->findChild<QPushButton*>("cmdEditUser"), Qt::LeftButton);
    // New, Edit and Delete wait while the entry is in progress.
    QCOMPARE(walk(5), (QStringList{"txtUser1", "txtUser2", "txtUser3", "cmdOK3", "cmdOKUser"}));
}

void TestWindowKeys::exitAsksWhileAClientIsLoggedIn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("answer"); // to the question, when one is asked
    QTest::addColumn<bool>("ends");
    // Rows: how the exit is asked for, whether the client logs in first, the answer to the
    // question, and whether the server must end.
    QTest::newRow("Alt+X, No") << "Alt+X" << true << false << false;
    QTest::newRow("Alt+X, Yes") << "Alt+X" << true << true << true;
    QTest::newRow("Exit clicked, No") << "click" << true << false << false;
    QTest::newRow("Exit clicked, Yes") << "click" << true << true << true;
    QTest::newRow("window closed, No") << "close" << true << false << false;
    QTest::newRow("window closed, Yes") << "close" << true << true << true;
    // Without a logged-in client there is no question, and the exit goes through.
    QTest::newRow("Alt+X, client not logged in") << "Alt+X" << false << false << true;
    // The termination signal path ends the server while a client is logged in, without asking.
    QTest::newRow("termination signal") << "signal" << true << false << true;
}

// Ending the server ends the client's session: the operator is asked first, but not by a signal that ends it.
void TestWindowKeys::exitAsksWhileAClientIsLoggedIn()
{
    QFETCH(QString, how);
    QFETCH(bool, loggedIn);
    QFETCH(bool, answer);
    QFETCH(bool, ends);
    Desk desk;
    // Starts listening so the test client can connect to the chosen port.
    desk.server->core.listener().toggleHosting();
    TestClient client;
    QVERIFY(client.connectTo(desk.server->core.listener().listeningPort()));
    const ClientSession& session = desk.server->core.session();
    if (loggedIn)
        QVERIFY(client.login("Anna", "Annapw"));
    else
        QTRY_VERIFY(session.state() == ClientSession::State::Anonymous);
    // Makes the main window active again, so Alt+X and close reach it.
    Desk::activate(&desk.main());
    m_boxes.answer = answer;
    // exitRequested marks that the server really ends.
    QSignalSpy ended(&desk.main(), &MainWindow::exitRequested);
    if (how == "Alt+X")
        desk.pressMnemonic(Qt::Key_X);
    else if (how == "click")
        QTest::mouseClick(desk.main().findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    else if (how == "close")
        desk.main().close();
    else
        desk.main().exitProgram();

    // A question is asked only while a client is logged in and only when the operator asked to
    // exit.
    const bool asked = loggedIn && how != "signal";
    QCOMPARE(m_boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_boxes[0].text, QString("A client is logged in. End the server anyway?"));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Question);
        QVERIFY(m_boxes[0].question);
    }
    QCOMPARE(ended.size(), ends ? 1 : 0);
    if (ends) {
        if (loggedIn)
            QVERIFY(client.readUntil("[DISCONNECT]due to service work").endsWith("[DISCONNECT]due to service work"));
    } else {
        QVERIFY(desk.main().isVisible());
        QVERIFY(session.loggedIn());
        // After No, the client stays logged in and gets no disconnect line within 100 ms.
        QVERIFY(!client.linesWithin(100).contains("[DISCONNECT]due to service work"));
    }
}

void TestWindowKeys::everyControlCanBeReachedAndNamed_data()
{
    QTest::addColumn<QString>("window");
    // One row per window, named by its title or by the name Desk::open takes.
    for (const char* name : {"Tessaro TCP-Server", "Port Settings", "Room Settings", "Mail Settings", "Sending eMails",
                             "Admin Registration", "Admin", "User"})
        QTest::newRow(name) << name;
}

// A mnemonic on every button with a caption, a description of every button with only a picture, a label with
// a mnemonic tied to every field that has a caption (the user window's boxes have names instead), and the
// program's icon.
void TestWindowKeys::everyControlCanBeReachedAndNamed()
{
    QFETCH(QString, window);
    Desk desk;
    QWidget* shown = window == "Tessaro TCP-Server" ? &desk.main() : desk.open(window);
    const QList<QPushButton*> buttons = shown->findChildren<QPushButton*>();
    QVERIFY(!buttons.isEmpty());
    for (const QPushButton* button : buttons) {
        if (button->text().isEmpty()) {
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        } else {
            // A caption that shownCaption leaves unchanged carries no mnemonic.
            QVERIFY2(shownCaption(button->text()) != button->text(), qPrintable(button->text()));
        }
    }
    QList<QWidget*> fields;
    for (QLineEdit* box : shown->findChildren<QLineEdit*>()) {
        // The line edit inside an editable combo box is skipped: the combo box itself is checked
        // as a field.
        if (!qobject_cast<QComboBox*>(box->parentWidget()))
            fields.append(box);
    }
    for (QComboBox* box : shown->findChildren<QComboBox*>())
        fields.append(box);
    const QList<QLabel*> labels = shown->findChildren<QLabel*>();
    for (const QWidget* field : fields) {
        // A label ties to a field when the field is its buddy and its caption has a mnemonic.
        const auto tied = std::find_if(labels.begin(), labels.end(), [field](const QLabel* label) {
            return label->buddy() == field && shownCaption(label->text()) != label->text();
        });
        // A field without such a label must have an accessible name instead.
        QVERIFY2(tied != labels.end() || !field->accessibleName().isEmpty(), qPrintable(field->objectName()));
    }
    // The icons are compared as 32-pixel images, since QIcon objects cannot be compared directly.
    QCOMPARE(shown->windowIcon().pixmap(32).toImage(), programIcon().pixmap(32).toImage());
}

ROOM_WINDOW_TEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
