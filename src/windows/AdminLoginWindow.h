#pragma once

#include <QDialog>

class AdminAccount;
class QLineEdit;
class QPushButton;

// "Admin": the administrator's login, the only way to the user administration.
class AdminLoginWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AdminLoginWindow(const AdminAccount& account, QWidget* parent = nullptr);

signals:
    // Emitted before the window closes after a successful login.
    void loggedIn();

private:
    void confirm();

    const AdminAccount& m_account;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_okButton = nullptr;
};
