/*
 * Tests the admin registration window: its controls, which entries are stored or refused with
 * which warning, and what stays in the boxes after a refusal. It also checks that leaving the
 * window in any way hides only the user window, and that a first start with no administrator opens
 * it beside the main window. AdminWindowsSetup supplies the windows, store and user directory, and
 * m_boxes records each message box with its text, icon and title. Stored values are read back from
 * the Admin group as Name and Password.
 */
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "server/ServerCore.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/MainWindow.h"

#include <QLabel>

class TestAdminRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registrationControls();
    void registration_data();
    void registration();
    void registrationHidesOnlyTheUserWindow_data();
    void registrationHidesOnlyTheUserWindow();
    void firstStartOpensRegistrationBesideMainWindow();

private:
    // Cleared in init, so each test function and data row counts only its own message boxes.
    MessageBoxRecorder m_boxes;
};

void TestAdminRegistration::init()
{
    m_boxes.clear();
}

void TestAdminRegistration::registrationControls()
{
    AdminWindowsSetup w;
    w.windows.showRegistration();
    auto* regi = w.open<AdminRegistrationWindow>();
    QCOMPARE(regi->windowTitle(), QString("Admin Registration"));
    QVERIFY(regi->findChild<QLabel*>("purposeLabel")->isVisible());
    QVERIFY(regi->findChild<QLabel*>("purposeLabel")->text().contains("user administration"));
    QCOMPARE(w.box(regi, "nameEdit")->echoMode(), QLineEdit::Normal);
    QCOMPARE(w.box(regi, "passwordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.box(regi, "repeatEdit")->echoMode(), QLineEdit::Password);
    auto* cmdExit = regi->findChild<QPushButton*>("okButton");
    // The OK button shows an icon but no text and is the default button; Cancel has an icon and a
    // tooltip.
    QVERIFY(cmdExit->isDefault());
    QVERIFY(cmdExit->text().isEmpty());
    QVERIFY(!cmdExit->icon().isNull());
    auto* cancel = regi->findChild<QPushButton*>("cancelButton");
    QCOMPARE(cancel->toolTip(), QString("Cancel"));
    QVERIFY(!cancel->icon().isNull());
}

void TestAdminRegistration::registration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");    // empty: the window closes
    QTest::addColumn<bool>("passwordsKept"); // after the message
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    // This is what registerAdmin("old", "alt") leaves stored, and it is the expected password for
    // every refused row.
    const QString old = scrambled("alt");
    const QString nameMissing = "Please fill in the 'Name' field.";
    // The name is stored in lower case, umlaut included, and the password in scrambled form.
    QTest::newRow("mixed case") << "AdMin Ölf"
                                << "Geheim"
                                << "Geheim"
                                << "" << false << QStringLiteral("admin ölf") << scrambled("Geheim");
    // An empty password is stored as an empty string, not scrambled.
    QTest::newRow("empty password") << "admin"
                                    << ""
                                    << ""
                                    << "" << false << "admin"
                                    << "";
    // 38 characters is the longest password accepted; the 39-character row below is refused.
    QTest::newRow("38 characters") << "admin" << QString(38, u'p') << QString(38, u'p') << "" << false << "admin"
                                   << scrambled(QString(38, u'p'));
    // An empty form does not close the window silently: Cancel does that.
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << nameMissing << true << "old" << old;
    // A missing name keeps both password boxes filled and puts the cursor in the name box, as
    // passwordsKept and the focus check require.
    QTest::newRow("empty name") << ""
                                << "Geheim"
                                << "Geheim" << nameMissing << true << "old" << old;
    // Mismatched or too long passwords empty both password boxes and put the cursor in the
    // password box.
    QTest::newRow("different passwords") << "admin"
                                         << "Geheim"
                                         << "geheim"
                                         << "Repeat entries!" << false << "old" << old;
    QTest::newRow("only one password") << "admin"
                                       << "Geheim"
                                       << ""
                                       << "Repeat entries!" << false << "old" << old;
    QTest::newRow("39 characters") << "admin" << QString(39, u'p') << QString(39, u'p')
                                   << "The password must not be longer than 38 characters." << false << "old" << old;
}

void TestAdminRegistration::registration()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, passwordsKept);
    QFETCH(QString, storedName);
    QFETCH(QString, storedPassword);
    AdminWindowsSetup w;
    w.registerAdmin("old", "alt");
    w.windows.showRegistration();
    auto* regi = w.open<AdminRegistrationWindow>();
    QTest::keyClicks(w.box(regi, "nameEdit"), name);
    QTest::keyClicks(w.box(regi, "passwordEdit"), password);
    QTest::keyClicks(w.box(regi, "repeatEdit"), repeat);
    QTest::keyClick(w.box(regi, "repeatEdit"), Qt::Key_Return); // the default button confirms

    // Both values are checked before the branch, because refused rows must leave the old
    // administrator stored.
    QCOMPARE(w.store.GetSetting("Admin", "Name"), storedName);
    QCOMPARE(w.store.GetSetting("Admin", "Password"), storedPassword);
    if (message.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!w.open<AdminRegistrationWindow>());
        QVERIFY(w.main.isVisible());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, message);
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        // The warning carries the application title.
        QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
        // A refusal keeps the same window open rather than opening a new one.
        QCOMPARE(w.open<AdminRegistrationWindow>(), regi);
        QVERIFY(regi->isVisible());
        QCOMPARE(w.box(regi, "nameEdit")->text(), name);
        QCOMPARE(w.box(regi, "passwordEdit")->text(), passwordsKept ? password : QString());
        QCOMPARE(w.box(regi, "repeatEdit")->text(), passwordsKept ? repeat : QString());
        QCOMPARE(regi->focusWidget(), w.box(regi, passwordsKept ? "nameEdit" : "passwordEdit"));
    }
    QVERIFY(w.main.isVisible());
}

