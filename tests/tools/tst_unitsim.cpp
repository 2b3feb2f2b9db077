/*
 * Starts the unit-sim program as a separate process on a symlink in a temporary directory and
 * talks to it through QSerialPort at 9600 baud, 8N1. Its first stdout line announces the link and
 * the /dev/ device it points to. Two rounds then open the port, greet, set and read a state, and
 * close it. Terminating must end the simulator normally with code 0, remove the link, and leave a
 * log of the exchange on stdout.
 */
#include "TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

namespace {

constexpr int Patience = 10000; // generous: the simulator may run under the sanitizers on a busy machine

// Returns only what is readable at the first readyRead after the write; empty if either wait times
// out.
QByteArray exchange(QSerialPort& port, const QByteArray& request)
{
    port.write(request);
    if (!port.waitForBytesWritten(Patience) || !port.waitForReadyRead(Patience))
        return {};
    return port.readAll();
}

} // namespace

class TestUnitSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersOnTheLink();
};

void TestUnitSim::answersOnTheLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("unit"));

    QProcess sim;
    // stderr goes straight to the test's own stderr, so only stdout, the simulator's log, is read
    // here.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(ROOM_TOOLS_DIR "/unit-sim/unit-sim"), {link});
    QVERIFY(sim.waitForStarted(Patience));
    // Waits until a whole line is buffered or a wait times out; the announce line must come before
    // any port is opened.
    while (!sim.canReadLine() && sim.waitForReadyRead(Patience)) {
    }
    // The link itself must exist as a symlink and point to a device.
    QVERIFY(sim.readLine().startsWith("ready " + link.toLocal8Bit() + " -> /dev/"));
    QVERIFY(QFileInfo(link).isSymLink());

    // The second round checks that the line survives the other side closing it.
    for (int round = 0; round < 2; ++round) {
        QSerialPort port(link);
        port.setBaudRate(QSerialPort::Baud9600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(exchange(port, "a"), QByteArray("B"));
        const QByteArray state = exchange(port, "0=");
        QCOMPARE(state.size(), 1);
        // After "0=" the single state byte must have bit 0 set, which the log below reports as
        // switch 1 on.
        QCOMPARE(quint8(state.at(0)) & 1, 1);
    }

    sim.terminate();
    QVERIFY(sim.waitForFinished(Patience));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // A normal exit after terminate() must also have removed the link.
    QVERIFY(!QFileInfo(link).isSymLink());
    const QByteArray output = sim.readAll();
    // The log writes each byte as hex with its character, one line per direction.
    QVERIFY(output.contains("recv 0x61 'a'\nsend 0x42 'B'\n"));
    QVERIFY(output.contains("state switch 1 on\n"));
}

ROOM_TEST_MAIN(TestUnitSim)
#include "tst_unitsim.moc"
