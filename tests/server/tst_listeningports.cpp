/*
 * Checks the lines the server reports for its client port and web client, and the web address the
 * view receives, using the fixture's probe to choose the online state, own addresses and
 * interfaces. Each case starts the server and hosting, then compares listeningPortLines() and
 * view.webAddress. Port=0 leaves the web port to the system, and it is read back through
 * webTransport()->localPort(). The host comes from the probe's addresses when online and from its
 * interfaces when offline, a certificate and key turn the scheme into https, and before hosting
 * there are neither lines nor an address.
 */
#include "ServerFixture.h"
#include "TestMain.h"
#include "ThrowawayCertificate.h"

#include <QRegularExpression>
#include <QTemporaryDir>

// Where clients reach the room, as start-up prints it and the window shows it once hosting has started.
class TestListeningPorts : public QObject
{
    Q_OBJECT

private slots:
    void linesAndWebAddress_data();
    void linesAndWebAddress();
    void tlsGivesHttps();
    void nothingBeforeHosting();
};

void TestListeningPorts::linesAndWebAddress_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("host");
    QTest::newRow("own address") << true << true << "203.0.113.7";
    QTest::newRow("offline: first interface") << true << false << "198.51.100.4";
    QTest::newRow("web client off") << false << true << "";
}

void TestListeningPorts::linesAndWebAddress()
{
    QFETCH(bool, web);
    QFETCH(bool, online);
    QFETCH(QString, host);
    ServerFixture f(web ? QByteArray("[Web]\r\nEnabled=True\r\nPort=0\r\n") : QByteArray());
    if (web)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
    f.probe.online = online;
    f.probe.addresses = {"203.0.113.7"};
    f.probe.interfaces = {"198.51.100.4"};
    f.server.StartUp();
    f.startHosting();

    QStringList expected{QStringLiteral("roomserver: client port %1").arg(f.port())};
    if (web) {
        const QString address = QStringLiteral("http://%1:%2/").arg(host).arg(f.server.webTransport()->localPort());
        expected.append("roomserver: web client " + address);
        QCOMPARE(f.view.webAddress, address);
    }
    QCOMPARE(f.server.listeningPortLines(), expected);
    QCOMPARE(f.view.webAddress.isEmpty(), !web);
}

void TestListeningPorts::tlsGivesHttps()
{
    QTemporaryDir keys;
    ThrowawayCertificate certificate;
    QString error;
    // Where no throwaway certificate can be made, the case is skipped rather than failed.
    if (!certificate.make(keys.path(), &error))
        QSKIP(qPrintable("no throwaway certificate: " + error));
    ServerFixture f("[Web]\r\nEnabled=True\r\nPort=0\r\nCertificate=" + certificate.certificateFile().toUtf8() +
                    "\r\nKey=" + certificate.keyFile().toUtf8() + "\r\n");
    f.probe.online = true;
    f.probe.addresses = {"203.0.113.7"};
    f.server.StartUp();
    f.startHosting();
    QCOMPARE(f.view.webAddress, QStringLiteral("https://203.0.113.7:%1/").arg(f.server.webTransport()->localPort()));
}

void TestListeningPorts::nothingBeforeHosting()
{
    ServerFixture f("[Web]\r\nEnabled=True\r\nPort=0\r\n");
    f.server.StartUp();
    QVERIFY(f.server.listeningPortLines().isEmpty());
    QVERIFY(f.view.webAddress.isEmpty());
}

ROOM_TEST_MAIN(TestListeningPorts)
#include "tst_listeningports.moc"
