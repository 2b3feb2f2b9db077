/*
 * Covers unattended running: the AutoHost and AutoConnect keys, retrying a serial unit that is
 * missing or vanishes, and ending the real program by a signal. Most tests use ServerFixture with
 * quick timing and a PseudoTerminal whose responder answers the bytes the server sends. The device
 * is often reached through a symbolic link in the test folder, so it can appear and vanish while
 * the configured path stays the same. The signal test starts the built program as a separate
 * process and watches its protocol log.
 */
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Unit responder: answers the byte a with B, the byte = with the single byte 0x01, and anything
// else with nothing.
QByteArray answerGreetingAndPortState(char byte)
{
    return byte == 'a' ? QByteArray("B") : byte == '=' ? QByteArray("\x01") : QByteArray();
}

// Builds a Config.ini that selects port 1 with the given device path; any extra keys follow and
// land in the Config section.
QByteArray configWith(const QByteArray& device, const QByteArray& extra)
{
    return "[Config]\r\nCOM=1\r\nDevice1=" + device + "\r\n" + extra;
}

} // namespace

class TestUnattended : public QObject
{
    Q_OBJECT

private slots:
    void nothingStartsWithoutTheKeys();
    void autoHostAndAutoConnect();
    void missingDeviceIsTriedAgainAndLoggedOnce();
    void vanishedDeviceTakesLinkDownAndComesBack();
    void vanishedDeviceWithoutAutoConnectStaysDown();
    void sigtermRunsShutdown_data();
    void sigtermRunsShutdown();
};

void TestUnattended::nothingStartsWithoutTheKeys()
{
    ServerFixture f{ServerFixture::quickTiming()};
    // Lower-case true and yes are expected to enable neither key, whereas autoHostAndAutoConnect
    // shows that True does.
    f.folder.writeFile("Config.ini", configWith("/dev/null-device", "AutoHost=true\r\nAutoConnect=yes\r\n"));
    f.server.StartUp();
    QVERIFY(!f.server.listener().hosting());
    // Without AutoConnect, the unit display stays at waiting... and no retry runs.
    QCOMPARE(f.view.displays[1], QString("waiting..."));
    QVERIFY(!f.server.unitLink().retrying());
}

void TestUnattended::autoHostAndAutoConnect()
{
    ServerFixture f{ServerFixture::quickTiming()};
    PseudoTerminal unit;
    // Answers only the byte a, which is enough here for the link to report the unit connected.
    unit.setResponder([](char byte) { return byte == 'a' ? QByteArray("B") : QByteArray(); });
    f.folder.writeFile("Config.ini", configWith(unit.devicePath().toUtf8(), "AutoHost=True\r\nAutoConnect=True\r\n"));
    f.server.StartUp();
    QVERIFY(f.server.listener().hosting());
    QVERIFY(f.view.hostPicture);
    QTRY_VERIFY(f.server.unitLink().unitConnected());
    QVERIFY(f.view.unitLed);
    // The hosting that AutoHost started accepts a TCP client on the fixture's port.
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
}

