#pragma once

#include <QString>
#include <QtGlobal>

// The program-wide state that several modules read and write.
struct SharedState
{
    bool ClientLoggedIn = false;
    QString CurrentUserName;
    // The connection's login was refused or answered with the login-data mail: it stays at the login
    // step, and its close is handled like a logged-in client's.
    bool LoginAnswered = false;
    bool ResetRequested = false;
    qint16 StatusTicks = 0;
    bool LoginMailActive = false;
};
