#include "TestMain.h"
#include "transport/ChurnGuard.h"

#include <QStringList>

namespace {

constexpr qint64 Second = 1000;

// The guard on a clock the test moves, and what it reported.
struct Guard
{
    qint64 now = 0;
    QStringList reports;
    ChurnGuard guard{[this](const QString& address) { reports.append(address); }, [this] { return now; }};

    // Connections from the address, `gapMs` apart; how many were admitted.
    int connect(const QString& address, int count, qint64 gapMs = 0)
    {
        int admitted = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                now += gapMs;
            admitted += guard.admits(address) ? 1 : 0;
        }
        return admitted;
    }
};

} // namespace

class TestChurnGuard : public QObject
{
    Q_OBJECT

private slots:
    void limitWithinAMinute_data();
    void limitWithinAMinute();
    void refusedUntilBelowTheLimitAgain();
    void reportedOnceAMinute();
    void loginClearsTheCount();
    void addressesAreBounded();
};

void TestChurnGuard::limitWithinAMinute_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<int>("admitted");
    QTest::newRow("sixty at once") << 60 << qint64(0) << 60;
    QTest::newRow("one more at once") << 61 << qint64(0) << 60;
    QTest::newRow("a hundred within the minute") << 100 << qint64(500) << 60;
    QTest::newRow("one a second for three minutes") << 180 << Second << 180;
    QTest::newRow("a page retrying every 10 s for an hour") << 360 << 10 * Second << 360;
}

void TestChurnGuard::limitWithinAMinute()
{
    QFETCH(int, count);
    QFETCH(qint64, gapMs);
    QFETCH(int, admitted);
    Guard g;
    QCOMPARE(g.connect("203.0.113.7", count, gapMs), admitted);
    QCOMPARE(g.reports.size(), admitted < count ? 1 : 0);
    // Another address is not touched.
    QVERIFY(g.guard.admits("203.0.113.8"));
}

void TestChurnGuard::refusedUntilBelowTheLimitAgain()
{
    Guard g;
    QCOMPARE(g.connect("203.0.113.7", 61), 60);
    // Churning on at two a second, the address stays refused: its refused connections count too.
    QCOMPARE(g.connect("203.0.113.7", 240, 500), 0);
    // A minute of quiet, and it is admitted again.
    g.now += 60 * Second;
    QCOMPARE(g.connect("203.0.113.7", 60), 60);
    QVERIFY(!g.guard.admits("203.0.113.7"));
}

void TestChurnGuard::reportedOnceAMinute()
{
    Guard g;
    // Ten connections a second for three minutes: refused from the seventh second on.
    g.connect("203.0.113.7", 1800, 100);
    QCOMPARE(g.reports, QStringList(3, "203.0.113.7"));
}

void TestChurnGuard::loginClearsTheCount()
{
    Guard g;
    QCOMPARE(g.connect("203.0.113.7", 59), 59);
    g.guard.forgive("203.0.113.7");
    QCOMPARE(g.connect("203.0.113.7", 60), 60);
    QVERIFY(g.reports.isEmpty());
}

void TestChurnGuard::addressesAreBounded()
{
    Guard g;
    for (int i = 0; i < ChurnGuard::MaxAddresses + 100; ++i)
        QVERIFY(g.guard.admits(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)));
    QCOMPARE(g.guard.trackedAddresses(), ChurnGuard::MaxAddresses);
}

ROOM_TEST_MAIN(TestChurnGuard)
#include "tst_churnguard.moc"
