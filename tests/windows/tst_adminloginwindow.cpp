/*
 * Drives the admin login window and the windows around it, through an AdminWindowsSetup or a full
 * WindowedServer. It covers which names and passwords open the user window, what a refused login
 * leaves behind, how the user window hands over to registration to change the administrator, and
 * that closed windows are released. Message boxes are recorded in m_boxes, and w.open<T> yields
 * the window of a type or null, which is how the tests see a window released. The last two tests
 * start a server and reach the windows through the main window's user menu.
 */
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/MainWindow.h"

#include <QAction>

class TestAdminLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loginControls();
    void login_data();
    void login();
    void changeAdminFromTheUserWindow();
    void windowsAreReleasedWhenTheyClose();
    void userMenuOpensTheLogin();
    void withoutAdministratorTheUserMenuRegisters();

private:
    // Holds the text, icon and title of each message box shown. Since init empties it before every
    // test function and data row, its counts are per case.
    MessageBoxRecorder m_boxes;
};

void TestAdminLogin::init()
{
    m_boxes.clear();
}

void TestAdminLogin::loginControls()
{
    AdminWindowsSetup w;
    w.registerAdmin("admin", "pw");
    w.windows.showLogin();
    auto* login = w.open<AdminLoginWindow>();
    // The login window has this title, a masked password box, and OK as the default button that
    // Return presses.
    QCOMPARE(login->windowTitle(), QString("Admin"));
    QCOMPARE(w.box(login, "passwordEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(login->findChild<QPushButton*>("okButton")->isDefault());
}

void TestAdminLogin::login_data()
{
    // The name is typed into the registration window, which stores it in lower case, so logging in
    // as ADMIN against AdMin tests case-blind matching.
    QTest::addColumn<QString>("registeredName"); // as typed at registration
    QTest::addColumn<QString>("registeredPassword");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome"); // "user window", "refused" or "closed"
    QTest::newRow("name in upper case") << "AdMin"
                                        << "Geheim"
                                        << "ADMIN"
                                        << "Geheim"
                                        << "user window";
    QTest::newRow("password in other case") << "admin"
                                            << "Geheim"
                                            << "admin"
                                            << "GEHEIM"
                                            << "refused";
    QTest::newRow("wrong name") << "admin"
                                << "Geheim"
                                << "admins"
                                << "Geheim"
                                << "refused";
    QTest::newRow("empty password registered and used") << "admin"
                                                        << ""
                                                        << "Admin"
                                                        << ""
                                                        << "user window";
    QTest::newRow("password missing") << "admin"
                                      << "Geheim"
                                      << "admin"
                                      << ""
                                      << "refused";
    // Registration refuses passwords over 38 characters, so a 39-character one can never match a
    // stored password.
    QTest::newRow("39 characters") << "admin"
                                   << "Geheim"
                                   << "admin" << QString(39, u'G') << "refused";
    // An empty name and password close the login without a message and without opening the user
    // window.
    QTest::newRow("both boxes empty") << "admin"
                                      << "Geheim"
                                      << ""
                                      << ""
                                      << "closed";
}

void TestAdminLogin::login()
{
    QFETCH(QString, registeredName);
    QFETCH(QString, registeredPassword);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    AdminWindowsSetup w;
    if (!registeredName.isEmpty()) {
        w.windows.showRegistration();
        auto* regi = w.open<AdminRegistrationWindow>();
        QTest::keyClicks(w.box(regi, "nameEdit"), registeredName);
        QTest::keyClicks(w.box(regi, "passwordEdit"), registeredPassword);
        QTest::keyClicks(w.box(regi, "repeatEdit"), registeredPassword);
        // The registration window is gone only when the registration was accepted.
        w.confirm(regi);
        QVERIFY(!w.open<AdminRegistrationWindow>());
    }
    w.logIn(name, password);

    auto* user = w.open<UserAdminWindow>();
    auto* login = w.open<AdminLoginWindow>();
    // A refusal shows one warning and keeps the login window open, with both boxes emptied and the
    // cursor back in the name box.
    if (outcome == "refused") {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("Either Password or User is unknown."));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        QVERIFY(login && login->isVisible());
        QVERIFY(w.box(login, "nameEdit")->text().isEmpty());
        QVERIFY(w.box(login, "passwordEdit")->text().isEmpty());
        QCOMPARE(login->focusWidget(), w.box(login, "nameEdit"));
    } else {
        // Success and the empty-form close both leave no message and no login window; only success
        // shows the user window.
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!login);
    }
    QCOMPARE(user && user->isVisible(), outcome == "user window");
}

