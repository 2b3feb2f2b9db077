/*
 * Tests the administrator registration and login windows that AdminWindows opens over a fresh
 * settings store, INI file and user directory, and their start from a real frmMain. Windows
 * assembles those parts beside a plain QWidget in the role of the main window, and open<T>() looks
 * the administrator windows up among its children. init installs a MessageBox test handler that
 * appends each box to m_boxes instead of displaying it, and cleanup removes it, so assertions read
 * texts, icons and titles directly. Data tables fix the rules for name case, password length,
 * repeated entries and what stays stored after a refusal.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "shell/MessageBox.h"
#include "shell/RoomServer.h"
#include "shell/frmMain.h"
#include "users/AdminWindows.h"
#include "users/KeyModul.h"
#include "users/UserDirectory.h"
#include "users/frmAdmin.h"
#include "users/frmAdminRegi.h"
#include "users/frmUser.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Gives the stored form of a password under the default key sentence for comparison with the
// store; the result is dereferenced directly, so the helper expects a value for every password
// used here.
QString scrambled(const QString& password)
{
    return *ScramblePassword(password, DefaultKeySentence());
}

// The administrator windows over a fresh store, beside a stand-in for the main window.
struct Windows
{
    // Members are built in declaration order, each from earlier ones: the INI file lives in the
    // folder, the directory reads store and INI, and AdminWindows needs all of them plus main.
    TestFolder folder;
    SettingsStore store;
    IniFile ini{folder.iniPath()};
    UserDirectory users{store, ini};
    // Parent of the administrator windows; it is shown at once so tests can see registration hide
    // it and see it reappear.
    QWidget main;
    AdminWindows windows{main, store, ini, users};

    Windows() { main.show(); }

    // The open window of the kind; none once it is closed and released.
    template <typename Window> Window* open()
    {
        // Windows that release themselves on close are deleted only when DeferredDelete events
        // run; flushing them first makes a closed window vanish, so a null result means released.
        // Otherwise the first child of the type is returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main.findChild<Window*>();
    }
    QLineEdit* box(QWidget* window, const char* name) const { return window->findChild<QLineEdit*>(name); }
    void confirm(QWidget* window) const
    {
        QTest::mouseClick(window->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    }
    // Writes the administrator straight into the store, skipping the window; the name is kept as
    // given, while registration stores it in lower case.
    void registerAdmin(const QString& name, const QString& password)
    {
        store.SaveSetting("Admin", "Name", name);
        store.SaveSetting("Admin", "Password", scrambled(password));
    }
    // Opens the login, fills both boxes and clicks cmdExit; with both strings empty this closes
    // the login instead of logging in.
    void logIn(const QString& name, const QString& password)
    {
        windows.showLogin();
        auto* login = open<frmAdmin>();
        QTest::keyClicks(box(login, "Text11"), name);
        QTest::keyClicks(box(login, "Text12"), password);
        confirm(login);
    }
};

} // namespace

class TestAdminWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { MessageBox::setTestHandler({}); }
    void registrationControls();
    void registration_data();
    void registration();
    void registrationHidesMainAndUserWindows_data();
    void registrationHidesMainAndUserWindows();
    void login_data();
    void login();
    void changeAdminFromTheUserWindow();
    void windowsAreReleasedWhenTheyClose();
    void firstStartOpensRegistrationBesideMainWindow();
    void userMenuOpensTheLogin();

private:
    // Every box the handler caught since init, in the order shown.
    QList<MessageBox::Shown> m_boxes;
};

void TestAdminWindows::init()
{
    m_boxes.clear();
    // Installed before each row so no box blocks the test; the lambda captures this, which is why
    // cleanup clears the handler.
    MessageBox::setTestHandler([this](const MessageBox::Shown& box) { m_boxes.append(box); });
}

// The registration's cmdExit shows an icon and no text; both windows make cmdExit the default
// button and mask their password boxes.
void TestAdminWindows::registrationControls()
{
    Windows w;
    w.windows.showRegistration();
    auto* regi = w.open<frmAdminRegi>();
    QCOMPARE(regi->windowTitle(), QString("Admin Registration"));
    QCOMPARE(w.box(regi, "Text1")->echoMode(), QLineEdit::Normal);
    QCOMPARE(w.box(regi, "Text2")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.box(regi, "Text3")->echoMode(), QLineEdit::Password);
    auto* cmdExit = regi->findChild<QPushButton*>("cmdExit");
    QVERIFY(cmdExit->isDefault());
    QVERIFY(cmdExit->text().isEmpty());
    QVERIFY(!cmdExit->icon().isNull());
    w.windows.showLogin();
    auto* login = w.open<frmAdmin>();
    QCOMPARE(login->windowTitle(), QString("Admin"));
    QCOMPARE(w.box(login, "Text12")->echoMode(), QLineEdit::Password);
    QVERIFY(login->findChild<QPushButton*>("cmdExit")->isDefault());
}

void TestAdminWindows::registration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message"); // empty: the window closes
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    // The account from registerAdmin("old", "alt"), which every refused or empty row expects
    // unchanged.
    const QString old = scrambled("alt");
    // The name is stored in lower case, umlaut included; the password is stored scrambled.
    QTest::newRow("mixed case") << "AdMin Ölf"
                                << "Geheim"
                                << "Geheim"
                                << "" << QStringLiteral("admin ölf") << scrambled("Geheim");
    // With an empty password the password setting reads back as an empty text.
    QTest::newRow("empty password") << "admin"
                                    << ""
                                    << ""
                                    << ""
                                    << "admin"
                                    << "";
    // 38 characters is the longest password accepted; 39 gives the length message below.
    QTest::newRow("38 characters") << "admin" << QString(38, u'p') << QString(38, u'p') << ""
                                   << "admin" << scrambled(QString(38, u'p'));
    // Confirming with all three boxes empty closes the window and leaves old/alt in place.
    QTest::newRow("all empty keeps the account") << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "old" << old;
    // The passwords differ only in case, which already counts as a mismatch.
    QTest::newRow("different passwords") << "admin"
                                         << "Geheim"
                                         << "geheim"
                                         << "Repeat entries!"
                                         << "old" << old;
    QTest::newRow("only one password") << "admin"
                                       << "Geheim"
                                       << ""
                                       << "Repeat entries!"
                                       << "old" << old;
    // An empty name gives the same message as a mismatch, even with matching passwords.
    QTest::newRow("empty name") << ""
                                << "Geheim"
                                << "Geheim"
                                << "Repeat entries!"
                                << "old" << old;
    QTest::newRow("39 characters") << "admin" << QString(39, u'p') << QString(39, u'p')
                                   << "The password must not be longer than 38 characters."
                                   << "old" << old;
}

// Every row starts from the stored account old/alt, so unchanged settings show that nothing was
// saved.
void TestAdminWindows::registration()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    QFETCH(QString, storedPassword);
    Windows w;
    w.registerAdmin("old", "alt");
    w.windows.showRegistration();
    auto* regi = w.open<frmAdminRegi>();
    QTest::keyClicks(w.box(regi, "Text1"), name);
    QTest::keyClicks(w.box(regi, "Text2"), password);
    QTest::keyClicks(w.box(regi, "Text3"), repeat);
    QTest::keyClick(w.box(regi, "Text3"), Qt::Key_Return); // the default button confirms

    QCOMPARE(w.store.GetSetting("Admin", "Name"), storedName);
    QCOMPARE(w.store.GetSetting("Admin", "Password"), storedPassword);
    // On success the window is released and main shows again; on refusal one warning titled with
    // the application title appears, the window keeps the typed name, clears both password boxes
    // and main stays hidden.
    if (message.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!w.open<frmAdminRegi>());
        QVERIFY(w.main.isVisible());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, message);
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
        QCOMPARE(w.open<frmAdminRegi>(), regi);
        QVERIFY(regi->isVisible());
        QCOMPARE(w.box(regi, "Text1")->text(), name);
        QVERIFY(w.box(regi, "Text2")->text().isEmpty());
        QVERIFY(w.box(regi, "Text3")->text().isEmpty());
        QVERIFY(!w.main.isVisible());
    }
}

void TestAdminWindows::registrationHidesMainAndUserWindows_data()
{
    QTest::addColumn<bool>("throughFrame");
    QTest::newRow("confirmed") << false;
    QTest::newRow("frame closed") << true;
}

// Registration hides main and loads the user window hidden; whether it is confirmed or its frame
// closed, main comes back and the user window stays hidden.
void TestAdminWindows::registrationHidesMainAndUserWindows()
{
    QFETCH(bool, throughFrame);
    Windows w;
    // Nothing has set up the directory yet, so slot 1 reads back empty rather than "leer".
    QVERIFY(w.users.GetUserField(UserName, 1).isEmpty());
    w.windows.showRegistration();
    QVERIFY(!w.main.isVisible());
    // Loading the user window hidden initialised the directory.
    auto* user = w.open<frmUser>();
    QVERIFY(user);
    QVERIFY(!user->isVisible());
    // After the hidden load every field of every slot up to MAX_USERS holds "leer".
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        for (int field : {UserName, UserPassword, UserEMail})
            QCOMPARE(w.users.GetUserField(field, slot), QString("leer"));
    }
    auto* regi = w.open<frmAdminRegi>();
    QVERIFY(regi->isVisible());
    if (throughFrame) {
        QTest::keyClicks(w.box(regi, "Text1"), "admin");
        regi->close();
    } else {
        QTest::keyClicks(w.box(regi, "Text1"), "admin");
        w.confirm(regi);
    }
    QVERIFY(!w.open<frmAdminRegi>());
    QVERIFY(w.main.isVisible());
    QVERIFY(!user->isVisible());
    // Closing the frame saves nothing, so the name stays unset; confirming a name with empty
    // passwords stores it.
    QCOMPARE(w.store.GetSetting("Admin", "Name"), throughFrame ? QString() : QString("admin"));
}

void TestAdminWindows::login_data()
{
    QTest::addColumn<QString>("registeredName"); // as typed at registration
    QTest::addColumn<QString>("registeredPassword");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome"); // "user window", "refused" or "closed"
    // Registered as "AdMin", typed as "ADMIN", accepted: names compare without case.
    QTest::newRow("name in upper case") << "AdMin"
                                        << "Geheim"
                                        << "ADMIN"
                                        << "Geheim"
                                        << "user window";
    // Passwords compare with case, so this row is refused.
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
    // An empty password works when an empty one was registered.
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
    // Two empty boxes close the login without a message or a user window.
    QTest::newRow("both boxes empty") << "admin"
                                      << "Geheim"
                                      << ""
                                      << ""
                                      << "closed";
    // An empty registeredName skips registration, so no administrator exists and every attempt is
    // refused.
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

// Registers through the window when registeredName is set, then logs in and checks the outcome
// column.
void TestAdminWindows::login()
{
    QFETCH(QString, registeredName);
    QFETCH(QString, registeredPassword);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    Windows w;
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
    // On refusal there is one warning, and the login stays with both boxes cleared and focus in
    // Text11.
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
    // A user window exists and is visible only in the accepted rows.
    QCOMPARE(user && user->isVisible(), outcome == "user window");
}

// mnuChgAdmin on the user window opens registration and hides the user and main windows until it
// is confirmed.
void TestAdminWindows::changeAdminFromTheUserWindow()
{
    Windows w;
    w.registerAdmin("admin", "Geheim");
    w.users.ClearUserSlots();
    w.users.SaveUser("Anna", scrambled("pw"), "anna@example.org", 1);
    w.logIn("admin", "Geheim");
    auto* user = w.open<frmUser>();
    QVERIFY(user->isVisible());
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
    // The new name is stored lower-cased and the password scrambled.
    QCOMPARE(w.store.GetSetting("Admin", "Name"), QString("chef"));
    QCOMPARE(w.store.GetSetting("Admin", "Password"), scrambled("Neu"));
    QVERIFY(w.main.isVisible());
    // The change does not release the user window; it is the same object, hidden until the next
    // login.
    QCOMPARE(w.open<frmUser>(), user);
    QVERIFY(!user->isVisible());

    // The new administrator reaches the same, still loaded user window.
    w.logIn("CHEF", "Neu");
    QVERIFY(user->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

// cmdOKUser and close() each release the user window, and close() also releases the login.
void TestAdminWindows::windowsAreReleasedWhenTheyClose()
{
    Windows w;
    w.registerAdmin("admin", "");
    w.logIn("admin", "");
    auto* user = w.open<frmUser>();
    QVERIFY(user);
    QTest::mouseClick(user->findChild<QPushButton*>("cmdOKUser"), Qt::LeftButton);
    QVERIFY(!w.open<frmUser>());

    // A new opening reads the directory afresh.
    w.users.SaveUser("Bert", scrambled("pw"), "bert@example.org", 1);
    // Bert was saved after the first window was gone, so a count of one shows that the directory
    // was read again.
    w.logIn("admin", "");
    user = w.open<frmUser>();
    QCOMPARE(user->findChild<QListWidget*>("lstUser")->count(), 1);
    user->close();
    QVERIFY(!w.open<frmUser>());

    w.windows.showLogin();
    // Closing the login directly releases it without opening a user window.
    w.open<frmAdmin>()->close();
    QVERIFY(!w.open<frmAdmin>());
    QVERIFY(!w.open<frmUser>());
    QVERIFY(m_boxes.isEmpty());
}

// A first start in an empty folder opens the registration beside the main window, sets up the user
// directory and loads a hidden user window.
void TestAdminWindows::firstStartOpensRegistrationBesideMainWindow()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    frmMain window(folder.path(), clock, probe);
    window.StartUp();
    window.show();
    auto* regi = window.findChild<frmAdminRegi*>();
    QVERIFY(regi && regi->isVisible());
    QVERIFY(window.isVisible());
    UserDirectory& users = window.server().users();
    // The last slot reads "leer", so every slot up to MAX_USERS was initialised.
    QCOMPARE(users.GetUserField(UserEMail, MAX_USERS), QString("leer"));
    QVERIFY(!window.findChild<frmUser*>()->isVisible());

    // With an administrator stored, the next start asks for nobody.
    QTest::keyClicks(regi->findChild<QLineEdit*>("Text1"), "admin");
    QTest::mouseClick(regi->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    // Runs the deferred deletion of the confirmed registration before looking for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.findChild<frmAdminRegi*>());
    // A second frmMain over the same folder finds the stored name and opens no registration.
    frmMain second(folder.path(), clock, probe);
    second.StartUp();
    QVERIFY(!second.findChild<frmAdminRegi*>());
}

// Only a name is stored, no password, so logging in with an empty password succeeds; mnuUser keeps
// a single login however often it is triggered.
void TestAdminWindows::userMenuOpensTheLogin()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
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
    // The typed name differs from the stored one in case, and the password stays empty.
    QTest::keyClicks(login->findChild<QLineEdit*>("Text11"), "Admin");
    QTest::mouseClick(login->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QVERIFY(window.findChild<frmUser*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

ROOM_TEST_MAIN(TestAdminWindows)
#include "tst_adminwindows.moc"
