/*
 * Tests the room settings window, which edits six port labels kept under Port1 to Port6 in the
 * RoomConfiguration section of the INI store. Each test opens the window on a fresh fixture, edits
 * the txtPort boxes found by box() and presses a button. It then checks the stored values through
 * stored(), the message boxes recorded in m_boxes and, where a client is logged in, the label
 * lines sent to it. An accepted window deletes itself, which the tests see through QPointer.
 */
#include "MessageBoxRecorder.h"
#include "ServerFixture.h"
#include "WindowTestMain.h"
#include "windows/RoomSettingsWindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

QLineEdit* box(QWidget& window, int port)
{
    return window.findChild<QLineEdit*>(QStringLiteral("txtPort%1").arg(port));
}

QString stored(ServerFixture& f, int port)
{
    return f.server.ini().ReadINI(QStringLiteral("Port%1").arg(port), "RoomConfiguration");
}

} // namespace

class TestRoomSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstOpeningStoresDefaultsEvenWhenCancelled();
    void acceptShortensAndAnnounces();
    void emptyBoxIsRefused();
    void missingKeyOpensEmpty();
    void blanksCountAsContent();
    void defaultButtonStoresNothingUntilAccept();

private:
    // Records each message box the window shows; init() clears it so each test counts only its own
    // boxes.
    MessageBoxRecorder m_boxes;
};

void TestRoomSettings::init()
{
    m_boxes.clear();
}

void TestRoomSettings::firstOpeningStoresDefaultsEvenWhenCancelled()
{
    ServerFixture f;
    QPointer<RoomSettingsWindow> window = new RoomSettingsWindow(f.server.ini(), f.server.session(), f.server.log());
    window->show();
    QCOMPARE(window->windowTitle(), QString("Room Settings"));
    const QStringList defaults = {"Light1", "Light2", "Light3", "Light4", "Shutter", "Window"};
    for (int port = 1; port <= 6; ++port) {
        // With no Config.ini, opening alone writes the six defaults, so they are stored before any
        // button is pressed.
        QCOMPARE(box(*window, port)->text(), defaults[port - 1]);
        QCOMPARE(stored(f, port), defaults[port - 1]);
    }
    // Closing through this button leaves the stored defaults in place.
    QTest::mouseClick(window->findChild<QPushButton*>("CommandButton1"), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(stored(f, 5), QString("Shutter"));
}

void TestRoomSettings::acceptShortensAndAnnounces()
{
    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    TestClient client;
    QVERIFY(client.connectTo(f.port()));
    QVERIFY(client.login("Anna", "Secret"));
    QPointer<RoomSettingsWindow> window = new RoomSettingsWindow(f.server.ini(), f.server.session(), f.server.log());
    window->show();
    box(*window, 1)->setFocus();
    // Focus selects the whole text, so the typed letters replace the default label instead of
    // being added to it.
    QTRY_VERIFY(box(*window, 1)->hasSelectedText());
    QTest::keyClicks(box(*window, 1), "ABCDEFGHIJKLM"); // 13: kept
    box(*window, 2)->setText("ABCDEFGHIJKLMN");         // 14: first 12 and "."
    QTest::keyClick(box(*window, 2), Qt::Key_Return);
    QTRY_VERIFY(window.isNull());
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(stored(f, 1), QString("ABCDEFGHIJKLM"));
    QCOMPARE(stored(f, 2), QString("ABCDEFGHIJKL."));
    // The logged-in client receives all six labels again, unchanged ones included.
    QCOMPARE(client.readLines(6),
             (QStringList{"[LABEL_PORT1]ABCDEFGHIJKLM", "[LABEL_PORT2]ABCDEFGHIJKL.", "[LABEL_PORT3]Light3",
                          "[LABEL_PORT4]Light4", "[LABEL_PORT5]Shutter", "[LABEL_PORT6]Window"}));
    QCOMPARE(f.log().count("Server         [LABEL_PORT"), 12); // at login and at accept
}

void TestRoomSettings::emptyBoxIsRefused()
{
    ServerFixture f;
    QPointer<RoomSettingsWindow> window = new RoomSettingsWindow(f.server.ini(), f.server.session(), f.server.log());
    window->show();
    // One empty box refuses the whole accept: the warning shows, the window stays open, and even
    // the changed first label is neither stored nor announced.
    box(*window, 3)->clear();
    box(*window, 1)->setText("Changed");
    QTest::mouseClick(window->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Please fill in every 'Port'-field!"));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
    QVERIFY(!window.isNull());
    QCOMPARE(stored(f, 1), QString("Light1"));
    QVERIFY(!f.log().contains("[LABEL_PORT"));
    // The window did not close itself, so the test deletes it.
    delete window;
}

void TestRoomSettings::missingKeyOpensEmpty()
{
    ServerFixture f;
    f.folder.writeFile("Config.ini", "[RoomConfiguration]\r\nPort1=A\r\nPort2=B\r\nPort3=C\r\nPort5=E\r\nPort6=F\r\n");
    RoomSettingsWindow window(f.server.ini(), f.server.session(), f.server.log());
    // A missing key opens as an empty box, and nothing is written for it because the other keys
    // already exist.
    QCOMPARE(box(window, 4)->text(), QString());
    QCOMPARE(box(window, 5)->text(), QString("E"));
    QCOMPARE(stored(f, 4), QString());
}

void TestRoomSettings::blanksCountAsContent()
{
    ServerFixture f;
    QPointer<RoomSettingsWindow> window = new RoomSettingsWindow(f.server.ini(), f.server.session(), f.server.log());
    // Blanks alone do not count as empty, so the accept passes without a warning.
    box(*window, 6)->setText("   ");
    QTest::mouseClick(window->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QVERIFY(m_boxes.isEmpty());
    QTRY_VERIFY(window.isNull());
}

void TestRoomSettings::defaultButtonStoresNothingUntilAccept()
{
    ServerFixture f;
    f.folder.writeFile("Config.ini",
                       "[RoomConfiguration]\r\nPort1=A\r\nPort2=B\r\nPort3=C\r\nPort4=D\r\nPort5=E\r\nPort6=F\r\n");
    QPointer<RoomSettingsWindow> window = new RoomSettingsWindow(f.server.ini(), f.server.session(), f.server.log());
    // The default button refills the boxes but writes nothing; the defaults reach the INI store
    // only when the exit button accepts.
    QTest::mouseClick(window->findChild<QPushButton*>("cmdDefault"), Qt::LeftButton);
    QCOMPARE(box(*window, 5)->text(), QString("Shutter"));
    QCOMPARE(stored(f, 5), QString("E"));
    QTest::mouseClick(window->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(stored(f, 5), QString("Shutter"));
}

ROOM_WINDOW_TEST_MAIN(TestRoomSettings)
#include "tst_roomsettingswindow.moc"
