#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "TestFolder.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "config/IniFile.h"
#include "mail/MailSettings.h"
#include "windows/MailSettingsWindow.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class TestMailSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstOpenWritesTheFourDefaults();
    void loadMailSettings_data();
    void loadMailSettings();
    void hideKeepsItsMarkWhileDisabled();
    void emptyServerIsRefusedAndTheOthersWritten();
    void cancelWritesNothing();
    void mailMenuOpensOneWindow();

private:
    MessageBoxRecorder m_boxes;
};

namespace {

struct SettingsWindow
{
    TestFolder folder;
    IniFile ini{folder.iniPath()};
    QPointer<MailSettingsWindow> window;

    void open()
    {
        window = new MailSettingsWindow(ini);
        window->show();
    }
    template <typename T> T* control(const char* name) const { return window->findChild<T*>(name); }
    QString read(const char* key) const { return ini.ReadINI(key, "SendMail"); }
};

} // namespace

void TestMailSettings::init()
{
    m_boxes.clear();
}

void TestMailSettings::firstOpenWritesTheFourDefaults()
{
    SettingsWindow s;
    s.open();
    QCOMPARE(
        s.folder.readFile("Config.ini"),
        QByteArray("[SendMail]\r\nServer=localhost\r\nShowWindow=True\r\nHideWindow=False\r\nStartUp=DontMail\r\n"));
    QCOMPARE(s.window->windowTitle(), QString("Mail Settings"));
    QCOMPARE(s.control<QLabel>("offlineNote")->text(), QString("SMTP Server"));
    QCOMPARE(s.control<QLineEdit>("txtSMTP")->text(), QString("localhost"));
    QVERIFY(s.control<QCheckBox>("chkShow")->isChecked());
    QVERIFY(s.control<QCheckBox>("chkHide")->isEnabled());
    QVERIFY(!s.control<QCheckBox>("chkHide")->isChecked());
    QVERIFY(!s.control<QCheckBox>("chkSendIP")->isChecked());
    QCOMPARE(s.control<QCheckBox>("chkSendIP")->text(), QString("Send IP at start-up."));
    QCOMPARE(s.control<QCheckBox>("chkShow")->text(), QString("Show mail progress window"));
    QCOMPARE(s.control<QCheckBox>("chkHide")->text(), QString("Hide mail progress window after IP was sent."));
    QVERIFY(s.control<QPushButton>("cmdOK")->isDefault());
    QVERIFY(s.control<QPushButton>("cmdOK")->text().isEmpty());
    s.window->close();
    QTRY_VERIFY(!s.window);
}

void TestMailSettings::loadMailSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("sendIP");
    QTest::addColumn<QString>("startUpAfter");
    QTest::newRow("server emptied by hand: defaults again")
        << QByteArray("[SendMail]\r\nServer=\r\nShowWindow=False\r\nStartUp=SendMail\r\n") << "localhost" << true
        << false << false << "DontMail";
    QTest::newRow("StartUp absent shows checked") << QByteArray("[SendMail]\r\nServer=mail.example.org\r\n")
                                                  << "mail.example.org" << false << false << true << "";
    QTest::newRow("only exactly True") << QByteArray("[SendMail]\r\nServer=m\r\nShowWindow=true\r\nHideWindow=True\r\n"
                                                     "StartUp=SendMail\r\n")
                                       << "m" << false << true << true << "SendMail";
}

void TestMailSettings::loadMailSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, server);
    QFETCH(bool, show);
    QFETCH(bool, hide);
    QFETCH(bool, sendIP);
    QFETCH(QString, startUpAfter);
    TestFolder folder;
    folder.writeFile("Config.ini", file);
    IniFile ini(folder.iniPath());
    const MailSettings settings = LoadMailSettings(ini);
    QCOMPARE(settings.server, server);
    QCOMPARE(settings.showWindow, show);
    QCOMPARE(settings.hideWindow, hide);
    QCOMPARE(settings.sendIPAtStartUp, sendIP);
    QCOMPARE(ini.ReadINI("StartUp", "SendMail"), startUpAfter);
}

void TestMailSettings::hideKeepsItsMarkWhileDisabled()
{
    SettingsWindow s;
    s.folder.writeFile("Config.ini", "[SendMail]\r\nServer=m\r\nShowWindow=True\r\nHideWindow=True\r\n");
    s.open();
    auto* chkHide = s.control<QCheckBox>("chkHide");
    s.control<QCheckBox>("chkShow")->click();
    QVERIFY(!chkHide->isEnabled());
    QVERIFY(chkHide->isChecked());
    s.control<QCheckBox>("chkShow")->setFocus();
    QTest::keyClick(s.window, Qt::Key_Return); // the default button
    QCOMPARE(s.read("ShowWindow"), QString("False"));
    QCOMPARE(s.read("HideWindow"), QString("True"));
    QCOMPARE(s.read("StartUp"), QString("SendMail")); // absent, so shown checked
    QTRY_VERIFY(!s.window);
    QVERIFY(m_boxes.isEmpty());
}

void TestMailSettings::emptyServerIsRefusedAndTheOthersWritten()
{
    SettingsWindow s;
    s.folder.writeFile("Config.ini",
                       "[SendMail]\r\nServer=mail.example.org\r\nShowWindow=True\r\nStartUp=DontMail\r\n");
    s.open();
    auto* txtSMTP = s.control<QLineEdit>("txtSMTP");
    txtSMTP->clear();
    s.control<QCheckBox>("chkSendIP")->click();
    s.control<QCheckBox>("chkHide")->click();
    QTest::mouseClick(s.control<QPushButton>("cmdOK"), Qt::LeftButton);

    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Please enter a SMTP-Server."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
    QCOMPARE(s.read("Server"), QString("mail.example.org"));
    QCOMPARE(s.read("StartUp"), QString("SendMail"));
    QCOMPARE(s.read("ShowWindow"), QString("True"));
    QCOMPARE(s.read("HideWindow"), QString("True"));
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.window->focusWidget(), txtSMTP);
    s.window->close();
    QTRY_VERIFY(!s.window);
}

void TestMailSettings::cancelWritesNothing()
{
    SettingsWindow s;
    s.open();
    const QByteArray before = s.folder.readFile("Config.ini");
    s.control<QLineEdit>("txtSMTP")->setText("other.example.org");
    s.control<QCheckBox>("chkSendIP")->click();
    s.control<QCheckBox>("chkShow")->click();
    QTest::mouseClick(s.control<QPushButton>("cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(!s.window);
    QCOMPARE(s.folder.readFile("Config.ini"), before);
}

void TestMailSettings::mailMenuOpensOneWindow()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    WindowedServer mainServer(folder.path(), clock, probe);
    MainWindow& main = mainServer.window;
    mainServer.StartUp();
    QAction* mailMenu = main.findChild<QAction*>("mnuMailSettings");
    mailMenu->trigger();
    mailMenu->trigger();
    const QList<MailSettingsWindow*> windows = main.findChildren<MailSettingsWindow*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows[0]->isVisible());
    QCOMPARE(IniFile(folder.iniPath()).ReadINI("Server", "SendMail"), QString("localhost"));
}

ROOM_WINDOW_TEST_MAIN(TestMailSettings)
#include "tst_mailsettingswindow.moc"
