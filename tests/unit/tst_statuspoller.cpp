/*
 * Exercises StatusPoller by calling PollUnitStatus directly, one tick at a time, against a
 * pseudo-terminal unit whose answers the test sets. Each test reads what a logged-in TCP client
 * receives. A tick writes a STATE line first, then asks the unit for its port byte with '=' and
 * turns it into PORT lines; every ninth counted tick also asks '>' for the temperature and adds
 * TIME and TEMP lines. countedTicks and setCountedTicks expose that counter. Further tests cover a
 * silent unit, a fire reading, the unit's reset notice 'N', a closed port and a client that is not
 * logged in.
 */
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"
#include "unit/StatusPoller.h"

#include <atomic>
#include <mutex>

#include <sys/socket.h>

namespace {

// A unit on a pseudo-terminal that answers "=" and ">" from settable values, and a logged-in client.
struct Polling
{
    // Declared first, so it is built before status binds to its poller.
    ServerFixture f{ServerFixture::quickTiming()};
    PseudoTerminal unit;
    TestClient client;
    StatusPoller& status = f.server.poller();
    // Values the responder reads on each request byte; the tests change them between ticks, so
    // they are atomic.
    std::atomic<int> portState{0};
    std::atomic<int> temperature{21};
    std::atomic<bool> silent{false};
    std::atomic<bool> greets{false}; // answers "a" with "B", as a unit does

    // Writes the config, then opens the serial port directly on COM 1 without the link's greeting,
    // so ticks reach the unit at once. logIn false leaves the client connected but not logged in.
    // Returns false if the port or the connection fails.
    bool start(bool logIn = true)
    {
        f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
        f.addUser(1, "Anna", "Secret", "anna@example.org");
        // Silence overrides everything. '=' and '>' answer with the set byte, and 'a' is answered
        // only when greets is set, so without it the reset greeting goes unanswered.
        unit.setResponder([this](char byte) -> QByteArray {
            if (silent)
                return {};
            if (byte == '=')
                return QByteArray(1, static_cast<char>(portState.load()));
            if (byte == '>')
                return QByteArray(1, static_cast<char>(temperature.load()));
            if (byte == 'a' && greets)
                return QByteArrayLiteral("B");
            return {};
        });
        QString error;
        f.server.serial().setPortNumber(1);
        if (!f.server.serial().open(&error))
            return false;
        f.startHosting();
        if (!client.connectTo(f.port()))
            return false;
        return !logIn || client.login("Anna", "Secret");
    }
    QStringList tick()
    {
        // Runs one tick synchronously, then gathers the client's lines for 50 ms.
        status.PollUnitStatus();
        return client.linesWithin(50);
    }
};

// What a tick sends for port byte 0 when it is not the ninth tick.
const QStringList UnitOnAndZero = {"[STATE]UnitOn", "[PORT1]off",  "[PORT2]off",  "[PORT3]off",
                                   "[PORT4]off",    "[PORT6]left", "[PORT5]right"};

} // namespace

class TestStatusPoller : public QObject
{
    Q_OBJECT

private slots:
    void portMessages_data();
    void portMessages();
    void tickReportsPortByte();
    void errorAnswer();
    void ninthCountedTickReportsClockAndTemperature();
    void silentUnitEndsTickEarlyAndIsNotCounted();
    void fireStopsPolling();
    void resetNoticeIsAnswered();
    void answerToTheResetGreetingIsDropped();
    void resetGuardWithoutLoggedInClient();
    void closedPortReportsUnitOff();
    void clientNotLoggedInReadsNothing();
    void clientHasItsLinesBeforeEachUnitWait();
};

void TestStatusPoller::portMessages_data()
{
    QTest::addColumn<int>("portState");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("0") << 0 << QStringList{"[PORT1]off", "[PORT2]off",  "[PORT3]off",
                                           "[PORT4]off", "[PORT6]left", "[PORT5]right"};
    QTest::newRow("255") << 255 << QStringList{"[PORT1]on", "[PORT2]on",    "[PORT3]on",
                                               "[PORT4]on", "[PORT6]right", "[PORT5]left"};
    // 21 is 1 + 4 + 16: PORT1 and PORT3 are on, and the 16 bit alone reads PORT6 as moving right.
    QTest::newRow("21") << 21 << QStringList{"[PORT1]on",  "[PORT2]off",         "[PORT3]on",
                                             "[PORT4]off", "[PORT6]movingright", "[PORT5]right"};
    QTest::newRow("motor 6 moving left") << 32 << QStringList{"[PORT1]off", "[PORT2]off",        "[PORT3]off",
                                                              "[PORT4]off", "[PORT6]movingleft", "[PORT5]right"};
    QTest::newRow("motor 5 moving left") << 64 << QStringList{"[PORT1]off", "[PORT2]off",  "[PORT3]off",
                                                              "[PORT4]off", "[PORT6]left", "[PORT5]movingleft"};
    QTest::newRow("motor 5 moving right") << 128 << QStringList{"[PORT1]off", "[PORT2]off",  "[PORT3]off",
                                                                "[PORT4]off", "[PORT6]left", "[PORT5]movingright"};
    // 248 is 8 + 48 + 192: PORT4 is on, both PORT6 bits set read right, and both PORT5 bits set
    // read left.
    QTest::newRow("both motors at the far end")
        << (192 + 48 + 8)
        << QStringList{"[PORT1]off", "[PORT2]off", "[PORT3]off", "[PORT4]on", "[PORT6]right", "[PORT5]left"};
}

