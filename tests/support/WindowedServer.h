/*
 * Builds the server core and its main window the way the program does, with a relay in between
 * that passes the core's view calls on to the window. Members are constructed in declaration
 * order: the relay before the core that is given it, and the core before the window that is built
 * from the core's parts. The window's exit request is wired to the core's Shutdown.
 */
#pragma once

#include "platform/Timing.h"
#include "server/ServerCore.h"
#include "server/ViewRelay.h"
#include "windows/MainWindow.h"

// The core and its main window, put together as the program does.
class WindowedServer
{
public:
    WindowedServer(const QString& programFolder, const Clock& clock, const NetworkProbe& probe)
        : core(programFolder, relay, clock, probe, Timing()),
          window({core.listener(), core.unitLink(), core.mailer(), core.ini(), core.settings(), core.users(),
                  core.serial(), core.session(), core.log(), clock})
    {
        // The window is attached only once it exists; until then the relay has no view to pass
        // calls to.
        relay.attach(&window);
        // Closing the window through its exit request shuts the core down, as it does in the
        // program.
        QObject::connect(&window, &MainWindow::exitRequested, &core, &ServerCore::Shutdown);
    }
    // Members are destroyed in reverse order, window first; detaching it beforehand keeps the
    // relay from pointing at a destroyed window while the core is torn down.
    ~WindowedServer() { relay.attach(nullptr); }

    void StartUp() { core.StartUp(); }

    ViewRelay relay;
    ServerCore core;
    MainWindow window;
};
