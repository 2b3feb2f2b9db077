#pragma once

#include <QString>
#include <QtGlobal>

// The program-wide state that several modules read and write.
struct SharedState
{
    bool ClientLoggedIn = false;
    QString CurrentUserName;
    bool ResetRequested = false;
    qint16 StatusTicks = 0;
    bool LoginMailActive = false;
};
