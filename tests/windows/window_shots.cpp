/*
 * Drives the windowed server through one scripted session and saves a framed picture of each
 * window it opens. The setup comes first: a fixed clock, an online network probe, a scripted SMTP
 * server, and a pseudo-terminal whose responder answers the server's bytes in place of the unit.
 * After that, each window is opened through its menu action or main-window call, found with
 * opened(), filled in with typed keys, saved through Shots and then closed. The order matters: the
 * settings windows come before hosting starts, the mail window comes once a client is logged in,
 * and the fire alert comes last. Wrong usage exits with 2; otherwise the exit is 1 if any step
 * failed.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "PseudoTerminal.h"
#include "ScriptedSmtpServer.h"
#include "ServerFixture.h"
#include "TestFolder.h"
#include "UserFixtures.h"
#include "WindowedServer.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/MailProgressWindow.h"
#include "windows/MailSettingsWindow.h"
#include "windows/PortSettingsWindow.h"
#include "windows/RoomSettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <atomic>

// Stages every window of the server as an operator meets it and saves a picture of it, the window manager's
// frame included, into the folder given. scripts/window-screenshots runs it under Xvfb with openbox.
namespace {

// Saves each picture as FOLDER/name.png and prints that path to standard output. A failure is
// written to standard error and sets a flag but does not stop the run, so one missing window does
// not cost the other pictures.
class Shots
{
public:
    explicit Shots(QString folder) : m_folder(std::move(folder)) {}

    bool save(QWidget* window, const QString& name)
    {
        // The grab copies whatever is on the screen inside the frame rectangle, so the window must
        // be on top and active before it is taken.
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return fail(name + QStringLiteral(": not shown"));
        QTest::qWait(500); // the frame of the window manager and the first paint
        // frameGeometry includes the window manager's decoration, which geometry leaves out.
        const QRect frame = window->frameGeometry();
        const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString file = m_folder + u'/' + name + QStringLiteral(".png");
        if (!shot.save(file))
            return fail(file + QStringLiteral(": not written"));
        QTextStream(stdout) << file << '\n';
        return true;
    }
    bool fail(const QString& why)
    {
        QTextStream(stderr) << "window_shots: " << why << '\n';
        m_failed = true;
        return false;
    }
    bool failed() const { return m_failed; }

private:
    QString m_folder;
    bool m_failed = false;
};

// Returns the first visible child of main of the given type, or nullptr. Pending deferred deletes
// are flushed first, so a window closed earlier and queued for deletion is no longer among the
// children.
template <typename Window> Window* opened(QWidget& main)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Window* window : main.findChildren<Window*>()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

// Sends real key clicks, so the text goes through the widget's own input handling as if it were
// typed.
void typeInto(QWidget* box, const QString& text)
{
    QTest::keyClicks(box, text);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: window_shots FOLDER\n";
        return 2;
    }
    Shots shots(QString::fromLocal8Bit(argv[1]));

    ScriptedSmtpServer smtp;
    PseudoTerminal unit;
    // The byte the responder sends back for '>'. It starts at 21 and is changed near the end to
    // raise the fire alert.
    std::atomic<char> temperature{21};
    // Maps each byte received from the server to the reply. A byte not listed gets an empty reply.
    unit.setResponder([&temperature](char byte) -> QByteArray {
        switch (byte) {
        case 'a':
            return "B";
        case '=':
            return QByteArray(1, static_cast<char>(1 + 4 + 16 + 128)); // lights 1 and 3, both motors moving
        case '>':
            return QByteArray(1, temperature.load());
        default:
            return {};
        }
    });

    TestFolder folder;
    // Device1 names a device that is not there, which the port window marks. The SendMail server
    // is the scripted SMTP server's address, so mail sent later reaches it.
    folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=/dev/ttyUSB0\r\n[RoomConfiguration]\r\n"
                                   "Port1=Ceiling\r\nPort2=Desk lamp\r\nPort3=Whiteboard\r\nPort4=Projector\r\n"
                                   "Port5=Blind\r\nPort6=Skylight\r\n[SendMail]\r\nServer=" +
                                       smtp.address().toLatin1() +
                                       "\r\nShowWindow=True\r\nHideWindow=False\r\nStartUp=DontMail\r\n"
                                       "[Web]\r\nEnabled=True\r\nPort=0\r\n");
    // A fixed clock makes the times shown in the pictures the same on every run.
    MockClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 30)));
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    // Shortened timings let the unit greet and be polled within the waits below; for example, the
    // wait before the main-window picture is 12 × 50 = 600 ms.
    Timing timing;
    timing.unitGreetingMs = 100;
    timing.unitPollMs = 50;
    WindowedServer server(folder.path(), clock, probe, timing);
    server.core.listener().setPort(0); // the server's own port may be taken on this machine
    // The administrator and users are stored before StartUp. Users take slots 1 to 3 and the
    // password is the name plus "pw", so Anna logs in with "Annapw", as the client does below.
    SettingsStore& store = server.core.settings();
    store.SaveSetting("Admin", "Name", "admin");
    store.SaveSetting("Admin", "Password", scrambled("pw"));
    UserDirectory& users = server.core.users();
    users.ClearUserSlots();
    const QStringList names = {"Anna", "Bert", "Carla"};
    for (int i = 0; i < names.size(); ++i)
        users.SaveUser(names[i], scrambled(names[i] + "pw"), names[i].toLower() + "@example.org", i + 1);
    MainWindow& main = server.window;
    server.StartUp();
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        shots.fail("the main window is not shown");

    // The administrator's windows.
    main.openAdminRegistration();
    // Each block runs only if its window was found. If it was not, no picture is taken and no
    // failure is recorded.
    if (auto* registration = opened<AdminRegistrationWindow>(main)) {
        typeInto(registration->findChild<QLineEdit*>("nameEdit"), "admin");
        shots.save(registration, "admin-registration");
        registration->reject();
    }
    main.findChild<QAction*>("mnuUser")->trigger();
    if (auto* login = opened<AdminLoginWindow>(main)) {
        typeInto(login->findChild<QLineEdit*>("nameEdit"), "admin");
        typeInto(login->findChild<QLineEdit*>("passwordEdit"), "pw");
        shots.save(login, "admin-login");
        // The next block looks for the user window that this login is expected to open; if that
        // window is absent, the block is skipped.
        QTest::mouseClick(login->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    }
    if (auto* user = opened<UserAdminWindow>(main)) {
        auto* list = user->findChild<QListWidget*>("lstUser");
        // Row 1 is the second user, Bert. Pressing Edit and typing into txtUser1 shows an edit in
        // progress.
        list->setCurrentRow(1);
        QTest::mouseClick(user->findChild<QPushButton*>("cmdEditUser"), Qt::LeftButton);
        QTest::keyClicks(user->findChild<QLineEdit*>("txtUser1"), "secret");
        shots.save(user, "user-administration");
        user->close();
    }

    // The settings windows; the port window marks the device that is not there.
    main.findChild<QAction*>("mnuPortSettings")->trigger();
    if (auto* port = opened<PortSettingsWindow>(main)) {
        shots.save(port, "port-settings");
        port->reject();
    }
    // Device1 is pointed at the pseudo-terminal only after the port picture is taken, so the room
    // window and the unit link below talk to the scripted unit.
    server.core.ini().WriteINI("Device1", unit.devicePath(), "Config");
    main.findChild<QAction*>("mnuRoomSettings")->trigger();
    if (auto* room = opened<RoomSettingsWindow>(main)) {
        shots.save(room, "room-settings");
        // A message box: Accept with a label missing.
        room->findChild<QLineEdit*>("txtPort4")->clear();
        // Clicking Exit with a label cleared brings up a modal box. The timer checks every 100 ms
        // for an active modal QMessageBox, saves it and accepts it. If the box runs its own event
        // loop, the timer fires inside that loop, so the click can return.
        QTimer waitForBox;
        QObject::connect(&waitForBox, &QTimer::timeout, &app, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                waitForBox.stop();
                shots.save(box, "message-box");
                box->accept();
            }
        });
        waitForBox.start(100);
        QTest::mouseClick(room->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
        // Closes the room window whether or not the Exit click already closed it.
        room->reject();
    }
    // A readable server name is shown for the picture. The SMTP address is restored right after,
    // so the address mail goes to the scripted server.
    server.core.ini().WriteINI("Server", "mail.example.org", "SendMail");
    main.findChild<QAction*>("mnuMailSettings")->trigger();
    if (auto* mail = opened<MailSettingsWindow>(main)) {
        shots.save(mail, "mail-settings");
        mail->reject();
    }
    server.core.ini().WriteINI("Server", smtp.address(), "SendMail");

    // The main window with the unit connected and a client logged in.
    server.core.listener().toggleHosting();
    server.core.unitLink().toggleUnitLink();
    // Waits up to 5 s for the unit to answer the greeting.
    if (!QTest::qWaitFor([&] { return server.core.unitLink().unitConnected(); }, 5000))
        shots.fail("the unit did not answer");
    TestClient client;
    // The client uses the actual listening port, because the port was set to 0 above.
    if (!client.connectTo(server.core.listener().listeningPort()) || !client.login("Anna", "Annapw"))
        shots.fail("the client could not log in");
    QTest::qWait(12 * timing.unitPollMs); // a temperature reading
    shots.save(&main, "main-window");

    // The mail window after the address mail, compact and expanded.
    main.findChild<QAction*>("mnuSend")->trigger();
    if (auto* mail = opened<MailProgressWindow>(main)) {
        // mailWindow() may still be null when the window opens, so both conditions are checked.
        // The wait lasts up to 10 s for the job to have an outcome.
        if (!QTest::qWaitFor([mail] { return mail->mailWindow() && mail->mailWindow()->jobOutcome(); }, 10000))
            shots.fail("the address mail did not end");
        shots.save(mail, "mail-window-compact");
        // cmdDefault switches to the expanded view, so the two pictures show both forms.
        QTest::mouseClick(mail->findChild<QPushButton*>("cmdDefault"), Qt::LeftButton);
        shots.save(mail, "mail-window");
        mail->reject();
    }
    // The fire alert, last: it ends the polling.
    temperature = 'T';
    if (!QTest::qWaitFor([&] { return server.core.unitLink().fireLockOut(); }, 5000))
        shots.fail("no fire alert");
    shots.save(&main, "main-window-fire");
    main.exitProgram();
    // Returns 1 if any step recorded a failure, even when every picture was written.
    return shots.failed() ? 1 : 0;
}
