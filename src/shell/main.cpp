/*
 * Starts the program: it picks the offscreen platform when no display is named, and builds the
 * main window with its clock and network probe. The event loop ends only when the window reports
 * that its shutdown has finished, not when the last window closes.
 */
#include "log/Clock.h"
#include "mail/NetworkProbe.h"
#include "shell/TerminationSignals.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QTextStream(stderr) << "roomserver: no display found, running on the offscreen platform\n";
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    const Clock clock;
    const NetworkProbe probe;
    frmMain window(QCoreApplication::applicationDirPath(), clock, probe);
    // Queued, so quit runs only after the emitting code has returned.
    QObject::connect(&window, &frmMain::shutdownFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, &frmMain::cmdExit_Click);
    window.StartUp();
    window.show();
    return app.exec();
}
