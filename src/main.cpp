// roomserver: the server with its windows; with --headless the core alone, loading none of Qt's GUI
// libraries, for a service on a machine without a desktop.

#include "WindowedEntry.h"
#include "platform/Clock.h"
#include "platform/NetworkProbe.h"
#include "platform/TerminationSignals.h"
#include "platform/Timing.h"
#include "server/HeadlessView.h"
#include "server/ServerCore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <variant>

namespace {

// The status for a bad command line, which keeps it apart from the 1 that runWindowed returns.
constexpr int UsageError = 2;

const char* const HelpText = R"(Usage: roomserver [--headless] [--program-folder DIR]

Without options the server starts with its windows and keeps Config.ini and the day's protocol log
in the folder of the executable. Without a display it runs as with --headless.

Options:
  --headless             run without any window, e.g. as a service: what a message box would
                         say goes to standard error (category roomserver.operator)
  --program-folder DIR   keep Config.ini and the day's protocol log in DIR
  -h, --help             this text
)";

struct StartOptions
{
    bool help = false;
    bool headless = false;
    QString programFolder; // empty: the executable's folder
};

// The options, or the text of the usage error. Read before any application object exists, because the
// kind of application depends on them.
std::variant<StartOptions, QString> parseOptions(int argc, char** argv)
{
    // argv is converted by hand because no application object exists yet; argv[0] stays first
    // because parse() takes the first entry as the program name.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption headless(QStringLiteral("headless"), QString());
    const QCommandLineOption programFolder(QStringLiteral("program-folder"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, headless, programFolder});
    // parse() reports a usage error as text, where process() would print it and end the program
    // inside the parser.
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
    // A repeated folder is refused, because value() would quietly take the last one.
    if (parser.values(programFolder).size() > 1)
        return QStringLiteral("--program-folder is given more than once");
    StartOptions options;
    options.help = parser.isSet(help);
    options.headless = parser.isSet(headless);
    if (parser.isSet(programFolder)) {
        const QFileInfo folder(parser.value(programFolder));
        // The folder must already exist, and it is kept absolute so that a relative path stays
        // tied to the start-up directory.
        if (!folder.isDir())
            return QStringLiteral("the program folder %1 is not a folder").arg(parser.value(programFolder));
        options.programFolder = folder.absoluteFilePath();
    }
    return options;
}

bool displayFound()
{
    // Any of these variables set counts as a display, even one that names no reachable server;
    // QT_QPA_PLATFORM also covers a platform plugin chosen by hand.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runHeadless(int& argc, char** argv, const QString& programFolder)
{
    // Only a QCoreApplication, so no GUI library is loaded; it is declared before core and so
    // outlives it.
    QCoreApplication app(argc, argv);
    const Clock clock;
    const NetworkProbe probe;
    HeadlessView view;
    // applicationDirPath() needs the application object above, so this fallback can only be
    // computed here.
    ServerCore core(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder, view, clock,
                    probe, Timing());
    TerminationSignals termination;
    // core is the connection's context, so the handler dies with core; Shutdown runs before quit()
    // ends app.exec().
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &core, [&core] {
        core.Shutdown();
        QCoreApplication::quit();
    });
    core.StartUp();
    return app.exec();
}

// The module beside the executable (a build folder), else in the library folder of an installation.
int runWindowed(int& argc, char** argv, const QString& programFolder)
{
    // Resolving /proc/self/exe, which exists on Linux, finds the real binary, so a symbolic link
    // to the server still finds the module beside its target.
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QDir folder = QFileInfo(binary).absoluteDir();
    QStringList failures;
    for (const QString& path : {folder.filePath(QStringLiteral(ROOM_WINDOWS_MODULE)),
                                folder.filePath(QStringLiteral(ROOM_WINDOWS_MODULE_INSTALLED))}) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        // A module that exists but does not load or lacks the entry symbol adds its error and the
        // next path is tried; the first that resolves runs, and its result is returned.
        const auto run = reinterpret_cast<RunWindowed>(module.resolve(RunWindowedSymbol));
        if (run)
            return run(argc, argv, programFolder);
        failures.append(module.errorString());
    }
    // failures is empty only when neither path exists, which selects the not-installed text.
    std::fprintf(stderr, "roomserver: the windows cannot be loaded (%s); roomserver --headless runs without them\n",
                 failures.isEmpty() ? "the module " ROOM_WINDOWS_MODULE " is not installed"
                                    : qUtf8Printable(failures.join(QStringLiteral("; "))));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The options come first, because they decide which kind of application object is built.
    const std::variant<StartOptions, QString> parsed = parseOptions(argc, argv);
    if (const QString* error = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "roomserver: %s (see --help)\n", qUtf8Printable(*error));
        return UsageError;
    }
    const StartOptions& options = std::get<StartOptions>(parsed);
    if (options.help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (options.headless)
        return runHeadless(argc, argv, options.programFolder);
    // With no display variable set, the headless core runs instead of the windows, with a note on
    // standard error.
    if (!displayFound()) {
        std::fputs("roomserver: no display found, running without windows (as --headless)\n", stderr);
        return runHeadless(argc, argv, options.programFolder);
    }
    return runWindowed(argc, argv, options.programFolder);
}
