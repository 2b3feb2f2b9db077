#pragma once

#include <QDateTime>

// The one source of the current date and time, so that tests can move time on.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
