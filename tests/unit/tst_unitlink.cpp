/*
 * Tests the connect and disconnect cycle of UnitLink, toggled by toggleUnitLink, against a
 * pseudo-terminal unit whose answer to the greeting 'a' the test chooses. A Link builds the server
 * with StartUp and does not host unless a test adds it. The tests check the view's display line,
 * buttons, LED and log at each stage: trying, success, refusal, no answer after five greetings, a
 * port that cannot open, and disconnection. The last test checks that port settings are refused
 * with a message box while the link is up.
 */
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

struct Link
{
    ServerFixture f;
    PseudoTerminal unit;
    // 'B' is accepted as the greeting answer; refusingUnit sets 'E'.
    std::atomic<char> greetingAnswer{'B'};

    // answering false installs no responder, so the unit never replies; timing selects quick
    // timers, or default ones when Timing() is passed.
    explicit Link(bool answering = true, const Timing& timing = ServerFixture::quickTiming()) : f(timing)
    {
        f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
        f.server.StartUp();
        if (answering) {
            unit.setResponder([this](char byte) -> QByteArray {
                if (byte == 'a')
                    return QByteArray(1, greetingAnswer.load());
                if (byte == '=')
                    return QByteArray(1, '\x01');
                return {};
            });
        }
    }
    UnitLink& link() { return f.server.unitLink(); }
};

} // namespace

class TestUnitLink : public QObject
{
    Q_OBJECT

private slots:
    void presentUnitConnects();
    void silentUnitIsGreetedFiveTimes();
    void refusingUnit();
    void missingPortReportsPlatformText();
    void disconnectSignsOffAndReportsUnitOff();
    void connectAgainAfterDisconnect();
    void portMenuRefusedWhileLinkUp();
};

void TestUnitLink::presentUnitConnects()
{
    Link l;
    l.link().toggleUnitLink();
    // Set synchronously by the toggle, before any answer arrives.
    QCOMPARE(l.f.view.displays[1], QString("Trying to connect to Unit ..."));
    QVERIFY(!l.f.view.connectUnitButtonEnabled);
    QVERIFY(!l.f.view.portMenuEnabled);
    QTRY_VERIFY(l.link().unitConnected());
    QCOMPARE(l.f.view.displays[1], QString("Connection success!!!"));
    QVERIFY(l.f.view.connectUnitButtonEnabled);
    QVERIFY(l.f.view.connectUnitPicture);
    QVERIFY(l.f.view.unitLed);
    QVERIFY(!l.f.view.portMenuEnabled);
    QVERIFY(l.link().pollTimer().isActive());
    QVERIFY(!l.link().greetingTimer().isActive());
    QVERIFY(l.f.log().contains("Unit           online"));
    // The unit's first bytes are the greeting "<a".
    QVERIFY(l.unit.readAvailable().startsWith("<a"));
}

void TestUnitLink::silentUnitIsGreetedFiveTimes()
{
    Link l(false, Timing());
    QElapsedTimer elapsed;
    elapsed.start();
    l.link().toggleUnitLink();
    QTRY_COMPARE_WITH_TIMEOUT(l.f.view.displays[1], QString("Unit not available!"), 10000);
    QVERIFY(elapsed.elapsed() > 2000); // six ticks of 500 ms
    // After five greetings the attempt gives up, closes the port, re-enables the controls and
    // resets the attempt counter.
    QCOMPARE(l.unit.readAvailable(), QByteArray("<a<a<a<a<a"));
    QVERIFY(!l.f.server.serial().isOpen());
    QVERIFY(l.f.view.connectUnitButtonEnabled);
    QVERIFY(l.f.view.portMenuEnabled);
    QVERIFY(!l.link().greetingTimer().isActive());
    QCOMPARE(l.link().connectAttempts(), 0);
}

void TestUnitLink::refusingUnit()
{
    Link l;
    // 'E' is taken as a refusal: the port closes and no greeting timer stays running.
    l.greetingAnswer = 'E';
    l.link().toggleUnitLink();
    QTRY_COMPARE(l.f.view.displays[1], QString("Connection failure!!!"));
    QVERIFY(!l.link().unitConnected());
    QVERIFY(!l.f.server.serial().isOpen());
    QVERIFY(l.f.view.connectUnitButtonEnabled);
    QVERIFY(l.f.view.portMenuEnabled);
    QVERIFY(!l.link().greetingTimer().isActive());
}

