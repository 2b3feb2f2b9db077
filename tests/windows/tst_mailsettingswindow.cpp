/*
 * Qt Test cases for MailSettingsWindow and LoadMailSettings. Each case works on the [SendMail]
 * section of a Config.ini in a temporary folder, through IniFile, and keeps the mail password in a
 * SettingsStore. A case writes a starting file, opens the window on the ini and store, changes
 * controls, presses OK, Return or Cancel, and reads the keys back from disk. Message boxes go to a
 * MessageBoxRecorder, which init empties before every case. A refused OK keeps the window open; an
 * accepted one or Cancel closes and deletes it.
 */
#include "Captions.h"
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "TestFolder.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "mail/MailSettings.h"
#include "windows/MailSettingsWindow.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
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
    void submissionSettings_data();
    void submissionSettings();
    void passwordTooLongIsRefused();

private:
    // Collects each message box raised during a case; cases check its count, text, icon and title.
    MessageBoxRecorder m_boxes;
};

namespace {

// Members are built in declaration order: folder comes first because the IniFile is made from its
// path.
struct SettingsWindow
{
    TestFolder folder;
    IniFile ini{folder.iniPath()};
    SettingsStore store;
    // A QPointer, because the window deletes itself once closed; cases wait for it to read null.
    QPointer<MailSettingsWindow> window;

    void open()
    {
        window = new MailSettingsWindow(ini, store);
        window->show();
    }
    template <typename T> T* control(const char* name) const { return window->findChild<T*>(name); }
    // Reads a key from the [SendMail] section; an absent key reads as an empty string, as the
    // refused-password case relies on.
    QString read(const char* key) const { return ini.ReadINI(key, "SendMail"); }
};

} // namespace

void TestMailSettings::init()
{
    // Runs before each case, so one case's boxes never count in the next.
    m_boxes.clear();
}

void TestMailSettings::firstOpenWritesTheFourDefaults()
{
    SettingsWindow s;
    s.open();
    // With no file yet, opening writes the four keys in this order; StartUp=DontMail is why Send
    // IP shows unchecked.
    QCOMPARE(
        s.folder.readFile("Config.ini"),
        QByteArray("[SendMail]\r\nServer=localhost\r\nShowWindow=True\r\nHideWindow=False\r\nStartUp=DontMail\r\n"));
    QCOMPARE(s.window->windowTitle(), QString("Mail Settings"));
    QCOMPARE(shownCaption(s.control<QLabel>("offlineNote")->text()), QString("SMTP Server"));
    QCOMPARE(s.control<QLineEdit>("txtSMTP")->text(), QString("localhost"));
    QVERIFY(s.control<QCheckBox>("chkShow")->isChecked());
    QVERIFY(s.control<QCheckBox>("chkHide")->isEnabled());
    QVERIFY(!s.control<QCheckBox>("chkHide")->isChecked());
    QVERIFY(!s.control<QCheckBox>("chkSendIP")->isChecked());
    QCOMPARE(shownCaption(s.control<QCheckBox>("chkSendIP")->text()), QString("Send IP at start-up."));
    QCOMPARE(shownCaption(s.control<QCheckBox>("chkShow")->text()), QString("Show mail progress window"));
    QCOMPARE(shownCaption(s.control<QCheckBox>("chkHide")->text()),
             QString("Hide mail progress window after IP was sent."));
    QVERIFY(s.control<QPushButton>("cmdOK")->isDefault());
    // Buttons say what they do, in words as well as in pictures.
    QCOMPARE(shownCaption(s.control<QPushButton>("cmdOK")->text()), QString("OK"));
    QCOMPARE(shownCaption(s.control<QPushButton>("cmdCancel")->text()), QString("Cancel"));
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
    // An empty server counts as no settings at all: the defaults come back. ShowWindow reads True
    // despite the file's False, and StartUp on disk is rewritten to DontMail.
    QTest::newRow("server emptied by hand: defaults again")
        << QByteArray("[SendMail]\r\nServer=\r\nShowWindow=False\r\nStartUp=SendMail\r\n") << "localhost" << true
        << false << false << "DontMail";
    // With StartUp absent, Send IP reads as on, while an absent ShowWindow reads as off. Loading
    // writes no StartUp key, so it still reads empty afterwards.
    QTest::newRow("StartUp absent shows checked") << QByteArray("[SendMail]\r\nServer=mail.example.org\r\n")
                                                  << "mail.example.org" << false << false << true << "";
    // Only the exact spelling True is on: ShowWindow=true reads false, HideWindow=True reads true.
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
    // Checked on disk, to see whether loading itself wrote or rewrote the StartUp key.
    QCOMPARE(ini.ReadINI("StartUp", "SendMail"), startUpAfter);
}

