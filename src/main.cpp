#include "platform/Clock.h"
#include "platform/NetworkProbe.h"
#include "platform/TerminationSignals.h"
#include "windows/MainWindow.h"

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
    MainWindow window(QCoreApplication::applicationDirPath(), clock, probe);
    QObject::connect(&window, &MainWindow::shutdownFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, &MainWindow::exitProgram);
    window.StartUp();
    window.show();
    return app.exec();
}
