#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads lines from a descriptor (standard input) as they come, through the event loop. A last line
// without its line end still counts when the input ends.
class LineReader : public QObject
{
    Q_OBJECT

public:
    explicit LineReader(int fd, QObject* parent = nullptr);

    // Nothing more is read or reported.
    void stop();

Q_SIGNALS:
    void lineRead(const QString& line);
    void ended();

private:
    void readAvailable();

    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    bool m_stopped = false;
    QByteArray m_pending;
};
