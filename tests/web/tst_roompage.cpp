#include "ServerFixture.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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

} // namespace

class TestRoomPage : public QObject
{
    Q_OBJECT

private slots:
    void switchesTheSimulatedRoom();
};

// The page in a real browser against the server with the unit simulator. ROOM_WEB_SCREENSHOTS names a
// folder to keep the phone-sized and desktop-sized screenshots in (docs/ for the README).
void TestRoomPage::switchesTheSimulatedRoom()
{
    const QString missing = missingPart();
    if (!missing.isEmpty())
        QFAIL(qPrintable("the browser test needs " + missing + "; scripts/install-deps installs it"));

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
    QStringList arguments{
        QStringLiteral(ROOM_TEST_WEB_DIR "/room_page.py"), url, "--user", "Jürgen", "--label", "Küche"};
    const QString screenshots = qEnvironmentVariable("ROOM_WEB_SCREENSHOTS");
    if (!screenshots.isEmpty())
        arguments << "--screenshots" << QFileInfo(screenshots).absoluteFilePath();
    Program browser;
    browser.start(Python, arguments, "Geheim\n");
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

ROOM_TEST_MAIN(TestRoomPage)
#include "tst_roompage.moc"
