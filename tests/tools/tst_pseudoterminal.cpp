/*
 * Checks that PseudoTerminal can stand in for a serial unit: a QSerialPort opens its device path,
 * the responder's answers come back even while the test thread blocks in waits, bytes pass both
 * ways, and closing the master side shows up as an error on the port.
 */
#include "PseudoTerminal.h"
#include "TestMain.h"

#include <QSerialPort>

class TestPseudoTerminal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playsTheUnit();
};

void TestPseudoTerminal::playsTheUnit()
{
    PseudoTerminal unit;
    QVERIFY(unit.isOpen());
    // Only the byte 'a' gets an answer ("B"); every other byte gets none.
    unit.setResponder([](char byte) { return byte == 'a' ? QByteArray("B") : QByteArray(); });

    QSerialPort port(unit.devicePath());
    port.setBaudRate(QSerialPort::Baud9600);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    // This thread blocks while waiting, as the server does; the answer must come all the same.
    port.write("xa");
    // "x" has no answer, so the single "B" read back comes from the 'a'.
    QVERIFY(port.waitForBytesWritten(10000));
    QVERIFY(port.waitForReadyRead(10000));
    QCOMPARE(port.readAll(), QByteArray("B"));
    // The unit still records every byte it received, answered or not.
    QCOMPARE(unit.readAvailable(10000), QByteArray("xa"));

    unit.send("N");
    QVERIFY(port.waitForReadyRead(10000));
    QCOMPARE(port.readAll(), QByteArray("N"));
    port.write("=>");
    // Waits until both bytes have arrived, since one readAvailable() could otherwise find only the
    // first.
    QVERIFY(unit.waitForBytes(2, 10000));
    QCOMPARE(unit.readAvailable(), QByteArray("=>"));

    unit.closeMaster();
    QVERIFY(!unit.isOpen());
    // The port learns of the closed master only on its next access, so the check is retried for up
    // to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(port.error() != QSerialPort::NoError, 10000);
}

ROOM_TEST_MAIN(TestPseudoTerminal)
#include "tst_pseudoterminal.moc"
