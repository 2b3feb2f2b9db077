#include "TestMain.h"
#include "protocol/LoginThrottle.h"

class TestLoginThrottle : public QObject
{
    Q_OBJECT

private slots:
    void scheduleOfDelays();
    void heldBackOnlyDuringItsDelay();
    void addressesAreIndependent();
    void successClearsTheCount();
    void countIsForgottenAfterQuietTime();
    void pressureNeverWipesOutAThreat_data();
    void pressureNeverWipesOutAThreat();
    void tableStaysBoundedWhenEveryAddressIsAThreat();
};

namespace {

struct Fixture
{
    qint64 now = 0;
    LoginThrottle throttle{[this] { return now; }};
};

} // namespace

void TestLoginThrottle::scheduleOfDelays()
{
    Fixture f;
    QList<int> delays;
    for (int attempt = 1; attempt <= 12; ++attempt) {
        delays.append(f.throttle.refused("10.0.0.1"));
        f.now += 60000; // each answer is awaited before the next attempt
    }
    QCOMPARE(delays, (QList<int>{0, 0, 0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

void TestLoginThrottle::heldBackOnlyDuringItsDelay()
{
    Fixture f;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.throttle.refused("10.0.0.1"), 0);
        QVERIFY(!f.throttle.isHeldBack("10.0.0.1"));
    }
    QCOMPARE(f.throttle.refused("10.0.0.1"), 1000);
    QVERIFY(f.throttle.isHeldBack("10.0.0.1"));
    f.now += 999;
    QVERIFY(f.throttle.isHeldBack("10.0.0.1"));
    f.now += 1;
    QVERIFY(!f.throttle.isHeldBack("10.0.0.1"));
    // The hold also ends when the answer goes out, even if its timer fired a little early.
    QCOMPARE(f.throttle.refused("10.0.0.1"), 2000);
    f.now += 1900;
    f.throttle.answered("10.0.0.1");
    QVERIFY(!f.throttle.isHeldBack("10.0.0.1"));
    QCOMPARE(f.throttle.refused("10.0.0.1"), 4000);
}

void TestLoginThrottle::addressesAreIndependent()
{
    Fixture f;
    for (int i = 0; i < 6; ++i)
        f.throttle.refused("10.0.0.1");
    QVERIFY(f.throttle.isHeldBack("10.0.0.1"));
    QVERIFY(!f.throttle.isHeldBack("10.0.0.2"));
    QCOMPARE(f.throttle.refused("10.0.0.2"), 0);
}

void TestLoginThrottle::successClearsTheCount()
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.throttle.refused("10.0.0.1");
    f.throttle.succeeded("10.0.0.1");
    QVERIFY(!f.throttle.isHeldBack("10.0.0.1"));
    QCOMPARE(f.throttle.refused("10.0.0.1"), 0);
}

void TestLoginThrottle::countIsForgottenAfterQuietTime()
{
    Fixture f;
    for (int i = 0; i < 4; ++i)
        f.throttle.refused("10.0.0.1");
    f.now += 15 * 60 * 1000 - 1;
    QCOMPARE(f.throttle.refused("10.0.0.1"), 2000); // still counted a moment before
    f.now += 15 * 60 * 1000;
    QCOMPARE(f.throttle.refused("10.0.0.1"), 0);
}

void TestLoginThrottle::pressureNeverWipesOutAThreat_data()
{
    QTest::addColumn<int>("earlierRefusals"); // of the address watched, before the crowd comes
    QTest::addColumn<int>("crowdRefusals");   // of each address of the crowd
    QTest::addColumn<QList<int>>("nextDelays");
    // The crowd fills the table and more; the address watched comes back after its hold.
    QTest::newRow("a running hold") << 4 << 1 << QList<int>{2000, 4000};
    QTest::newRow("three refusals") << 3 << 1 << QList<int>{1000, 2000};
    QTest::newRow("low counts go first") << 2 << 1 << QList<int>{0, 1000};
    QTest::newRow("every address a threat: a newcomer has no free refusals") << 0 << 3 << QList<int>{1000, 2000};
}

void TestLoginThrottle::pressureNeverWipesOutAThreat()
{
    QFETCH(int, earlierRefusals);
    QFETCH(int, crowdRefusals);
    QFETCH(QList<int>, nextDelays);
    Fixture f;
    const QString watched = "192.0.2.1";
    for (int i = 0; i < earlierRefusals; ++i) {
        f.throttle.refused(watched);
        f.now += 1;
    }
    // Within a moment, while the watched address's hold still runs.
    const int crowd = f.throttle.schedule().maxAddresses + 100;
    for (int i = 0; i < crowd; ++i) {
        for (int refusal = 0; refusal < crowdRefusals; ++refusal)
            f.throttle.refused(QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256));
    }
    QVERIFY(f.throttle.trackedAddresses() <= f.throttle.schedule().hardLimit);
    QList<int> delays;
    while (delays.size() < nextDelays.size()) {
        f.now += 60000;
        delays.append(f.throttle.refused(watched));
    }
    QCOMPARE(delays, nextDelays);
}

void TestLoginThrottle::tableStaysBoundedWhenEveryAddressIsAThreat()
{
    Fixture f;
    LoginThrottle::Schedule schedule;
    schedule.maxAddresses = 8;
    schedule.hardLimit = 16;
    f.throttle.setSchedule(schedule);
    for (int i = 0; i < 40; ++i) {
        for (int refusal = 0; refusal < 3; ++refusal)
            f.throttle.refused(QStringLiteral("10.0.0.%1").arg(i));
    }
    QCOMPARE(f.throttle.trackedAddresses(), 16);
    // Not remembered, yet never answered at once.
    QCOMPARE(f.throttle.refused("192.0.2.1"), 1000);
    QCOMPARE(f.throttle.refused("192.0.2.1"), 1000);
    // Those known are still held to their counts: three refusals, and a newcomer's three beyond its start.
    f.now += 60000;
    QCOMPARE(f.throttle.refused("10.0.0.0"), 1000);
    QCOMPARE(f.throttle.refused("10.0.0.8"), 8000);
}

ROOM_TEST_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