void TestStatusPoller::portMessages()
{
    QFETCH(int, portState);
    QFETCH(QStringList, messages);
    // portMessages is static, so the decoding is checked without a unit.
    QCOMPARE(StatusPoller::portMessages(portState), messages);
}

void TestStatusPoller::tickReportsPortByte()
{
    Polling p;
    QVERIFY(p.start());
    p.portState = 21;
    QCOMPARE(p.tick(), (QStringList{"[STATE]UnitOn", "[PORT1]on", "[PORT2]off", "[PORT3]on", "[PORT4]off",
                                    "[PORT6]movingright", "[PORT5]right"}));
    // A tick with an answer counts once.
    QCOMPARE(p.f.server.poller().countedTicks(), 1);
}

void TestStatusPoller::errorAnswer()
{
    Polling p;
    QVERIFY(p.start());
    p.portState = 69; // never decoded: always the unit's refusal
    // The refusal replaces all PORT lines with one ERROR line, and the tick still counts.
    QCOMPARE(p.tick(), (QStringList{"[STATE]UnitOn", "[ERROR]Error404"}));
    QCOMPARE(p.f.server.poller().countedTicks(), 1);
}

void TestStatusPoller::ninthCountedTickReportsClockAndTemperature()
{
    Polling p;
    QVERIFY(p.start());
    // Eight ticks bring the counter to 8; the ninth reports time and temperature and resets the
    // counter to 0, so the tenth is plain again.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(p.tick(), UnitOnAndZero);
    p.temperature = 23;
    QCOMPARE(p.tick(), UnitOnAndZero + QStringList({"[TIME]14:05", "[TEMP]23"}));
    QCOMPARE(p.f.server.poller().countedTicks(), 0);
    QCOMPARE(p.tick(), UnitOnAndZero);
}

void TestStatusPoller::silentUnitEndsTickEarlyAndIsNotCounted()
{
    Polling p;
    QVERIFY(p.start());
    for (int i = 0; i < 8; ++i)
        p.tick();
    // A silent unit ends the tick after the STATE line and leaves the counter at 8, so the next
    // answered tick is still the ninth.
    p.silent = true;
    QCOMPARE(p.tick(), QStringList{"[STATE]UnitOn"});
    QCOMPARE(p.f.server.poller().countedTicks(), 8);
    p.silent = false;
    p.temperature = 0;
    QCOMPARE(p.tick().mid(7), (QStringList{"[TIME]14:05", "[TEMP]0"}));
}

void TestStatusPoller::fireStopsPolling()
{
    Polling p;
    QVERIFY(p.start());
    // Puts the next tick on the temperature request.
    p.f.server.poller().setCountedTicks(8);
    // 84 is read as a fire: the TEMP line says Fire, the link locks out and the view shows the
    // alert.
    p.temperature = 84;
    QCOMPARE(p.tick().mid(7), (QStringList{"[TIME]14:05", "[TEMP]Fire"}));
    QVERIFY(p.f.server.unitLink().fireLockOut());
    QVERIFY(!p.f.view.connectUnitButtonEnabled);
    QCOMPARE(p.f.view.displays[1], QString("Fire alert"));
    QVERIFY(p.f.log().contains("Unit           Fire alert"));
}

void TestStatusPoller::resetNoticeIsAnswered()
{
    Polling p;
    QVERIFY(p.start());
    // The reset notice arrives before the tick; the unit's own received bytes are drained so that
    // only the tick's requests remain.
    p.unit.send("N");
    QTest::qWait(50);
    p.unit.readAvailable();
    // The tick reports Reset before the usual lines and sends the greeting 'a' ahead of '='; here
    // the unit stays silent to 'a'.
    QCOMPARE(p.tick(), QStringList{"[STATE]Reset"} + UnitOnAndZero);
    QCOMPARE(p.unit.readAvailable(100), QByteArray("a="));
}