void TestAdminLogin::changeAdminFromTheUserWindow()
{
    AdminWindowsSetup w;
    w.registerAdmin("admin", "Geheim");
    w.users.ClearUserSlots();
    w.users.SaveUser("Anna", scrambled("pw"), "anna@example.org", 1);
    w.logIn("admin", "Geheim");
    auto* user = w.open<UserAdminWindow>();
    QVERIFY(user->isVisible());
    QCOMPARE(user->windowTitle(), QString("User: 1"));

    // The menu entry hides the user window and opens the registration, while the main window stays
    // shown.
    user->findChild<QAction*>("mnuChgAdmin")->trigger();
    auto* regi = w.open<AdminRegistrationWindow>();
    QVERIFY(regi->isVisible());
    QVERIFY(!user->isVisible());
    QVERIFY(w.main.isVisible()); // and whatever it reports
    QTest::keyClicks(w.box(regi, "nameEdit"), "Chef");
    QTest::keyClicks(w.box(regi, "passwordEdit"), "Neu");
    QTest::keyClicks(w.box(regi, "repeatEdit"), "Neu");
    w.confirm(regi);
    // The name is stored in lower case and the password in scrambled form.
    QCOMPARE(w.store.GetSetting("Admin", "Name"), QString("chef"));
    QCOMPARE(w.store.GetSetting("Admin", "Password"), scrambled("Neu"));
    QVERIFY(w.main.isVisible());
    // The hidden user window is the same object as before, not a new one.
    QCOMPARE(w.open<UserAdminWindow>(), user);
    QVERIFY(!user->isVisible());

    // The new administrator reaches the same, still loaded user window.
    w.logIn("CHEF", "Neu");
    QVERIFY(user->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

void TestAdminLogin::windowsAreReleasedWhenTheyClose()
{
    AdminWindowsSetup w;
    w.registerAdmin("admin", "");
    w.logIn("admin", "");
    auto* user = w.open<UserAdminWindow>();
    QVERIFY(user);
    // Its OK button closes the window and open<> finds none afterwards, so the window was released
    // rather than hidden.
    QTest::mouseClick(user->findChild<QPushButton*>("cmdOKUser"), Qt::LeftButton);
    QVERIFY(!w.open<UserAdminWindow>());

    // A new opening reads the directory afresh.
    w.users.SaveUser("Bert", scrambled("pw"), "bert@example.org", 1);
    // The slot written while no user window existed shows up as the single list entry.
    w.logIn("admin", "");
    user = w.open<UserAdminWindow>();
    QCOMPARE(user->findChild<QListWidget*>("lstUser")->count(), 1);
    user->close();
    QVERIFY(!w.open<UserAdminWindow>());

    w.windows.showLogin();
    // Closing the login without logging in releases it and leaves no user window behind.
    w.open<AdminLoginWindow>()->close();
    QVERIFY(!w.open<AdminLoginWindow>());
    QVERIFY(!w.open<UserAdminWindow>());
    QVERIFY(m_boxes.isEmpty());
}

void TestAdminLogin::userMenuOpensTheLogin()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    // Only an administrator name is stored, with no password, so the login below succeeds with the
    // name in other case and an empty password box.
    SettingsStore().SaveSetting("Admin", "Name", "admin");
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QVERIFY(!window.findChild<AdminLoginWindow*>());
    window.findChild<QAction*>("mnuUser")->trigger();
    window.findChild<QAction*>("mnuUser")->trigger(); // the open window comes to the front, no second one
    QCOMPARE(window.findChildren<AdminLoginWindow*>().size(), 1);
    auto* login = window.findChild<AdminLoginWindow*>();
    QVERIFY(login->isVisible());
    QTest::keyClicks(login->findChild<QLineEdit*>("nameEdit"), "Admin");
    QTest::mouseClick(login->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QVERIFY(window.findChild<UserAdminWindow*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

// A login could never succeed: the menu leads to the registration, and after it to the login.
void TestAdminLogin::withoutAdministratorTheUserMenuRegisters()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QTest::mouseClick(window.findChild<AdminRegistrationWindow*>()->findChild<QPushButton*>("cancelButton"),
                      Qt::LeftButton);
    // The registration window is removed by deferred deletion, so posted deferred deletes must run
    // before findChild can report it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.findChild<AdminRegistrationWindow*>());

    window.findChild<QAction*>("mnuUser")->trigger();
    // With no administrator stored, the user menu opens the registration, not the login.
    QVERIFY(!window.findChild<AdminLoginWindow*>());
    auto* regi = window.findChild<AdminRegistrationWindow*>();
    QVERIFY(regi && regi->isVisible());
    QTest::keyClicks(regi->findChild<QLineEdit*>("nameEdit"), "Admin");
    // Return in the repeat box confirms the name with both passwords empty, which registration
    // accepts.
    QTest::keyClick(regi->findChild<QLineEdit*>("repeatEdit"), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.findChild<AdminRegistrationWindow*>());

    // Once an administrator exists, the same menu opens the login.
    window.findChild<QAction*>("mnuUser")->trigger();
    QVERIFY(!window.findChild<AdminRegistrationWindow*>());
    QVERIFY(window.findChild<AdminLoginWindow*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

ROOM_WINDOW_TEST_MAIN(TestAdminLogin)
#include "tst_adminloginwindow.moc"
