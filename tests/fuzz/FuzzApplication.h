#pragma once

#include <QByteArrayView>
#include <QCoreApplication>

// libFuzzer owns main(): the application object that QSettings and the event loop expect is made at the
// first input and lives until the process ends. The program's own diagnostics (a refused Config.ini key) come
// at many inputs: they are still formatted, then dropped.
inline void ensureFuzzApplication()
{
    static int argc = 1;
    static char name[] = "roomfuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    new QCoreApplication(argc, argv);
    static const QtMessageHandler standard =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && QByteArrayView(context.category).startsWith("roomserver"))
                return;
            standard(type, context, message);
        });
}

// A broken invariant is reported like a sanitizer finding: libFuzzer stores the input and stops.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            qFatal("fuzz check failed: %s (%s:%d)", #condition, __FILE__, __LINE__);                                   \
    } while (false)