void TestStatusPoller::answerToTheResetGreetingIsDropped()
{
    Polling p;
    // Set before start so the greeting is answered with 'B'.
    p.greets = true;
    QVERIFY(p.start());
    p.portState = 21;
    p.unit.send("N");
    QTest::qWait(50);
    p.unit.readAvailable();
    // The unit's "B" (66) would read as port 2 on and motor 1 moving left.
    const QStringList port21 = {"[STATE]UnitOn", "[PORT1]on",          "[PORT2]off",  "[PORT3]on",
                                "[PORT4]off",    "[PORT6]movingright", "[PORT5]right"};
    // Both ticks decode 21, so the 'B' answering the greeting never reaches the port decoding; the
    // unit sees 'a' once and '=' once per tick.
    QCOMPARE(p.tick(), QStringList{"[STATE]Reset"} + port21);
    QCOMPARE(p.tick(), port21);
    QCOMPARE(p.unit.readAvailable(100), QByteArray("a=="));
}

void TestStatusPoller::resetGuardWithoutLoggedInClient()
{
    Polling p;
    QVERIFY(p.start(false));
    p.f.server.poller().resetRequested();
    p.unit.send("N");
    QTest::qWait(50);
    p.unit.readAvailable();
    // With no logged-in client, the tick sends only the greeting to the unit, asks for no port
    // byte, and the counter stays at 0.
    p.status.PollUnitStatus();
    QCOMPARE(p.unit.readAvailable(100), QByteArray("a"));
    QCOMPARE(p.f.server.poller().countedTicks(), 0);
}

void TestStatusPoller::closedPortReportsUnitOff()
{
    Polling p;
    QVERIFY(p.start());
    // Closing the serial port behind the poller makes each tick report UnitOff.
    p.f.server.serial().close();
    QCOMPARE(p.tick(), QStringList{"[STATE]UnitOff"});
    p.f.server.poller().setCountedTicks(8);
    // With the counter at 8 the time is still sent, but TEMP carries no value.
    QCOMPARE(p.tick(), (QStringList{"[STATE]UnitOff", "[TIME]14:05", "[TEMP]"}));
}

void TestStatusPoller::clientNotLoggedInReadsNothing()
{
    Polling p;
    QVERIFY(p.start(false));
    p.f.server.poller().setCountedTicks(8);
    p.portState = 255;
    // Nothing is sent to a client that has not logged in.
    QCOMPARE(p.tick(), QStringList());
    QCOMPARE(p.f.server.poller().countedTicks(), 0); // the unit is polled all the same
}

// The unit waits hold the thread; lines written to the socket but not yet handed to the system would leave
// only after the tick, late, and the next tick's lines right behind them.
void TestStatusPoller::clientHasItsLinesBeforeEachUnitWait()
{
    Polling p;
    QVERIFY(p.start());
    p.f.server.poller().setCountedTicks(8);
    // The raw descriptor lets the responder look at the client's receive buffer while the tick is
    // still running.
    const int socket = static_cast<int>(p.client.socket.socketDescriptor());
    std::mutex seenMutex;
    QByteArray seenAtPortRequest;
    QByteArray seenAtTemperatureRequest;
    // What the client could read when the request reached the unit; the socket is only peeked at.
    const auto readable = [socket] {
        char buffer[4096];
        // MSG_PEEK leaves the data in place for tick() to read afterwards, and MSG_DONTWAIT
        // returns at once when nothing is there, giving an empty array.
        const ssize_t size = ::recv(socket, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
        return size > 0 ? QByteArray(buffer, size) : QByteArray();
    };
    // Replaces start's responder; the mutex orders the responder's writes before the test reads
    // them after the tick.
    p.unit.setResponder([&](char byte) -> QByteArray {
        const std::lock_guard lock(seenMutex);
        if (byte == '=') {
            seenAtPortRequest = readable();
            return QByteArray(1, '\x00');
        }
        if (byte == '>') {
            seenAtTemperatureRequest = readable();
            // 0x15 is 21, reported as [TEMP]21.
            return QByteArray(1, '\x15');
        }
        return {};
    });
    QCOMPARE(p.tick(), UnitOnAndZero + QStringList({"[TIME]14:05", "[TEMP]21"}));
    const std::lock_guard lock(seenMutex);
    // At the port request only the STATE line has reached the client; by the temperature request
    // all PORT lines and the TIME line have.
    QCOMPARE(seenAtPortRequest, QByteArray("[STATE]UnitOn\r\n"));
    QVERIFY2(seenAtTemperatureRequest.endsWith("[PORT5]right\r\n[TIME]14:05\r\n"), seenAtTemperatureRequest);
}

ROOM_TEST_MAIN(TestStatusPoller)
#include "tst_statuspoller.moc"