void TestUnitLink::missingPortReportsPlatformText()
{
    ServerFixture f{ServerFixture::quickTiming()};
    f.folder.writeFile("Config.ini", "[Config]\r\nCOM=2\r\nDevice2=/dev/does-not-exist\r\n");
    f.server.StartUp();
    f.server.unitLink().toggleUnitLink();
    // The open fails at once, so no QTRY is needed. The display is "Int: ", the path and ": ", 26
    // characters, followed by the platform's error text, which the size check requires to be at
    // least two characters.
    QVERIFY(f.view.displays[1].startsWith("Int: /dev/does-not-exist: "));
    QVERIFY(f.view.displays[1].size() > 27);
    const QString text = f.view.displays[1].mid(5);
    // The same text, without "Int: ", goes to the log.
    QVERIFY(f.log().contains(("Attempted to connect to unit: " + text).toLatin1()));
    QVERIFY(f.view.connectUnitButtonEnabled);
    QVERIFY(f.view.portMenuEnabled);
    QVERIFY(!f.server.unitLink().greetingTimer().isActive());
}

void TestUnitLink::disconnectSignsOffAndReportsUnitOff()
{
    Link l;
    l.f.addUser(1, "Anna", "Secret", "anna@example.org");
    l.f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(l.f.port()));
    QVERIFY(client.login("Anna", "Secret"));
    l.link().toggleUnitLink();
    QTRY_VERIFY(l.link().unitConnected());
    QVERIFY(client.readUntil("[STATE]UnitOn").contains("[STATE]UnitOn"));
    // Drains the greeting and poll requests so the next read shows only what the disconnect sends.
    l.unit.readAvailable();
    l.link().toggleUnitLink();
    QCOMPARE(l.f.view.displays[1], QString("Unit disconnected!!!"));
    QVERIFY(l.unit.readAvailable(200).startsWith("<"));
    QVERIFY(!l.f.server.serial().isOpen());
    QVERIFY(!l.f.view.unitLed);
    QVERIFY(!l.f.view.connectUnitPicture);
    QVERIFY(l.f.view.portMenuEnabled);
    QVERIFY(l.f.log().contains("Unit           offline"));
    // The first 100 ms discard lines already under way; the next 200 ms must hold at least two
    // UnitOff lines and no UnitOn, so status keeps flowing to the client after the unit is gone.
    client.linesWithin(100);
    const QStringList later = client.linesWithin(200);
    QVERIFY(later.count("[STATE]UnitOff") >= 2);
    QVERIFY(!later.contains("[STATE]UnitOn"));
}

void TestUnitLink::connectAgainAfterDisconnect()
{
    Link l;
    l.link().toggleUnitLink();
    QTRY_VERIFY(l.link().unitConnected());
    l.link().toggleUnitLink();
    // The disconnect takes effect synchronously.
    QVERIFY(!l.link().unitConnected());
    l.link().toggleUnitLink();
    QCOMPARE(l.f.view.displays[1], QString("Trying to connect to Unit ..."));
    QTRY_VERIFY(l.link().unitConnected());
    QVERIFY(l.link().pollTimer().isActive());
}

void TestUnitLink::portMenuRefusedWhileLinkUp()
{
    Link l;
    l.link().toggleUnitLink();
    QTRY_VERIFY(l.link().unitConnected());
    // The refusal shows exactly one message box, with no icon.
    QVERIFY(!l.f.server.unitLink().portSettingsAllowed());
    QCOMPARE(l.f.view.boxes.size(), 1);
    QCOMPARE(l.f.view.boxes[0].text, QString("Close Connection to Unit first, please."));
    QVERIFY(l.f.view.boxes[0].icon == ServerView::BoxIcon::None);
}

ROOM_TEST_MAIN(TestUnitLink)
#include "tst_unitlink.moc"
