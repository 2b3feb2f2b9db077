#pragma once

#include <QDialog>

class QListWidget;
class QLineEdit;
class QPushButton;
class UserAccounts;
class UserDirectory;

// "User": creates, changes and deletes the users of the directory. Its mode is nothing but the arrangement
// of its controls last applied by SetMode.
class UserAdminWindow : public QDialog
{
    Q_OBJECT

public:
    // The window's load: initialises a directory never initialised, or lists its users. Each entry of the
    // list stands for its user and the slot the user was last seen in.
    UserAdminWindow(UserDirectory& users, UserAccounts& accounts, QWidget* parent = nullptr);

    // "normal", "newuser" or "useredit"; any other text changes nothing.
    void SetMode(const QString& mode);

signals:
    void changeAdminRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void txtUser_KeyPress(int index);
    // Enter moves on to the next box of the entry; in its last box it confirms the entry.
    void txtUser_Enter(int index);
    void cmdNewUser_Click();
    void cmdOK2_Click();
    void cmdEditUser_Click();
    void cmdOK3_Click();
    void cmdDelUser_Click();
    void showCount();
    void addEntry(const QString& name, int slot);
    int slotAt(int position) const;
    // -1 when no user is marked.
    int selectedPosition() const;
    void markNoUser();

    UserDirectory& m_users;
    UserAccounts& m_accounts;
    QListWidget* m_lstUser = nullptr;
    QLineEdit* m_txtUser[3] = {};
    QPushButton* m_cmdOK2 = nullptr;
    QPushButton* m_cmdOK3 = nullptr;
    QPushButton* m_cmdNewUser = nullptr;
    QPushButton* m_cmdEditUser = nullptr;
    QPushButton* m_cmdDelUser = nullptr;
    QPushButton* m_cmdOKUser = nullptr;
    bool m_passwordTyped = false;
    bool m_repeatTyped = false;
    bool m_eMailTyped = false;
};