void TestAdminRegistration::registrationHidesOnlyTheUserWindow_data()
{
    QTest::addColumn<QString>("leaving"); // how the window is left
    QTest::newRow("confirmed") << "OK";
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("frame closed") << "frame";
}

void TestAdminRegistration::registrationHidesOnlyTheUserWindow()
{
    QFETCH(QString, leaving);
    AdminWindowsSetup w;
    // Slot 1 reads empty before the registration shows, so the "leer" values below come from
    // opening it.
    QVERIFY(w.users.GetUserField(UserName, 1).isEmpty());
    w.windows.showRegistration();
    QVERIFY(w.main.isVisible());
    // Loading the user window hidden initialised the directory.
    auto* user = w.open<UserAdminWindow>();
    QVERIFY(user);
    QVERIFY(!user->isVisible());
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        for (int field : {UserName, UserPassword, UserEMail})
            QCOMPARE(w.users.GetUserField(field, slot), QString("leer"));
    }
    // Only the registration window is visible, and the user window stays hidden whatever way the
    // registration is left.
    auto* regi = w.open<AdminRegistrationWindow>();
    QVERIFY(regi->isVisible());
    QTest::keyClicks(w.box(regi, "nameEdit"), "admin");
    // Only OK stores the name, while Cancel, Escape and closing the frame store nothing; all four
    // release the window.
    if (leaving == "OK")
        w.confirm(regi);
    else if (leaving == "Cancel")
        QTest::mouseClick(regi->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    else if (leaving == "Escape")
        QTest::keyClick(w.box(regi, "nameEdit"), Qt::Key_Escape);
    else
        regi->close();
    QVERIFY(!w.open<AdminRegistrationWindow>());
    QVERIFY(w.main.isVisible());
    QVERIFY(!user->isVisible());
    QCOMPARE(w.store.GetSetting("Admin", "Name"), leaving == "OK" ? QString("admin") : QString());
    QVERIFY(m_boxes.isEmpty());
}

void TestAdminRegistration::firstStartOpensRegistrationBesideMainWindow()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    auto* regi = window.findChild<AdminRegistrationWindow*>();
    QVERIFY(regi && regi->isVisible());
    QVERIFY(window.isVisible());
    // The first start also initialised the directory, so even the e-mail of the last slot reads
    // "leer".
    UserDirectory& users = windowServer.core.users();
    QCOMPARE(users.GetUserField(UserEMail, MAX_USERS), QString("leer"));
    // The user window exists but is hidden.
    QVERIFY(!window.findChild<UserAdminWindow*>()->isVisible());

    // With an administrator stored, the next start asks for nobody.
    QTest::keyClicks(regi->findChild<QLineEdit*>("nameEdit"), "admin");
    QTest::mouseClick(regi->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // Flushes deferred deletes so the closed registration window is really gone before findChild
    // looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.findChild<AdminRegistrationWindow*>());
    // A second server on the same folder finds the stored administrator and opens no registration.
    WindowedServer secondServer(folder.path(), clock, probe);
    MainWindow& second = secondServer.window;
    secondServer.StartUp();
    QVERIFY(!second.findChild<AdminRegistrationWindow*>());
}

ROOM_WINDOW_TEST_MAIN(TestAdminRegistration)
#include "tst_adminregistrationwindow.moc"
