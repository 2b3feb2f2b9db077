#pragma once

#include "UserStoreSetup.h"
#include "windows/AdminLoginWindow.h"
#include "windows/AdminWindows.h"
#include "windows/UserAdminWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

// Fixtures of the administrator and user window tests.

// A settings store with users and the user window on top of it.
struct UserWindowSetup : UserStoreSetup
{
    std::unique_ptr<UserAdminWindow> window;

    UserAdminWindow& open()
    {
        window = std::make_unique<UserAdminWindow>(users, accounts);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("user window not exposed");
        return *window;
    }
    QLineEdit* box(int index) const { return window->findChild<QLineEdit*>(QStringLiteral("txtUser%1").arg(index)); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QListWidget* list() const { return window->findChild<QListWidget*>("lstUser"); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void select(int position) const
    {
        list()->scrollToItem(list()->item(position));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(position)).center());
    }
    // Any character of the keyboard, umlauts included (QTest::keyClicks takes ASCII only).
    void type(int index, const QString& text) const
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box(index), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    QStringList slot(int number) const
    {
        return {users.GetUserField(UserName, number), users.GetUserField(UserPassword, number),
                users.GetUserField(UserEMail, number)};
    }
    QList<QStringList> allSlots() const
    {
        QList<QStringList> all;
        for (int number = 1; number <= MAX_USERS; ++number)
            all.append(slot(number));
        return all;
    }
    // The mode is nothing but the arrangement of the controls.
    QString mode() const
    {
        if (button("cmdOK2")->isVisible())
            return "newuser";
        if (button("cmdOK3")->isVisible())
            return "useredit";
        return box(1)->isVisible() ? "?" : "normal";
    }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names.append(list()->item(i)->text());
        return names;
    }
};

// The administrator windows over a fresh store, beside a stand-in for the main window.
struct AdminWindowsSetup
{
    TestFolder folder;
    SettingsStore store;
    IniFile ini{folder.iniPath()};
    UserDirectory users{store, ini};
    QWidget main;
    AdminWindows windows{main, store, ini, users};

    AdminWindowsSetup() { main.show(); }

    // The open window of the kind; none once it is closed and released.
    template <typename Window> Window* open()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main.findChild<Window*>();
    }
    QLineEdit* box(QWidget* window, const char* name) const { return window->findChild<QLineEdit*>(name); }
    void confirm(QWidget* window) const
    {
        QTest::mouseClick(window->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    }
    void registerAdmin(const QString& name, const QString& password)
    {
        store.SaveSetting("Admin", "Name", name);
        store.SaveSetting("Admin", "Password", scrambled(password));
    }
    void logIn(const QString& name, const QString& password)
    {
        windows.showLogin();
        auto* login = open<AdminLoginWindow>();
        QTest::keyClicks(box(login, "nameEdit"), name);
        QTest::keyClicks(box(login, "passwordEdit"), password);
        confirm(login);
    }
};
