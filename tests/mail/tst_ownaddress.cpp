/*
 * Tests OwnAddress, which asks a FakeNetworkProbe whether the machine is online and, if so, which
 * address to show in panel 2 of a RecordingView. Host-name addresses are scanned while skipping
 * all of 127/8, 169.254 and any address starting with 192, and the last remaining one wins. If
 * none remains, the first usable interface address is taken, with a 192 address there only as a
 * last resort. The address the mail uses equals the one the panel shows, and no case may raise a
 * message box.
 */
#include "FakeNetworkProbe.h"
#include "RecordingView.h"
#include "TestMain.h"
#include "mail/OwnAddress.h"

class TestOwnAddress : public QObject
{
    Q_OBJECT

private slots:
    void offlineShowsOfflineAndLooksNothingUp();
    void panelShowsTheOwnAddress_data();
    void panelShowsTheOwnAddress();
    void secondCallWhileOnlineLooksNothingUp();
};

void TestOwnAddress::offlineShowsOfflineAndLooksNothingUp()
{
    FakeNetworkProbe probe;
    probe.addresses = {"217.80.4.1"};
    probe.interfaces = {"62.1.2.3"};
    RecordingView view;
    OwnAddress module(probe, view);
    // Offline is decided before any lookup, so the lookup count stays 0 and the address stays
    // empty.
    module.UpdateOnlineState();
    QCOMPARE(view.panels[2], QString("Offline"));
    QVERIFY(module.offline());
    QCOMPARE(module.address(), QString());
    QCOMPARE(probe.lookups, 0);
    QVERIFY(view.boxes.isEmpty());
}

void TestOwnAddress::panelShowsTheOwnAddress_data()
{
    QTest::addColumn<QStringList>("addresses"); // of the host name
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QString>("panel");
    QTest::newRow("private 192 skipped") << QStringList{"192.168.0.5", "217.80.4.1"} << QStringList{}
                                         << "Own IP: 217.80.4.1";
    QTest::newRow("the later one stays") << QStringList{"217.80.4.1", "62.1.2.3"} << QStringList{}
                                         << "Own IP: 62.1.2.3";
    // A host list holding only a 192 address, with no interface address, leaves the panel empty
    // rather than showing it.
    QTest::newRow("only 192 leaves the panel empty") << QStringList{"192.168.0.5"} << QStringList{} << "";
    QTest::newRow("other private ranges shown")
        << QStringList{"10.1.2.3", "172.16.0.1"} << QStringList{} << "Own IP: 172.16.0.1";
    QTest::newRow("prefix is text") << QStringList{"10.1.2.3", "192.0.2.7"} << QStringList{} << "Own IP: 10.1.2.3";
    QTest::newRow("no address") << QStringList{} << QStringList{} << "";

    // Debian lists the host name under 127.0.1.1.
    QTest::newRow("loopback name, interface with a real address")
        << QStringList{"127.0.1.1"} << QStringList{"217.80.4.1"} << "Own IP: 217.80.4.1";
    QTest::newRow("loopback name, no interface address") << QStringList{"127.0.0.1"} << QStringList{} << "";
    QTest::newRow("all of 127/8 is loopback")
        << QStringList{"127.255.3.4"} << QStringList{"62.1.2.3"} << "Own IP: 62.1.2.3";
    QTest::newRow("link-local skipped") << QStringList{"169.254.7.8"} << QStringList{"62.1.2.3"} << "Own IP: 62.1.2.3";
    QTest::newRow("neighbours of the skipped ranges shown")
        << QStringList{"128.0.0.1", "169.253.1.1", "169.255.1.1"} << QStringList{"62.1.2.3"} << "Own IP: 169.255.1.1";
    QTest::newRow("mixed list: the real address wins")
        << QStringList{"127.0.1.1", "217.80.4.1", "169.254.1.1", "192.168.0.5"} << QStringList{"62.1.2.3"}
        << "Own IP: 217.80.4.1";
    QTest::newRow("mixed list without a real address")
        << QStringList{"192.168.0.5", "127.0.1.1", "169.254.1.1"} << QStringList{"62.1.2.3"} << "Own IP: 62.1.2.3";
    // Interface addresses take the first usable one, unlike host-name addresses, where the later
    // one stays.
    QTest::newRow("first usable interface address")
        << QStringList{"127.0.1.1"} << QStringList{"169.254.1.1", "10.0.0.7", "62.1.2.3"} << "Own IP: 10.0.0.7";
    QTest::newRow("interface: a 192 address only when nothing else")
        << QStringList{"127.0.1.1"} << QStringList{"192.168.0.5", "217.80.4.1"} << "Own IP: 217.80.4.1";
    QTest::newRow("interface: the LAN address of a LAN machine")
        << QStringList{"127.0.1.1"} << QStringList{"169.254.1.1", "192.168.0.5"} << "Own IP: 192.168.0.5";
    QTest::newRow("only 192, also on the interface")
        << QStringList{"192.168.0.5"} << QStringList{"192.168.0.5"} << "Own IP: 192.168.0.5";
    QTest::newRow("interface with link-local only") << QStringList{} << QStringList{"169.254.1.1"} << "";
}

void TestOwnAddress::panelShowsTheOwnAddress()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, panel);
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = addresses;
    probe.interfaces = interfaces;
    RecordingView view;
    OwnAddress module(probe, view);
    module.UpdateOnlineState();
    QCOMPARE(view.panels[2], panel);
    // The mail takes the address the panel shows.
    QVERIFY(!module.offline());
    // "Own IP: " is 8 characters, so mid(8) leaves the bare address; an empty panel means an empty
    // address.
    QCOMPARE(module.address(), panel.startsWith("Own IP: ") ? panel.mid(8) : QString());
    QVERIFY(view.boxes.isEmpty());
}

void TestOwnAddress::secondCallWhileOnlineLooksNothingUp()
{
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    RecordingView view;
    OwnAddress module(probe, view);
    module.UpdateOnlineState();
    const int lookups = probe.lookups;
    QVERIFY(lookups > 0);
    module.UpdateOnlineState();
    // A second call while online reuses the first result, so the probe's lookup count must not
    // grow.
    QCOMPARE(probe.lookups, lookups);
}

ROOM_TEST_MAIN(TestOwnAddress)
#include "tst_ownaddress.moc"
