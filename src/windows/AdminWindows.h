#pragma once

#include <QObject>
#include <QPointer>

#include "users/AdminAccount.h"
#include "users/UserAccounts.h"

class IniFile;
class SettingsStore;
class UserDirectory;
class QWidget;
class AdminLoginWindow;
class AdminRegistrationWindow;
class UserAdminWindow;
class WindowPlaces;

// The administrator registration, the administrator login and the user administration, and what they
// do to each other and to the main window. Each window is created on first use and released when it
// closes; the user window loaded hidden by a registration stays loaded until it closes. The windows are
// windows of their own on top of the main window, which releases any that is still pending at its end.
class AdminWindows : public QObject
{
    Q_OBJECT

public:
    AdminWindows(QWidget& mainWindow, WindowPlaces& places, SettingsStore& store, const IniFile& ini,
                 UserDirectory& users, QObject* parent = nullptr);
    ~AdminWindows() override;

    // Hides the user window (loading it, which initialises a directory never initialised); the main window
    // stays shown.
    void showRegistration();
    // A successful login shows the user window. While no administrator is registered, the registration
    // opens instead.
    void showLogin();

private:
    void showUserWindow();
    UserAdminWindow* userWindow();

    QWidget& m_mainWindow;
    WindowPlaces& m_places;
    UserDirectory& m_users;
    AdminAccount m_account;
    UserAccounts m_accounts;
    QPointer<AdminRegistrationWindow> m_registration;
    QPointer<AdminLoginWindow> m_login;
    QPointer<UserAdminWindow> m_user;
};
