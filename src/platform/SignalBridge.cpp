#include "platform/SignalBridge.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int SignalCount = 65;

// Per signal, the end the handler writes to; -1 while nobody listens.
std::atomic<int> g_writers[SignalCount];

bool known(int signalNumber)
{
    return signalNumber > 0 && signalNumber < SignalCount;
}

} // namespace

SignalBridge::SignalBridge(int signalNumber, QObject* parent) : QObject(parent), m_signal(signalNumber)
{
    if (!known(m_signal) || ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair) != 0)
        return;
    m_notifier = new QSocketNotifier(m_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        if (::read(m_pair[1], &byte, 1) == 1)
            emit raised();
    });
    m_previousWriter = g_writers[m_signal].exchange(m_pair[0]);
    struct sigaction action = {};
    action.sa_handler = &SignalBridge::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(m_signal, &action, nullptr);
}

SignalBridge::~SignalBridge()
{
    if (m_pair[0] < 0)
        return;
    int mine = m_pair[0];
    // Only the notifier that holds the signal gives it back: to the one before it, or to the default.
    if (g_writers[m_signal].compare_exchange_strong(mine, m_previousWriter) && m_previousWriter < 0)
        signal(m_signal, SIG_DFL);
    for (int& fd : m_pair) {
        ::close(fd);
        fd = -1;
    }
}

void SignalBridge::handle(int signalNumber)
{
    // Only async-signal-safe work here: one byte into the socket pair.
    if (!known(signalNumber))
        return;
    const int writer = g_writers[signalNumber].load();
    const char byte = 1;
    if (writer >= 0) {
        [[maybe_unused]] const auto written = ::write(writer, &byte, 1);
    }
}
