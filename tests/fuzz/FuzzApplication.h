#pragma once

#include <QCoreApplication>

// libFuzzer owns main(): the application object that QSettings and the event loop expect is made at the
// first input and lives until the process ends.
inline void ensureFuzzApplication()
{
    static int argc = 1;
    static char name[] = "roomfuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A broken invariant is reported like a sanitizer finding: libFuzzer stores the input and stops.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            qFatal("fuzz check failed: %s (%s:%d)", #condition, __FILE__, __LINE__);                                   \
    } while (false)
