// The real program, started as a service starts it: roomserver --headless --program-folder DIR.

#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "WarningRecorder.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "platform/DateTexts.h"
#include "server/HeadlessView.h"
#include "unit/UnitBytes.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

namespace {

// The separate process's port cannot be read through a fixture, so the client connects to this
// fixed one.
constexpr quint16 ClientPort = 35400;

// Replies the pseudo terminal gives to each byte the program sends it. Bytes other than these two
// get an empty reply.
QByteArray unitAnswer(char byte)
{
    if (byte == char(UnitByte::Greeting))
        return "B";
    return byte == char(UnitByte::PortStateRequest) ? QByteArray("\x01") : QByteArray();
}

} // namespace

// Each test starts the built binary as a separate process with its own folder. init and cleanup
// run around every test.
class TestHeadless : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servesLoginAndCommandAndEndsOnSigterm();
    void refusesWrongOptions_data();
    void refusesWrongOptions();
    void operatorHearsWarningsOnStandardError();

private:
    QByteArray logText() const;
    QString mapsOfServer() const;

    std::unique_ptr<TestFolder> m_folder;
    QProcess m_server;
};

void TestHeadless::init()
{
    // A fresh folder for every test, so no config, users or log carry over.
    m_folder = std::make_unique<TestFolder>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The store the test's own SettingsStore writes (TestFolder's), and no display to fall back on.
    environment.insert("XDG_CONFIG_HOME", m_folder->file("settings"));
    environment.remove("QT_QPA_PLATFORM");
    m_server.setProcessEnvironment(environment);
}

// A process that is still running is killed and reaped before its folder is removed.
void TestHeadless::cleanup()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished();
    }
    m_folder.reset();
}

QByteArray TestHeadless::logText() const
{
    // Returns the first file matching *Protocol.log. Before the file exists the result is empty,
    // so polling early is harmless.
    const QStringList logs = QDir(m_folder->path()).entryList({"*Protocol.log"});
    return logs.isEmpty() ? QByteArray() : m_folder->readFile(logs.first());
}

QString TestHeadless::mapsOfServer() const
{
    // /proc/PID/maps lists the files mapped into the running process. The result is empty if it
    // cannot be read.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_server.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

void TestHeadless::servesLoginAndCommandAndEndsOnSigterm()
{
    PseudoTerminal unit;
    unit.setResponder(unitAnswer);
    // The device entry points at the pseudo terminal. The test then only waits for the hosting
    // line, with no operator action.
    m_folder->writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() +
                                          "\r\nAutoHost=True\r\nAutoConnect=True\r\n");
    IniFile ini(m_folder->iniPath());
    SettingsStore store;
    UserDirectory users(store, ini);
    users.ClearUserSlots();
    // Anna is stored with her password scrambled by the config's key sentence before the program
    // starts.
    users.SaveUser("Anna", *ScramblePassword("Secret", KeySentence(ini)), "anna@example.org", 1);

    m_server.start(ROOMSERVER_BINARY, {"--headless", "--program-folder", m_folder->path()});
    QVERIFY(m_server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("Server         hosting"), 10000);
    TestClient client;
    QVERIFY(client.connectTo(ClientPort));
    QVERIFY(client.login("Anna", "Secret"));

    // No library of Qt's GUI is loaded.
    const QString maps = mapsOfServer();
    QVERIFY(maps.contains("libQt6Core"));
    QVERIFY(!maps.contains("libQt6Gui"));
    QVERIFY(!maps.contains("libQt6Widgets"));

    // Drains what the unit already received, so received holds only what the switch command
    // causes.
    unit.readAvailable();
    client.send("[SWITCH1]on\r\n");
    QByteArray received;
    // Each readAvailable returns only new bytes, so they are added up across the polls.
    QTRY_VERIFY_WITH_TIMEOUT((received += unit.readAvailable()).contains(char(UnitByte::Switch1On)), 5000);

    ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
    // The connected client must get the service-work disconnect before the program ends.
    QVERIFY(client.readUntil("[DISCONNECT]due to service work").endsWith("[DISCONNECT]due to service work"));
    QVERIFY(m_server.state() == QProcess::NotRunning || m_server.waitForFinished(10000));
    QCOMPARE(m_server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_server.exitCode(), 0);
    // The program sends the unit its sign-off byte while shutting down.
    QVERIFY(unit.readAvailable(1000).contains(char(UnitByte::SignOff)));
    QVERIFY(logText().contains("Client         [SWITCH1]on"));
    QVERIFY(logText().contains("Server         Exit\r\n"));
    // A quiet start: nothing from Qt's platform layer; what is said comes under the program's name, and what
    // the registration window would have asked for is said instead.
    const QStringList said = QString::fromUtf8(m_server.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(
        said.contains("roomserver.operator: no administrator is registered; room-admin admin set NAME registers one"),
        qPrintable(said.join('\n')));
    for (const QString& line : said)
        QVERIFY2(line.startsWith("roomserver"), qPrintable(line));
}

void TestHeadless::refusesWrongOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{"--headles"} << "Unknown option 'headles'";
    QTest::newRow("folder missing") << QStringList{"--headless", "--program-folder", "/nonexistent/room"}
                                    << "the program folder /nonexistent/room is not a folder";
    QTest::newRow("argument") << QStringList{"--headless", "extra"} << "unexpected argument \"extra\"";
}

void TestHeadless::refusesWrongOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    m_server.start(ROOMSERVER_BINARY, arguments);
    QVERIFY(m_server.waitForFinished(10000));
    // Every wrong option ends the program with exit code 2 and names the problem on standard
    // error.
    QCOMPARE(m_server.exitCode(), 2);
    QVERIFY2(m_server.readAllStandardError().contains(error.toUtf8()), qPrintable(error));
}

// A box with the exclamation icon and a fire are warnings of their own, each one line in the journal.
void TestHeadless::operatorHearsWarningsOnStandardError()
{
    HeadlessView view;
    WarningRecorder recorder;
    // The message holds a CR LF break.
    view.showMessageBox("Keine Online Verbindung vorhanden !\r\nBitte einwählen !", ServerView::BoxIcon::Exclamation);
    const QDateTime raised(QDate(2026, 12, 13), QTime(14, 5, 30));
    view.showFireAlert(raised);
    view.showFireAlert(std::nullopt); // acknowledged: no warning
    QCOMPARE(recorder.warnings().size(), 2);
    QCOMPARE(recorder.warnings()[0].category, QString("roomserver.operator"));
    // The break becomes a single space, so the warning stays one line.
    QCOMPARE(recorder.warnings()[0].message, QString("Keine Online Verbindung vorhanden ! Bitte einwählen !"));
    QCOMPARE(recorder.warnings()[1].message, "Fire alert at " + TimeTextWithSeconds(raised.time()) +
                                                 ": status reports stopped; SIGUSR1 acknowledges it");
}

ROOM_TEST_MAIN(TestHeadless)
#include "tst_headless.moc"
