/*
 * Checks GetDynamicIPModul with a FakeNetworkProbe, whose online flag and address list the tests
 * set and whose lookup count they read, and a RecordingView, whose status panel 2 gets the result
 * of UpdateOnlineState. OwnAddressFromPanel takes the address back out of that panel text.
 */
#include "FakeNetworkProbe.h"
#include "RecordingView.h"
#include "TestMain.h"
#include "mail/GetDynamicIPModul.h"

class TestGetDynamicIP : public QObject
{
    Q_OBJECT

private slots:
    void offlineShowsOfflineAndLooksNothingUp();
    void panelShowsLastAddressNotStartingWith192_data();
    void panelShowsLastAddressNotStartingWith192();
    void secondCallWhileOnlineLooksNothingUp();
    void addressPartOfPanel();
};

void TestGetDynamicIP::offlineShowsOfflineAndLooksNothingUp()
{
    FakeNetworkProbe probe;
    RecordingView view;
    GetDynamicIPModul module(probe, view);
    module.UpdateOnlineState();
    QCOMPARE(view.panels[2], QString("Offline"));
    // Offline is decided before any lookup, and no message box is shown.
    QCOMPARE(probe.lookups, 0);
    QVERIFY(view.boxes.isEmpty());
}

void TestGetDynamicIP::panelShowsLastAddressNotStartingWith192_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("panel");
    QTest::newRow("private 192 skipped") << QStringList{"192.168.0.5", "217.80.4.1"} << "Own IP: 217.80.4.1";
    QTest::newRow("the later one stays") << QStringList{"217.80.4.1", "62.1.2.3"} << "Own IP: 62.1.2.3";
    QTest::newRow("only 192 leaves the panel empty") << QStringList{"192.168.0.5"} << "";
    QTest::newRow("other private ranges shown") << QStringList{"10.1.2.3", "172.16.0.1"} << "Own IP: 172.16.0.1";
    QTest::newRow("prefix is text") << QStringList{"10.1.2.3", "192.0.2.7"} << "Own IP: 10.1.2.3";
    QTest::newRow("no address") << QStringList{} << "";
}

void TestGetDynamicIP::panelShowsLastAddressNotStartingWith192()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, panel);
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = addresses;
    RecordingView view;
    GetDynamicIPModul module(probe, view);
    module.UpdateOnlineState();
    QCOMPARE(view.panels[2], panel);
}

void TestGetDynamicIP::secondCallWhileOnlineLooksNothingUp()
{
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    RecordingView view;
    GetDynamicIPModul module(probe, view);
    module.UpdateOnlineState();
    const int lookups = probe.lookups;
    QVERIFY(lookups > 0);
    // While the probe stays online, the second call adds no lookups.
    module.UpdateOnlineState();
    QCOMPARE(probe.lookups, lookups);
}

void TestGetDynamicIP::addressPartOfPanel()
{
    // The address is the text after "Own IP: "; a panel without that text gives an empty string.
    QCOMPARE(OwnAddressFromPanel("Own IP: 217.80.4.1"), QString("217.80.4.1"));
    QCOMPARE(OwnAddressFromPanel("Offline"), QString());
    QCOMPARE(OwnAddressFromPanel(""), QString());
}

ROOM_TEST_MAIN(TestGetDynamicIP)
#include "tst_getdynamicip.moc"
