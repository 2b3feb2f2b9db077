#pragma once

#include <QObject>

#include <termios.h>

// The few terminal matters of the client: whether a descriptor is a terminal, echo off while a password
// is typed, and the signals that end it.
namespace Terminal {

bool isTerminal(int fd);

} // namespace Terminal

// Turns the echo of a terminal off until restore() or destruction; does nothing on other descriptors.
class EchoOff
{
public:
    explicit EchoOff(int fd);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    void restore();

private:
    int m_fd;
    bool m_active = false;
    termios m_saved{};
};

// Brings SIGINT, SIGTERM and SIGHUP into the event loop, so that the terminal is put right and the
// connection closed in ordinary code, not in a signal handler.
class SignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit SignalNotifier(QObject* parent = nullptr);

    bool isValid() const { return m_valid; }

Q_SIGNALS:
    void received(int signal);

private:
    void readPipe();

    bool m_valid = false;
};
