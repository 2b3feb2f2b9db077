#include "BrowserSocket.h"
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>

namespace {

constexpr int Patience = 60000;                            // chromium starts slowly on a busy machine
const QString Python = QStringLiteral("/usr/bin/python3"); // Debian's, which has python3-selenium

// What the browser test needs from Debian, and the package that brings it.
QString missingPart()
{
    const QList<std::pair<QString, QString>> parts{
        {"/usr/bin/chromium", "chromium"}, {"/usr/bin/chromedriver", "chromium-driver"}, {Python, "python3"}};
    for (const auto& [file, package] : parts) {
        if (!QFileInfo(file).isExecutable())
            return file + " (package " + package + ")";
    }
    if (QProcess::execute(Python, {"-c", "import selenium"}) != 0)
        return QStringLiteral("the selenium module (package python3-selenium)");
    return {};
}

// A process whose output the test reads while its own event loop, and so the in-process server, runs on.
class Program
{
public:
    void start(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        m_process.waitForStarted(Patience);
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool waitForOutput(const QByteArray& text)
    {
        static_cast<void>(QTest::qWaitFor(
            [&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; }, Patience));
        return output().contains(text);
    }
    // The exit code, or -1 when it did not end in time.
    int finish()
    {
        static_cast<void>(QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, Patience));
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QByteArray output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A web room whose unit on a pseudo-terminal takes no commands and says what the test sets: its port byte
// while it answers, fire or 21 degrees.
struct StubbornRoom
{
    PseudoTerminal unit;
    std::atomic<bool> silent{false};
    std::atomic<bool> fire{false};
    ServerFixture f;

    StubbornRoom()
        : f("[Web]\r\nEnabled=True\r\nPort=0\r\n[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n",
            ServerFixture::quickTiming())
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
        unit.setResponder([this](char byte) -> QByteArray {
            if (byte == 'a')
                return "B";
            if (silent)
                return {};
            if (byte == '=')
                return QByteArray(1, '\0');
            if (byte == '>')
                return fire ? "T" : "\x15";
            return {};
        });
        f.addUser(1, QStringLiteral("Jürgen"), QStringLiteral("Geheim"), QStringLiteral("juergen@example.org"));
        f.addUser(2, QStringLiteral("Anna"), QStringLiteral("Secret"), QStringLiteral("anna@example.org"));
        f.startHosting();
        f.server.unitLink().toggleUnitLink();
    }
    QString url(const QString& query = {})
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(f.server.webTransport()->localPort()).arg(query);
    }
};

// The browser on the page at url, with the scenario's arguments and the screenshots asked for.
void startBrowser(Program& browser, const QString& url, const QStringList& scenario)
{
    QStringList arguments{QStringLiteral(ROOM_TEST_WEB_DIR "/room_page.py"), url, "--user", "Jürgen"};
    arguments += scenario;
    const QString screenshots = qEnvironmentVariable("ROOM_WEB_SCREENSHOTS");
    if (!screenshots.isEmpty())
        arguments << "--screenshots" << QFileInfo(screenshots).absoluteFilePath();
    browser.start(Python, arguments, "Geheim\n");
}

} // namespace

class TestRoomPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesTheSimulatedRoom();
    void staleValuesAndUnitNotConnected();
    void busyRoomIsTriedAgainToAStandingFire();
};

void TestRoomPage::initTestCase()
{
    const QString missing = missingPart();
    if (!missing.isEmpty())
        QFAIL(qPrintable("the browser test needs " + missing + "; scripts/install-deps installs it"));
}

