/*
 * Handles the client's terminal matters: checking descriptors, switching echo off with the old
 * settings kept for restore, and carrying signals through a self-pipe. The handler only writes the
 * signal number as one byte into a non-blocking pipe; a QSocketNotifier on the read end lets
 * readPipe() emit received() inside the event loop.
 */
#include "Terminal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shared by every SignalNotifier; -1 until the first one creates the pipe.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

bool Terminal::isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

EchoOff::EchoOff(int fd) : m_fd(fd)
{
    if (::tcgetattr(fd, &m_saved) != 0)
        return;
    termios quiet = m_saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // m_active is true only if the change took effect, so restore() writes the saved settings back
    // only then.
    m_active = ::tcsetattr(fd, TCSANOW, &quiet) == 0;
}

EchoOff::~EchoOff()
{
    restore();
}

void EchoOff::restore()
{
    if (m_active)
        ::tcsetattr(m_fd, TCSANOW, &m_saved);
    m_active = false;
}

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent)
{
    // A later SignalNotifier reuses the pipe that already exists.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalNotifier::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    m_valid = true;
}

void SignalNotifier::readPipe()
{
    unsigned char byte = 0;
    // Drains every queued byte; on the non-blocking pipe, read fails once it is empty and the loop
    // ends.
    while (::read(signalPipe[0], &byte, 1) == 1)
        Q_EMIT received(byte);
}
