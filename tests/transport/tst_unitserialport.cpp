#include "PseudoTerminal.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "WarningRecorder.h"
#include "config/IniFile.h"
#include "transport/UnitSerialPort.h"

#include <QRegularExpression>
#include <QSignalSpy>

class TestUnitSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void vanishedDeviceIsReported();
};

// The device that goes away under an open port is said once on standard error, under the unit's category, and
// signalled so that the link goes down.
void TestUnitSerialPort::vanishedDeviceIsReported()
{
    TestFolder folder;
    PseudoTerminal unit;
    folder.writeFile("Config.ini", "[Config]\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
    IniFile ini(folder.iniPath());
    UnitSerialPort port(ini);
    QString error;
    QVERIFY2(port.open(&error), qPrintable(error));
    QSignalSpy lost(&port, &UnitSerialPort::deviceLost);
    // As the unit link does: a lost device is closed at once.
    connect(&port, &UnitSerialPort::deviceLost, &port, &UnitSerialPort::close);
    WarningRecorder recorder;
    // Waits that time out are part of the work, not failures.
    QVERIFY(!port.waitForInput(30));
    QVERIFY(recorder.warnings().isEmpty());

    // Nothing is written: the event loop alone sees the line hang up.
    unit.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
    QVERIFY(!port.isOpen());
    QTest::qWait(100);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(recorder.warnings().size(), 1);
    QCOMPARE(recorder.warnings()[0].category, QString("roomserver.unit"));
    QVERIFY2(QRegularExpression("^serial port Com1 \"" + QRegularExpression::escape(unit.devicePath()) +
                                "\": the other end hung up, taken as lost$")
                 .match(recorder.warnings()[0].message)
                 .hasMatch(),
             qPrintable(recorder.warnings()[0].message));
}

ROOM_TEST_MAIN(TestUnitSerialPort)
#include "tst_unitserialport.moc"
