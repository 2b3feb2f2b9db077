#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "TestFolder.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "config/SettingsStore.h"
#include "windows/RoomSettingsWindow.h"
#include "windows/WindowPlaces.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

// Where the windows open: the first time centred on the main window, then where the operator left them, also
// in the next run; the main window with the size and place of the last run.
class TestWindowPlaces : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowKeepsSizeAndPlaceBetweenRuns();
    void windowsOpenCentredThenWhereLeft();
    void placeNoScreenShowsIsGivenUp();
};

namespace {

struct Run
{
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer server;

    explicit Run(const TestFolder& folder) : server(folder.path(), clock, probe)
    {
        server.StartUp();
        server.window.show();
    }
    RoomSettingsWindow* openRoomSettings()
    {
        server.window.findChild<QAction*>("mnuRoomSettings")->trigger();
        return server.window.findChild<RoomSettingsWindow*>();
    }
};

// Centred on the main window, give or take the frame, which is known only once the window is shown.
bool centredOn(const QWidget* window, const QWidget* main)
{
    return (window->frameGeometry().center() - main->frameGeometry().center()).manhattanLength() <= 6;
}

} // namespace

void TestWindowPlaces::mainWindowKeepsSizeAndPlaceBetweenRuns()
{
    TestFolder folder;
    const QRect left(40, 50, 700, 450);
    {
        Run first(folder);
        first.server.window.setGeometry(left);
        QTRY_COMPARE(first.server.window.geometry(), left);
        first.server.window.exitProgram();
    }
    Run second(folder);
    QCOMPARE(second.server.window.geometry(), left);
    // A file of the program's own: the settings store holds only its own sections.
    QVERIFY(!folder.readFile("settings/RoomControl/Server.conf").contains("Geometry"));
    QVERIFY(QSettings(WindowPlaces::defaultFilePath(), QSettings::IniFormat).contains("MainWindow/Geometry"));
}

void TestWindowPlaces::windowsOpenCentredThenWhereLeft()
{
    TestFolder folder;
    const QPoint moved(20, 30);
    {
        Run first(folder);
        first.server.window.setGeometry(60, 40, 640, 420);
        QPointer<RoomSettingsWindow> room = first.openRoomSettings();
        QVERIFY(room->isVisible());
        QVERIFY(centredOn(room, &first.server.window));
        room->move(moved);
        QTest::mouseClick(room->findChild<QPushButton*>("CommandButton1"), Qt::LeftButton);
        QTRY_VERIFY(!room);
        QCOMPARE(first.openRoomSettings()->pos(), moved);
        first.server.window.exitProgram();
    }
    Run second(folder);
    QCOMPARE(second.openRoomSettings()->pos(), moved);
}

void TestWindowPlaces::placeNoScreenShowsIsGivenUp()
{
    TestFolder folder;
    QSettings(WindowPlaces::defaultFilePath(), QSettings::IniFormat)
        .setValue("RoomSettingsWindow/Position", QPoint(-4000, -3000));
    Run run(folder);
    run.server.window.setGeometry(60, 40, 640, 420);
    QVERIFY(centredOn(run.openRoomSettings(), &run.server.window));
}

ROOM_WINDOW_TEST_MAIN(TestWindowPlaces)
#include "tst_windowplaces.moc"
