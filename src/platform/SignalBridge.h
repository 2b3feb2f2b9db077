#pragma once

#include <QObject>

class QSocketNotifier;

// Turns one POSIX signal into a Qt signal on the event loop: the handler only writes a byte into a socket
// pair that the event loop reads. A later notifier of the same signal takes it over until it is destroyed.
class SignalBridge : public QObject
{
    Q_OBJECT

public:
    explicit SignalBridge(int signalNumber, QObject* parent = nullptr);
    ~SignalBridge() override;

signals:
    void raised();

private:
    static void handle(int signalNumber);

    int m_signal;
    int m_pair[2] = {-1, -1};
    int m_previousWriter = -1;
    QSocketNotifier* m_notifier = nullptr;
};
