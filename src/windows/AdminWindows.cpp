/*
 * Creates each administrator window on demand and keeps it in a QPointer that its finished handler
 * clears. WA_DeleteOnClose frees the window, so the next call builds a fresh one. The login leads
 * to the user window, the user window can ask for the registration, and a login attempt with no
 * registered administrator becomes a registration.
 */
#include "windows/AdminWindows.h"

#include "windows/AdminLoginWindow.h"
#include "windows/AdminRegistrationWindow.h"
#include "windows/UserAdminWindow.h"
#include "windows/WindowPlaces.h"

AdminWindows::AdminWindows(QWidget& mainWindow, WindowPlaces& places, SettingsStore& store, const IniFile& ini,
                           UserDirectory& users, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_places(places), m_users(users), m_account(store, ini),
      m_accounts(store, users, ini)
{
}

// Members are destroyed after this body, so the open windows go while m_account and m_accounts,
// which they refer to, still exist. A closed window's pointer is already null, and deleting null
// does nothing.
AdminWindows::~AdminWindows()
{
    // The windows refer to the account and the directory; those still open go first.
    delete m_registration.data();
    delete m_login.data();
    delete m_user.data();
}

void AdminWindows::showRegistration()
{
    if (!m_registration) {
        m_registration = new AdminRegistrationWindow(m_account, &m_mainWindow);
        m_registration->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_registration, &QDialog::finished, this, [this] { m_registration = nullptr; });
    }
    // The main window stays in sight, with whatever it reports (a fire above all).
    userWindow()->hide();
    m_places.bringUp(m_registration);
}

void AdminWindows::showLogin()
{
    // Without an administrator no login can succeed.
    if (!m_account.isRegistered()) {
        showRegistration();
        return;
    }
    if (!m_login) {
        m_login = new AdminLoginWindow(m_account, &m_mainWindow);
        m_login->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_login, &AdminLoginWindow::loggedIn, this, &AdminWindows::showUserWindow);
        connect(m_login, &QDialog::finished, this, [this] { m_login = nullptr; });
    }
    m_places.bringUp(m_login);
}

void AdminWindows::showUserWindow()
{
    m_places.bringUp(userWindow());
}

UserAdminWindow* AdminWindows::userWindow()
{
    if (!m_user) {
        m_user = new UserAdminWindow(m_users, m_accounts, &m_mainWindow);
        m_user->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_user, &UserAdminWindow::changeAdminRequested, this, &AdminWindows::showRegistration);
        connect(m_user, &QDialog::finished, this, [this] { m_user = nullptr; });
    }
    return m_user;
}
