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
    void tableStaysBounded();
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

void TestLoginThrottle::tableStaysBounded()
{
    Fixture f;
    for (int i = 0; i < LoginThrottle::MaxAddresses + 100; ++i) {
        f.throttle.refused(QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256));
        ++f.now;
    }
    QVERIFY(f.throttle.trackedAddresses() <= LoginThrottle::MaxAddresses);
    // The newest address is still counted.
    for (int i = 0; i < 3; ++i)
        f.throttle.refused("10.99.0.1");
    QCOMPARE(f.throttle.refused("10.99.0.1"), 1000);
}

ROOM_TEST_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