void TestMailSettings::hideKeepsItsMarkWhileDisabled()
{
    SettingsWindow s;
    s.folder.writeFile("Config.ini", "[SendMail]\r\nServer=m\r\nShowWindow=True\r\nHideWindow=True\r\n");
    s.open();
    auto* chkHide = s.control<QCheckBox>("chkHide");
    // Unchecking Show greys Hide but keeps its mark, and OK still writes HideWindow=True.
    s.control<QCheckBox>("chkShow")->click();
    QVERIFY(!chkHide->isEnabled());
    QVERIFY(chkHide->isChecked());
    s.control<QCheckBox>("chkShow")->setFocus();
    // Return in a checkbox triggers the default button, OK, without a click.
    QTest::keyClick(s.window, Qt::Key_Return); // the default button
    QCOMPARE(s.read("ShowWindow"), QString("False"));
    QCOMPARE(s.read("HideWindow"), QString("True"));
    // StartUp was absent, so Send IP showed checked and OK wrote SendMail.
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
    // Starting from DontMail, this click turns Send IP on, so OK would write SendMail.
    s.control<QCheckBox>("chkSendIP")->click();
    s.control<QCheckBox>("chkHide")->click();
    QTest::mouseClick(s.control<QPushButton>("cmdOK"), Qt::LeftButton);

    // The empty server is refused with one warning, yet the other keys are still written; only
    // Server keeps its old value, and focus goes back to the server field.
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
    // Read after opening, since opening itself may write the defaults.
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
    // The second trigger finds the window already open and shows it again instead of building
    // another.
    mailMenu->trigger();
    const QList<MailSettingsWindow*> windows = main.findChildren<MailSettingsWindow*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows[0]->isVisible());
    // Opening from the menu also writes the default server into a file that had none.
    QCOMPARE(IniFile(folder.iniPath()).ReadINI("Server", "SendMail"), QString("localhost"));
}

void TestMailSettings::submissionSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shownSecurity");
    QTest::addColumn<QString>("pick"); // empty: the shown one stays
    QTest::addColumn<QString>("portPlaceholder");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("fileAfter"); // the submission keys after OK
    const QByteArray server = "[SendMail]\r\nServer=m\r\n";
    // Left on None, with nothing typed, OK writes no Security, Port or User key at all.
    QTest::newRow("untouched plain relay gains no key") << server << "None"
                                                        << ""
                                                        << "25"
                                                        << "" << QByteArray();
    // Picking STARTTLS suggests port 587; the port field is left empty, so Port is written empty.
    QTest::newRow("provider on 587") << server << "None"
                                     << "STARTTLS"
                                     << "587"
                                     << "secret-key"
                                     << QByteArray("Security=STARTTLS\r\nPort=\r\nUser=room@provider.example\r\n"
                                                   "CaFile=/etc/ssl/company.pem\r\n");
    // The stored lower-case tls is recognised, shown and rewritten as TLS; the placeholder shows
    // the usual port while the stored 2465 is kept.
    QTest::newRow("any letter case") << server + "Security=tls\r\nPort=2465\r\nUser=room@provider.example\r\n"
                                     << "TLS"
                                     << ""
                                     << "465"
                                     << ""
                                     << QByteArray("Security=TLS\r\nPort=2465\r\nUser=room@provider.example\r\n"
                                                   "CaFile=/etc/ssl/company.pem\r\n");
    // An unknown Security value is offered as it stands and written back unchanged.
    QTest::newRow("unknown value stays") << server + "Security=SSL\r\n"
                                         << "SSL"
                                         << ""
                                         << "25"
                                         << ""
                                         << QByteArray("Security=SSL\r\nPort=\r\nUser=room@provider.example\r\n"
                                                       "CaFile=/etc/ssl/company.pem\r\n");
}

