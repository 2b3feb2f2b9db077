#include "WindowedEntry.h"
#include "platform/Clock.h"
#include "platform/NetworkProbe.h"
#include "platform/TerminationSignals.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"
#include "server/ViewRelay.h"
#include "windows/MainWindow.h"

#include <QApplication>

namespace {

QtMessageHandler g_nextHandler = nullptr;

// Qt's offscreen platform (a windowed run without a screen, as in the tests) says at every window what it
// cannot do there, and that it has no runtime folder: news to nobody.
void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_nextHandler(type, context, message);
}

} // namespace

int roomserverRunWindowed(int& argc, char** argv, const QString& programFolder)
{
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        g_nextHandler = qInstallMessageHandler(&dropOffscreenNotes);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // The core first: it runs without any window. The window is then told what the core does.
    const Clock clock;
    const NetworkProbe probe;
    ViewRelay view;
    ServerCore core(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder, view, clock,
                    probe, Timing());

    MainWindow window({core.listener(), core.unitLink(), core.mailer(), core.ini(), core.settings(), core.users(),
                       core.serial(), core.session(), core.log(), clock});
    view.attach(&window);
    QObject::connect(&window, &MainWindow::exitRequested, &core, [&core, &app] {
        core.Shutdown();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, &MainWindow::exitProgram);

    core.StartUp();
    window.show();
    const int status = app.exec();
    view.attach(nullptr);
    return status;
}
