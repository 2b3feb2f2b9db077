#pragma once

#include "platform/Clock.h"

// A clock that stands still until the test moves it.
class MockClock : public Clock
{
public:
    explicit MockClock(QDateTime start = QDateTime(QDate(2002, 12, 4), QTime(14, 5, 30))) : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
