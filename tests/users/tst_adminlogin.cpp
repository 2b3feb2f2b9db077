/*
 * Checks the administrator login window and the windows reached from it, each test on a fresh
 * AdminWindowsSetup whose helpers open windows, type into named boxes and click cmdExit. A test
 * first stores or registers an administrator, then logs in and compares which windows exist and
 * are visible with what m_boxes holds. The data table fixes the rules: the name matches without
 * regard to case, the password with regard to it, and two empty boxes close the login without a
 * message. Window pointers are fetched again through w.open after each step, because a closed
 * window may already be released.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "MessageBoxRecorder.h"
#include "TestMain.h"
#include "UserFixtures.h"
#include "shell/frmMain.h"
#include "users/frmAdminRegi.h"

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

private:
    // Holds the message boxes the assertions inspect; the counts asserted below only make sense if
    // it starts each test row empty.
    MessageBoxRecorder m_boxes;
};

// Qt calls init before every test function and every data row, so a check such as m_boxes.size()
// == 1 speaks about one row only.
void TestAdminLogin::init()
{
    m_boxes.clear();
}

// The login masks only the password box Text12, and its cmdExit is the default button.
void TestAdminLogin::loginControls()
{
    AdminWindowsSetup w;
    w.windows.showLogin();
    auto* login = w.open<frmAdmin>();
    QCOMPARE(login->windowTitle(), QString("Admin"));
    QCOMPARE(w.box(login, "Text12")->echoMode(), QLineEdit::Password);
    QVERIFY(login->findChild<QPushButton*>("cmdExit")->isDefault());
}

void TestAdminLogin::login_data()
{
    QTest::addColumn<QString>("registeredName"); // as typed at registration
    QTest::addColumn<QString>("registeredPassword");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome"); // "user window", "refused" or "closed"
    // Registered in mixed case and typed fully in upper case, yet accepted: the name comparison
    // ignores case.
    QTest::newRow("name in upper case") << "AdMin"
                                        << "Geheim"
                                        << "ADMIN"
                                        << "Geheim"
                                        << "user window";
    // Only the case of the password differs, and that is enough for a refusal.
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
    QTest::newRow("39 characters") << "admin"
                                   << "Geheim"
                                   << "admin" << QString(39, u'G') << "refused";
    // Two empty boxes count as leaving: the login closes, no message appears and no user window
    // opens.
    QTest::newRow("both boxes empty") << "admin"
                                      << "Geheim"
                                      << ""
                                      << ""
                                      << "closed";
    // An empty registeredName makes the test skip registration, so no administrator exists and
    // every attempt is refused.
    QTest::newRow("no administrator") << ""
                                      << ""
                                      << "admin"
                                      << ""
                                      << "refused";
    QTest::newRow("no administrator, empty name") << ""
                                                  << ""
                                                  << ""
                                                  << "x"
                                                  << "refused";
}

// Each row optionally registers through the registration window, logs in, and sorts the result
// into one of the three outcomes.
void TestAdminLogin::login()
{
    QFETCH(QString, registeredName);
    QFETCH(QString, registeredPassword);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    AdminWindowsSetup w;
    // The same password goes into both password boxes, so registration succeeds and its window
    // must be gone before the login starts.
    if (!registeredName.isEmpty()) {
        w.windows.showRegistration();
        auto* regi = w.open<frmAdminRegi>();
        QTest::keyClicks(w.box(regi, "Text1"), registeredName);
        QTest::keyClicks(w.box(regi, "Text2"), registeredPassword);
        QTest::keyClicks(w.box(regi, "Text3"), registeredPassword);
        w.confirm(regi);
        QVERIFY(!w.open<frmAdminRegi>());
    }
    w.logIn(name, password);

    auto* user = w.open<frmUser>();
    auto* login = w.open<frmAdmin>();
    // A refusal shows one warning, keeps the login visible, empties both boxes and puts focus back
    // on the name box Text11 for the next try.
    if (outcome == "refused") {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("Either Password or User is unknown."));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        QVERIFY(login && login->isVisible());
        QVERIFY(w.box(login, "Text11")->text().isEmpty());
        QVERIFY(w.box(login, "Text12")->text().isEmpty());
        QCOMPARE(login->focusWidget(), w.box(login, "Text11"));
    } else {
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!login);
    }
    QCOMPARE(user && user->isVisible(), outcome == "user window");
}

// Triggering mnuChgAdmin on the user window opens the registration and hides both the user and the
// main window; confirming stores the new name in lower case and the password scrambled.
void TestAdminLogin::changeAdminFromTheUserWindow()
{
    AdminWindowsSetup w;
    w.registerAdmin("admin", "Geheim");
    w.users.ClearUserSlots();
    w.users.SaveUser("Anna", scrambled("pw"), "anna@example.org", 1);
    w.logIn("admin", "Geheim");
    auto* user = w.open<frmUser>();
    QVERIFY(user->isVisible());
    // The caption counts the stored users: slot 1 alone gives "User: 1".
    QCOMPARE(user->windowTitle(), QString("User: 1"));

    user->findChild<QAction*>("mnuChgAdmin")->trigger();
    auto* regi = w.open<frmAdminRegi>();
    QVERIFY(regi->isVisible());
    QVERIFY(!user->isVisible());
    QVERIFY(!w.main.isVisible());
    QTest::keyClicks(w.box(regi, "Text1"), "Chef");
    QTest::keyClicks(w.box(regi, "Text2"), "Neu");
    QTest::keyClicks(w.box(regi, "Text3"), "Neu");
    w.confirm(regi);
    QCOMPARE(w.store.GetSetting("Admin", "Name"), QString("chef"));
    QCOMPARE(w.store.GetSetting("Admin", "Password"), scrambled("Neu"));
    QVERIFY(w.main.isVisible());
    // The user window survives the change of administrator: the same object is found again, only
    // hidden, and the next login shows it.
    QCOMPARE(w.open<frmUser>(), user);
    QVERIFY(!user->isVisible());

    // The new administrator reaches the same, still loaded user window.
    w.logIn("CHEF", "Neu");
    QVERIFY(user->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

// Both cmdOKUser and closing the window release the user window, so the next login builds a new
// one.
void TestAdminLogin::windowsAreReleasedWhenTheyClose()
{
    AdminWindowsSetup w;
    w.registerAdmin("admin", "");
    w.logIn("admin", "");
    auto* user = w.open<frmUser>();
    QVERIFY(user);
    QTest::mouseClick(user->findChild<QPushButton*>("cmdOKUser"), Qt::LeftButton);
    QVERIFY(!w.open<frmUser>());

    // A new opening reads the directory afresh.
    w.users.SaveUser("Bert", scrambled("pw"), "bert@example.org", 1);
    // Bert was saved after the first user window was released, so one entry in lstUser shows that
    // the new window read the directory again.
    w.logIn("admin", "");
    user = w.open<frmUser>();
    QCOMPARE(user->findChild<QListWidget*>("lstUser")->count(), 1);
    user->close();
    QVERIFY(!w.open<frmUser>());

    // Closing the login without typing releases it and opens no user window.
    w.windows.showLogin();
    w.open<frmAdmin>()->close();
    QVERIFY(!w.open<frmAdmin>());
    QVERIFY(!w.open<frmUser>());
    QVERIFY(m_boxes.isEmpty());
}

// Runs on a real frmMain in a fresh folder, with only an administrator name stored and no
// password.
void TestAdminLogin::userMenuOpensTheLogin()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    // Written through a separate SettingsStore before frmMain is built, so StartUp already finds
    // an administrator.
    SettingsStore().SaveSetting("Admin", "Name", "admin");
    frmMain window(folder.path(), clock, probe);
    window.StartUp();
    window.show();
    QVERIFY(!window.findChild<frmAdmin*>());
    window.findChild<QAction*>("mnuUser")->trigger();
    window.findChild<QAction*>("mnuUser")->trigger(); // the open window comes to the front, no second one
    QCOMPARE(window.findChildren<frmAdmin*>().size(), 1);
    auto* login = window.findChild<frmAdmin*>();
    QVERIFY(login->isVisible());
    QTest::keyClicks(login->findChild<QLineEdit*>("Text11"), "Admin");
    // The name differs in case from the stored one and the password box stays empty, yet the user
    // window opens.
    QTest::mouseClick(login->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QVERIFY(window.findChild<frmUser*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

ROOM_TEST_MAIN(TestAdminLogin)
#include "tst_adminlogin.moc"
