#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

class QSocketNotifier;

// The unit's end of a serial line inside a test: the code under test opens devicePath() as its serial port,
// the test reads what arrived and answers. Reading happens on a thread of its own, so the responder answers
// at once even while the code under test blocks its own thread waiting for the answer.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_devicePath; }

    // Takes every byte received so far; if there is none, waits up to waitMs for the first one.
    QByteArray readAvailable(int waitMs = 0);
    // Waits, running the event loop, until count bytes are waiting to be taken.
    bool waitForBytes(int count, int timeoutMs);
    void send(const QByteArray& bytes);
    // Called on the terminal's thread for each received byte; what it returns is sent back at once.
    // Received bytes are still kept for readAvailable().
    void setResponder(std::function<QByteArray(char)> responder);
    // The device vanishes: the code under test sees its port hang up.
    void closeMaster();

private:
    void readMaster();
    qsizetype waiting() const;

    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    QThread m_thread;
    QObject m_context; // lives on m_thread and owns the notifier there
    QSocketNotifier* m_notifier = nullptr;
    mutable QMutex m_mutex;
    QByteArray m_received;
    std::function<QByteArray(char)> m_responder;
};
