#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "server/ServerCore.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/MainWindow.h"

class TestAdminRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registrationControls();
    void registration_data();
    void registration();
    void registrationHidesMainAndUserWindows_data();
    void registrationHidesMainAndUserWindows();
    void firstStartOpensRegistrationBesideMainWindow();

private:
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
    QCOMPARE(w.box(regi, "nameEdit")->echoMode(), QLineEdit::Normal);
    QCOMPARE(w.box(regi, "passwordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.box(regi, "repeatEdit")->echoMode(), QLineEdit::Password);
    auto* cmdExit = regi->findChild<QPushButton*>("okButton");
    QVERIFY(cmdExit->isDefault());
    QVERIFY(cmdExit->text().isEmpty());
    QVERIFY(!cmdExit->icon().isNull());
}

void TestAdminRegistration::registration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message"); // empty: the window closes
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    const QString old = scrambled("alt");
    QTest::newRow("mixed case") << "AdMin Ölf"
                                << "Geheim"
                                << "Geheim"
                                << "" << QStringLiteral("admin ölf") << scrambled("Geheim");
    QTest::newRow("empty password") << "admin"
                                    << ""
                                    << ""
                                    << ""
                                    << "admin"
                                    << "";
    QTest::newRow("38 characters") << "admin" << QString(38, u'p') << QString(38, u'p') << ""
                                   << "admin" << scrambled(QString(38, u'p'));
    QTest::newRow("all empty keeps the account") << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "old" << old;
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
    QTest::newRow("empty name") << ""
                                << "Geheim"
                                << "Geheim"
                                << "Repeat entries!"
                                << "old" << old;
    QTest::newRow("39 characters") << "admin" << QString(39, u'p') << QString(39, u'p')
                                   << "The password must not be longer than 38 characters."
                                   << "old" << old;
}

void TestAdminRegistration::registration()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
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
        QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
        QCOMPARE(w.open<AdminRegistrationWindow>(), regi);
        QVERIFY(regi->isVisible());
        QCOMPARE(w.box(regi, "nameEdit")->text(), name);
        QVERIFY(w.box(regi, "passwordEdit")->text().isEmpty());
        QVERIFY(w.box(regi, "repeatEdit")->text().isEmpty());
        QVERIFY(!w.main.isVisible());
    }
}

void TestAdminRegistration::registrationHidesMainAndUserWindows_data()
{
    QTest::addColumn<bool>("throughFrame");
    QTest::newRow("confirmed") << false;
    QTest::newRow("frame closed") << true;
}

void TestAdminRegistration::registrationHidesMainAndUserWindows()
{
    QFETCH(bool, throughFrame);
    AdminWindowsSetup w;
    QVERIFY(w.users.GetUserField(UserName, 1).isEmpty());
    w.windows.showRegistration();
    QVERIFY(!w.main.isVisible());
    // Loading the user window hidden initialised the directory.
    auto* user = w.open<UserAdminWindow>();
    QVERIFY(user);
    QVERIFY(!user->isVisible());
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        for (int field : {UserName, UserPassword, UserEMail})
            QCOMPARE(w.users.GetUserField(field, slot), QString("leer"));
    }
    auto* regi = w.open<AdminRegistrationWindow>();
    QVERIFY(regi->isVisible());
    if (throughFrame) {
        QTest::keyClicks(w.box(regi, "nameEdit"), "admin");
        regi->close();
    } else {
        QTest::keyClicks(w.box(regi, "nameEdit"), "admin");
        w.confirm(regi);
    }
    QVERIFY(!w.open<AdminRegistrationWindow>());
    QVERIFY(w.main.isVisible());
    QVERIFY(!user->isVisible());
    QCOMPARE(w.store.GetSetting("Admin", "Name"), throughFrame ? QString() : QString("admin"));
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
    UserDirectory& users = windowServer.core.users();
    QCOMPARE(users.GetUserField(UserEMail, MAX_USERS), QString("leer"));
    QVERIFY(!window.findChild<UserAdminWindow*>()->isVisible());

    // With an administrator stored, the next start asks for nobody.
    QTest::keyClicks(regi->findChild<QLineEdit*>("nameEdit"), "admin");
    QTest::mouseClick(regi->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.findChild<AdminRegistrationWindow*>());
    WindowedServer secondServer(folder.path(), clock, probe);
    MainWindow& second = secondServer.window;
    secondServer.StartUp();
    QVERIFY(!second.findChild<AdminRegistrationWindow*>());
}

ROOM_WINDOW_TEST_MAIN(TestAdminRegistration)
#include "tst_adminregistrationwindow.moc"
