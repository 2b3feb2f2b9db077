/*
 * Tests the port settings window against a server fixture, building the window from the fixture's
 * INI store and serial port. Each test drives a combo box, a check box or the exit button, then
 * reads back what reached the INI store, the serial port or the closedWithPort signal. A chosen
 * port takes effect while the window is still open, and only closing reports it through the
 * signal.
 */
#include "ServerFixture.h"
#include "WindowTestMain.h"
#include "windows/PortSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

class TestPortSettings : public QObject
{
    Q_OBJECT

private slots:
    void opensOnPortInUse();
    void choosingCom4TakesEffectAndIsReportedOnClose();
    void deviceOfChosenPortIsStored();
    void portOutsideTheListSelectsNothing();
    void startUpOptions();
};

void TestPortSettings::opensOnPortInUse()
{
    ServerFixture f;
    f.server.serial().setPortNumber(3);
    PortSettingsWindow window(f.server.ini(), f.server.serial());
    QCOMPARE(window.windowTitle(), QString("Port Settings"));
    auto* combo = window.findChild<QComboBox*>("cmbPortSettings");
    // The list holds four entries, so End reaches Com4 and a configured port of 9 lies outside the
    // list.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->currentText(), QString("Com3"));
    QCOMPARE(window.findChild<QComboBox*>("cmbDevice")->currentText(), QString("/dev/ttyS2"));
}

void TestPortSettings::choosingCom4TakesEffectAndIsReportedOnClose()
{
    ServerFixture f;
    f.server.StartUp();
    // Built on the heap and watched through QPointer because the exit button makes the window
    // delete itself; the pointer turning null is how the test sees it closed.
    QPointer<PortSettingsWindow> window = new PortSettingsWindow(f.server.ini(), f.server.serial());
    QSignalSpy closed(window.data(), &PortSettingsWindow::closedWithPort);
    window->show();
    auto* combo = window->findChild<QComboBox*>("cmbPortSettings");
    combo->setFocus();
    // End jumps to the last of the four entries, and the choice takes effect at once: the serial
    // port and the COM key change while closedWithPort has not yet fired.
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(combo->currentText(), QString("Com4"));
    QCOMPARE(f.server.serial().portNumber(), 4);
    QCOMPARE(f.server.ini().ReadINI("COM", "Config"), QString("4"));
    QVERIFY(closed.isEmpty());
    QTest::mouseClick(window->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 4);
}

void TestPortSettings::deviceOfChosenPortIsStored()
{
    ServerFixture f;
    f.server.serial().setPortNumber(2);
    PortSettingsWindow window(f.server.ini(), f.server.serial());
    auto* device = window.findChild<QComboBox*>("cmbDevice");
    device->setFocus();
    // Selecting all first makes the typed path replace the shown device instead of being appended
    // to it.
    device->lineEdit()->selectAll();
    QTest::keyClicks(device, "/dev/serial/by-id/usb-FTDI_Unit-if00");
    QTest::keyClick(device, Qt::Key_Return);
    QCOMPARE(f.server.ini().ReadINI("Device2", "Config"), QString("/dev/serial/by-id/usb-FTDI_Unit-if00"));
    QCOMPARE(f.server.serial().devicePath(), QString("/dev/serial/by-id/usb-FTDI_Unit-if00"));
    // The device is stored only under the key of the chosen port, so Device1 stays unset.
    QCOMPARE(f.server.ini().ReadINI("Device1", "Config"), QString());
}

void TestPortSettings::portOutsideTheListSelectsNothing()
{
    ServerFixture f;
    f.folder.writeFile("Config.ini", "[Config]\r\nCOM=9\r\n");
    f.server.StartUp();
    PortSettingsWindow window(f.server.ini(), f.server.serial());
    // With COM=9 no entry matches, so nothing is selected, the device box is disabled and the
    // stored value is left as it was.
    QCOMPARE(window.findChild<QComboBox*>("cmbPortSettings")->currentIndex(), -1);
    QVERIFY(!window.findChild<QComboBox*>("cmbDevice")->isEnabled());
    QCOMPARE(f.server.ini().ReadINI("COM", "Config"), QString("9"));
}

void TestPortSettings::startUpOptions()
{
    ServerFixture f;
    f.folder.writeFile("Config.ini", "[Config]\r\nAutoConnect=True\r\n");
    PortSettingsWindow window(f.server.ini(), f.server.serial());
    window.show();
    // Waits until the window is exposed so the mouse clicks reach the check boxes.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* host = window.findChild<QCheckBox*>("chkAutoHost");
    auto* connectUnit = window.findChild<QCheckBox*>("chkAutoConnect");
    QVERIFY(!host->isChecked());
    QVERIFY(connectUnit->isChecked());
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(8, host->height() / 2));
    QTest::mouseClick(connectUnit, Qt::LeftButton, {}, QPoint(8, connectUnit->height() / 2));
    QCOMPARE(f.server.ini().ReadINI("AutoHost", "Config"), QString("True"));
    QCOMPARE(f.server.ini().ReadINI("AutoConnect", "Config"), QString("False"));
}

ROOM_WINDOW_TEST_MAIN(TestPortSettings)
#include "tst_portsettingswindow.moc"
