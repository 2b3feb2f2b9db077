#include "windows/RetryCountdown.h"

#include <QTimer>

namespace {

constexpr int SecondMs = 1000;

} // namespace

RetryCountdown::RetryCountdown(QWidget* parent) : QLabel(parent), m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("unitRetry"));
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &RetryCountdown::showSecondsLeft);
    hide();
}

void RetryCountdown::setNextTry(int milliseconds)
{
    if (milliseconds < 0) {
        m_tick->stop();
        hide();
        return;
    }
    m_nextTry.setRemainingTime(milliseconds, Qt::PreciseTimer);
    showSecondsLeft();
    show();
}

void RetryCountdown::showSecondsLeft()
{
    const qint64 left = m_nextTry.remainingTime();
    // Whole seconds, rounded up: "1 s" until the try, never "0 s" before it.
    const qint64 seconds = (left + SecondMs - 1) / SecondMs;
    setText(QStringLiteral("AutoConnect: next try in %1 s").arg(seconds));
    // The next change of the text is where the count passes the next whole second.
    if (left > 0)
        m_tick->start(static_cast<int>(left - (seconds - 1) * SecondMs));
    else
        m_tick->stop();
}