void TestUnattended::missingDeviceIsTriedAgainAndLoggedOnce()
{
    ServerFixture f{ServerFixture::quickTiming()};
    // The link does not exist yet, so every connection attempt fails until it is created.
    const QString link = f.folder.file("unit-link");
    f.folder.writeFile("Config.ini", configWith(link.toUtf8(), "AutoConnect=True\r\n"));
    f.server.StartUp();
    // A failed attempt puts a text starting with Int: on display 1.
    QVERIFY(f.view.displays[1].startsWith("Int: "));
    QTest::qWait(500); // several tries of 100 ms
    // Repeated failures write the attempt line only once.
    QCOMPARE(f.log().count("Attempted to connect to unit: "), 1);
    PseudoTerminal unit;
    unit.setResponder([](char byte) { return byte == 'a' ? QByteArray("B") : QByteArray(); });
    // Creating the link at the configured path lets the next retry reach the terminal.
    QVERIFY(QFile::link(unit.devicePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(f.server.unitLink().unitConnected(), 5000);
    QVERIFY(f.log().contains("Unit           online"));
    // Once the unit is connected, retrying stops.
    QVERIFY(!f.server.unitLink().retrying());
}

void TestUnattended::vanishedDeviceTakesLinkDownAndComesBack()
{
    ServerFixture f{ServerFixture::quickTiming()};
    const QString link = f.folder.file("unit-link");
    f.folder.writeFile("Config.ini", configWith(link.toUtf8(), "AutoConnect=True\r\n"));
    auto unit = std::make_unique<PseudoTerminal>();
    unit->setResponder(answerGreetingAndPortState);
    QVERIFY(QFile::link(unit->devicePath(), link));
    f.server.StartUp();
    QTRY_VERIFY(f.server.unitLink().unitConnected());

    // Closing the master end makes the device vanish under the open port.
    unit->closeMaster();
    // The retries must not reach a terminal that another test gets under the same number.
    QFile::remove(link);
    // Within 5 s the link must notice, close the port, log offline and re-enable the manual
    // controls.
    QTRY_VERIFY_WITH_TIMEOUT(!f.server.unitLink().unitConnected(), 5000);
    QVERIFY(!f.server.serial().isOpen());
    QVERIFY(f.log().contains("Unit           offline"));
    QVERIFY(f.view.connectUnitButtonEnabled);
    QVERIFY(f.view.portMenuEnabled);
    QVERIFY(!f.view.unitLed);

    // No busy loop while the device is gone: the process stays nearly idle.
    const auto cpuBefore = std::clock();
    QTest::qWait(500);
    // std::clock counts processor time for the whole process, so staying under 0.25 s of it during
    // a 500 ms wait shows the retries pause between tries.
    QVERIFY(double(std::clock() - cpuBefore) / CLOCKS_PER_SEC < 0.25);

    // A new terminal behind the same link path is picked up by the retries.
    unit = std::make_unique<PseudoTerminal>();
    unit->setResponder(answerGreetingAndPortState);
    QVERIFY(QFile::link(unit->devicePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(f.server.unitLink().unitConnected(), 5000);
}

void TestUnattended::vanishedDeviceWithoutAutoConnectStaysDown()
{
    ServerFixture f{ServerFixture::quickTiming()};
    PseudoTerminal unit;
    unit.setResponder(answerGreetingAndPortState);
    f.folder.writeFile("Config.ini", configWith(unit.devicePath().toUtf8(), ""));
    f.server.StartUp();
    // Without AutoConnect, the link is started by hand.
    f.server.unitLink().toggleUnitLink();
    QTRY_VERIFY(f.server.unitLink().unitConnected());
    unit.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!f.server.unitLink().unitConnected(), 5000);
    // After the unit vanishes nothing retries, because AutoConnect is off.
    QVERIFY(!f.server.unitLink().retrying());
    QVERIFY(f.log().contains("Unit           offline"));
}

void TestUnattended::sigtermRunsShutdown_data()
{
    // SIGTERM and SIGINT are each sent to the program both with its window and with --headless,
    // four rows in all.
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("options");
    const QStringList windowed;
    const QStringList headless{"--headless"};
    QTest::newRow("SIGTERM, windowed") << int(SIGTERM) << windowed;
    QTest::newRow("SIGINT, windowed") << int(SIGINT) << windowed;
    QTest::newRow("SIGTERM, headless") << int(SIGTERM) << headless;
    QTest::newRow("SIGINT, headless") << int(SIGINT) << headless;
}

void TestUnattended::sigtermRunsShutdown()
{
    QFETCH(int, signal);
    QFETCH(QStringList, options);
    // The real program, with a program folder of its own.
    QTemporaryDir folder;
    QFile config(folder.filePath("Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Config]\r\nCOM=1\r\n");
    config.close();
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // offscreen lets the windowed run start without a display, and XDG_CONFIG_HOME moves per-user
    // settings into the temporary folder.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    server.setProcessEnvironment(environment);
    // --program-folder points the built program at the temporary folder holding Config.ini.
    server.start(ROOMSERVER_BINARY, options + QStringList{"--program-folder", folder.path()});
    QVERIFY(server.waitForStarted());
    // Reads the first protocol log. With none yet, value(0) gives an empty name, the open fails,
    // and the result is empty.
    const auto logText = [&] {
        const QStringList logs = QDir(folder.path()).entryList({"*Protocol.log"});
        QFile log(folder.filePath(logs.value(0)));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    // The online line in the log shows that start-up has finished before the signal is sent.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("online"), 10000);
    ::kill(static_cast<pid_t>(server.processId()), signal);
    // A normal exit with code 0, together with the Exit line, shows that the signal ran the
    // ordinary shutdown.
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    QVERIFY(logText().contains("Server         Exit\r\n"));
    // A quiet run: none of the offscreen platform's notes.
    const QByteArray said = server.readAllStandardError();
    // On failure, QVERIFY2 prints what the program wrote to standard error.
    QVERIFY2(!said.contains("does not support") && !said.contains("XDG_RUNTIME_DIR"), said.constData());
}

ROOM_TEST_MAIN(TestUnattended)
#include "tst_unattended.moc"