// The page in a real browser against the server with the unit simulator. ROOM_WEB_SCREENSHOTS names a
// folder to keep the phone-sized and desktop-sized screenshots in (docs/ for the README).
void TestRoomPage::switchesTheSimulatedRoom()
{
    QTemporaryDir unitFolder;
    const QString link = unitFolder.filePath(QStringLiteral("unit"));
    Program unit;
    unit.start(QStringLiteral(ROOM_TOOLS_DIR "/unit-sim/unit-sim"), {link});
    QVERIFY2(unit.waitForOutput("ready "), unit.output().constData());

    ServerFixture f("[Web]\r\nEnabled=True\r\nPort=0\r\n[Config]\r\nCOM=1\r\nDevice1=" + link.toUtf8() +
                        "\r\n[RoomConfiguration]\r\nPort1=K\xFC"
                        "che\r\nPort2=Flur\r\nPort3=Bad\r\nPort4=Stehlampe\r\nPort5=Rollladen\r\nPort6=Fenster\r\n",
                    ServerFixture::quickTiming());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
    f.addUser(1, QStringLiteral("Jürgen"), QStringLiteral("Geheim"), QStringLiteral("juergen@example.org"));
    f.startHosting();
    f.server.unitLink().toggleUnitLink();
    QTRY_VERIFY_WITH_TIMEOUT(f.server.unitLink().unitConnected(), 10000);

    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(f.server.webTransport()->localPort());
    Program browser;
    startBrowser(browser, url, {"--label", "Küche"});
    const int exitCode = browser.finish();
    const QByteArray steps = browser.output();
    QVERIFY2(exitCode == 0, steps.constData());
    QVERIFY2(steps.contains("logged in, port 1 is labelled Küche\nunit on, port 1 off\nport 1 on\n"),
             steps.constData());
    QVERIFY2(steps.contains("logged off\n"), steps.constData());

    // What the page did reached the room.
    QVERIFY(f.log().contains("Client         [SWITCH1]on"));
    QTRY_VERIFY(f.log().contains("Client         User J\xFCrgen logged off"));
    QVERIFY2(unit.waitForOutput("state switch 1 on"), unit.output().constData());
}

// The page's real wait of two seconds for the port values.
void TestRoomPage::staleValuesAndUnitNotConnected()
{
    StubbornRoom room;
    QTRY_VERIFY_WITH_TIMEOUT(room.f.server.unitLink().unitConnected(), 10000);
    Program browser;
    startBrowser(browser, room.url(), {"--scenario", "stale"});
    QVERIFY2(browser.waitForOutput("make the unit silent\n"), browser.output().constData());
    const qint64 silentFrom = QDateTime::currentMSecsSinceEpoch();
    room.silent = true;
    QVERIFY2(browser.waitForOutput("disconnect the unit\n"), browser.output().constData());
    room.f.server.unitLink().toggleUnitLink();
    const int exitCode = browser.finish();
    const QByteArray steps = browser.output();
    QVERIFY2(exitCode == 0, steps.constData());
    QVERIFY2(steps.startsWith("address form checked\nlogged in\n"), steps.constData());
    QVERIFY2(steps.contains("unit not connected shown\nlogged off\n"), steps.constData());
    // The last port line came at most one tick before the unit fell silent.
    const QRegularExpressionMatch stale = QRegularExpression("ports stale at (\\d+)").match(steps);
    QVERIFY2(stale.hasMatch(), steps.constData());
    const qint64 after = stale.captured(1).toLongLong() - silentFrom;
    QVERIFY2(after >= 1800 && after < 4000, qPrintable(QString::number(after)));
}

// A busy room is tried again every ten seconds (a tenth of that here, as every wait of the page), and the
// login that gets in is told of the fire alert raised while it waited; nothing it asks is confirmed then.
// A connection the server cuts is taken up again by Reconnect with the name and password in the page's memory.
void TestRoomPage::busyRoomIsTriedAgainToAStandingFire()
{
    StubbornRoom room;
    QTRY_VERIFY_WITH_TIMEOUT(room.f.server.unitLink().unitConnected(), 10000);
    BrowserSocket other;
    QVERIFY(other.open(room.f.server.webTransport()->localPort()));
    QVERIFY(other.login("Anna", "Secret"));
    room.fire = true;
    QTRY_VERIFY(room.f.server.unitLink().fireLockOut());

    Program browser;
    startBrowser(browser, room.url("?timing=0.1"), {"--scenario", "busy"});
    QVERIFY2(browser.waitForOutput("room in use shown\n"), browser.output().constData());
    QTest::qWait(1500); // the page tries again at least once meanwhile
    QVERIFY(!browser.output().contains("in after a retry"));
    other.socket.close();
    QVERIFY2(browser.waitForOutput("cut the connection\n"), browser.output().constData());
    room.f.server.clientSlot().hangUp();
    const int exitCode = browser.finish();
    const QByteArray steps = browser.output();
    QVERIFY2(exitCode == 0, steps.constData());
    QVERIFY2(steps.contains("in after a retry\nfire banner after a late login\ntime and temperature stale\n"
                            "unconfirmed command shown\ncut the connection\nreconnected\nlogged off\n"),
             steps.constData());
    QCOMPARE(room.f.log().count("Server         User J\xFCrgen logged in"), 2);
    QVERIFY(room.f.log().contains("Client         [SWITCH1]on"));
}

ROOM_TEST_MAIN(TestRoomPage)
#include "tst_roompage.moc"