void TestMailSettings::submissionSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shownSecurity);
    QFETCH(QString, pick);
    QFETCH(QString, portPlaceholder);
    QFETCH(QString, password);
    QFETCH(QByteArray, fileAfter);
    SettingsWindow s;
    s.folder.writeFile("Config.ini", file);
    // A stored password makes the field's placeholder read unchanged, and an empty field keeps it.
    QVERIFY(SaveMailPassword(s.store, s.ini, "stored-before"));
    s.open();
    auto* security = s.control<QComboBox>("cmbSecurity");
    QCOMPARE(security->currentText(), shownSecurity);
    if (!pick.isEmpty())
        security->setCurrentText(pick);
    QCOMPARE(s.control<QLineEdit>("txtPort")->placeholderText(), portPlaceholder);
    auto* txtPassword = s.control<QLineEdit>("txtPassword");
    QCOMPARE(txtPassword->echoMode(), QLineEdit::Password);
    QVERIFY(txtPassword->text().isEmpty()); // never shown, not even masked
    QCOMPARE(txtPassword->placeholderText(), QString("unchanged"));
    // User and CA file are filled only in rows that expect submission keys, so the untouched row
    // writes none.
    if (!fileAfter.isEmpty()) {
        s.control<QLineEdit>("txtUser")->setText("room@provider.example");
        s.control<QLineEdit>("txtCaFile")->setText("/etc/ssl/company.pem");
    }
    // An empty password types nothing, leaving the stored one in place.
    QTest::keyClicks(txtPassword, password);
    QTest::mouseClick(s.control<QPushButton>("cmdOK"), Qt::LeftButton);
    QTRY_VERIFY(!s.window);

    const QByteArray written = s.folder.readFile("Config.ini");
    // For the untouched row, none of the three key names may appear anywhere in the file.
    if (fileAfter.isEmpty())
        QCOMPARE(written.contains("Security") || written.contains("Port") || written.contains("User"), false);
    else
        QVERIFY2(written.contains(fileAfter), written.constData());
    // Neither the key name nor either password may reach the file; the password lives only in the
    // store.
    QVERIFY(!written.contains("Password") && !written.contains("stored-before") && !written.contains("secret-key"));
    // Typed text replaces the stored password; an empty field keeps the earlier one.
    QCOMPARE(ReadMailPassword(s.store, s.ini), password.isEmpty() ? QString("stored-before") : password);
    QVERIFY(m_boxes.isEmpty());
}

void TestMailSettings::passwordTooLongIsRefused()
{
    SettingsWindow s;
    s.folder.writeFile("Config.ini", "[SendMail]\r\nServer=m\r\n");
    s.open();
    s.control<QComboBox>("cmbSecurity")->setCurrentText("STARTTLS");
    auto* txtPassword = s.control<QLineEdit>("txtPassword");
    // With no stored password the placeholder reads not set rather than unchanged.
    QCOMPARE(txtPassword->placeholderText(), QString("not set"));
    // 257 characters, one over the 256 the message names.
    txtPassword->setText(QString(257, u'k'));
    QTest::mouseClick(s.control<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("The password must not be longer than 256 characters."));
    QVERIFY(s.window->isVisible());
    // Unlike the empty server, a refused password writes nothing: not even the picked security
    // reaches the file.
    QCOMPARE(s.read("Security"), QString());
    QCOMPARE(ReadMailPassword(s.store, s.ini), QString());
    s.window->close();
    QTRY_VERIFY(!s.window);
}

ROOM_WINDOW_TEST_MAIN(TestMailSettings)
#include "tst_mailsettingswindow.moc"
