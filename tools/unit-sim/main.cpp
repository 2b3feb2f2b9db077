// Plays the room's control unit on a pseudo-terminal, so the server can be run and tested without one.

#include "PtyLink.h"
#include "UnitSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe: the signal handler writes to index 1 and the event loop watches index 0.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only write() is called here, as it is async-signal-safe; with a full pipe the byte is
    // dropped, and one pending byte is enough to quit.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// The handler only writes to a pipe; the event loop then quits normally, so destructors remove the link.
bool quitOnSignals(QCoreApplication& app)
{
    // Non-blocking keeps the handler from stalling; close-on-exec keeps the pipe out of child
    // processes.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    // Any readable byte on the pipe ends the event loop.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // sa_flags stays zero, so SA_RESTART is off and a signal can interrupt blocking calls with
    // EINTR.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a reader that goes away must not kill us before the link is removed
    return true;
}

int fail(const QString& message)
{
    // Exit code 2 marks bad arguments or setup; a link that cannot be opened returns 1 instead.
    std::fprintf(stderr, "unit-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("unit-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates the room's control unit on a pseudo-terminal reachable at LINK.\n"
        "Commands on standard input, one per line: temp N | fire | switch 1-4 on|off | motor 5|6 left|right "
        "| reset"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("Path of the symlink to the unit's device."));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("Answer the greeting with E."));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer anything."));
    const QCommandLineOption errorState(QStringLiteral("error-state"),
                                        QStringLiteral("Answer the port-state request with E."));
    const QCommandLineOption fireAfter(QStringLiteral("fire-after"), QStringLiteral("Raise a fire after SECONDS."),
                                       QStringLiteral("seconds"));
    const QCommandLineOption temperature(QStringLiteral("temperature"),
                                         QStringLiteral("Temperature byte, 0 to 255 but not 84 (default 21)."),
                                         QStringLiteral("n"), QStringLiteral("21"));
    const QCommandLineOption motorSeconds(QStringLiteral("motor-seconds"),
                                          QStringLiteral("How long a motor runs (default 3)."),
                                          QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print no line per byte."));
    parser.addOptions({refuse, silent, errorState, fireAfter, temperature, motorSeconds, quiet});
    parser.process(app);

    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("exactly one link path expected (see --help)"));

    UnitOptions options;
    options.refuse = parser.isSet(refuse);
    options.silent = parser.isSet(silent);
    options.errorState = parser.isSet(errorState);
    bool ok = false;
    options.temperature = parser.value(temperature).toInt(&ok);
    // 84 is UnitModel::Fire's code, so a set temperature could be mistaken for a fire.
    if (!ok || options.temperature < 0 || options.temperature > 255 || options.temperature == UnitModel::Fire)
        return fail(QStringLiteral("--temperature must be 0 to 255 and not 84"));
    // Fractions are allowed: 1.5 becomes qRound64(1500.0) = 1500 ms; zero makes a motor arrive at
    // the first timer tick after it starts.
    const double motorS = parser.value(motorSeconds).toDouble(&ok);
    if (!ok || motorS < 0 || motorS > 3600)
        return fail(QStringLiteral("--motor-seconds must be 0 to 3600"));
    options.motorMs = qRound64(motorS * 1000);
    if (parser.isSet(fireAfter)) {
        const double fireS = parser.value(fireAfter).toDouble(&ok);
        if (!ok || fireS < 0 || fireS > 86400)
            return fail(QStringLiteral("--fire-after must be 0 to 86400"));
        // The delay counts from the simulator's construction, since its model is built at time 0
        // when its clock starts.
        options.fireAfterMs = qRound64(fireS * 1000);
    }

    // Set up before the link exists, so an early signal waits in the pipe and ends the loop as
    // soon as it runs, letting destructors remove the link.
    if (!quitOnSignals(app))
        return fail(QStringLiteral("cannot set up signal handling"));

    PtyLink link;
    const QString linkPath = parser.positionalArguments().constFirst();
    if (const QString error = link.open(linkPath); !error.isEmpty()) {
        std::fprintf(stderr, "unit-sim: %s\n", qPrintable(error));
        return 1;
    }
    UnitSimulator simulator(options, link, parser.isSet(quiet));
    // Printed only once the link exists, so a watching script can wait for this line before
    // opening the device.
    std::printf("ready %s -> %s\n", qPrintable(linkPath), qPrintable(link.slavePath()));
    std::fflush(stdout);
    // Starts operator input and handles a fire due at once before the event loop runs.
    simulator.start();

    const int code = app.exec();
    // The link is removed after this, when link goes out of scope.
    std::printf("stopped\n");
    std::fflush(stdout);
    return code;
}
