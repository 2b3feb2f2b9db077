#pragma once

#include <QDeadlineTimer>
#include <QLabel>

class QTimer;

// "AutoConnect: next try in N s" under the unit's display while the link waits for its next try; hidden
// otherwise. It counts down by itself once told when the try comes.
class RetryCountdown : public QLabel
{
    Q_OBJECT

public:
    explicit RetryCountdown(QWidget* parent = nullptr);

    // A negative value: no try is waiting.
    void setNextTry(int milliseconds);

private:
    void showSecondsLeft();

    QTimer* m_tick = nullptr;
    QDeadlineTimer m_nextTry;
};
