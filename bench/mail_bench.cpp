// Times the address mail to sixteen users against the SMTP server named on the command line:
// wall time and processor time of each run, as one JSON object on standard output.
#include "FakeNetworkProbe.h"
#include "RecordingView.h"
#include "mail/Mailer.h"
#include "platform/Clock.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"
#include "users/PasswordScrambler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

// Processor time this process has used so far, user and system together: seconds and microseconds
// are summed apart, so 1 s 600000 µs user and 0 s 500000 µs system give 2.1.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: mail-bench SMTP-ADDRESS [RUNS]\n";
        return 2;
    }
    // A second argument that is not a number gives 0 runs and empty arrays; without it there are
    // 5.
    const int runs = argc > 2 ? QString(argv[2]).toInt() : 5;
    QTemporaryDir folder;
    // Native user-scope settings files now go into the temporary folder, so the bench's users live
    // only there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("settings"));
    const Clock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    view.panels[2] = QStringLiteral("Own IP: 217.80.4.1");
    ServerCore server(folder.path(), view, clock, probe, Timing());
    // The address from the command line becomes key Server of section SendMail.
    server.ini().WriteINI("Server", QString::fromLocal8Bit(argv[1]), "SendMail");
    // Slots 1 to 16 each get a user with the scrambled password "pw" and a local address, so the
    // address mail has sixteen recipients.
    for (int slot = 1; slot <= 16; ++slot)
        server.users().SaveUser(QStringLiteral("user%1").arg(slot), *ScramblePassword("pw", DefaultKeySentence()),
                                QStringLiteral("user%1@localhost").arg(slot), slot);

    QStringList walls, processors;
    for (int run = 0; run < runs; ++run) {
        const double processorBefore = processorSeconds();
        QElapsedTimer wall;
        wall.start();
        // Wall time is measured around this one call, and processor time as the difference of the
        // process totals before and after it.
        server.mailer().SendMailJob(Mailer::AddressMail, {}, {}, {});
        // Nanoseconds to seconds with four decimals: 1234567890 ns gives "1.2346".
        walls.append(QString::number(wall.nsecsElapsed() / 1e9, 'f', 4));
        processors.append(QString::number(processorSeconds() - processorBefore, 'f', 4));
    }
    // Two arrays, as in {"wall_s": [0.5000, 0.4800], "processor_s": [0.1200, 0.1100]}.
    QTextStream(stdout) << "{\"wall_s\": [" << walls.join(", ") << "], \"processor_s\": [" << processors.join(", ")
                        << "]}\n";
    return 0;
}
