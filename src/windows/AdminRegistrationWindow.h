#pragma once

#include <QDialog>

class AdminAccount;
class QLineEdit;
class QPushButton;

// "Admin Registration": sets the administrator's name and password. It refuses an empty name and is left
// without storing anything by Cancel, Escape or its frame.
class AdminRegistrationWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AdminRegistrationWindow(AdminAccount& account, QWidget* parent = nullptr);

private:
    void confirm();
    void refuse(const QString& message);

    AdminAccount& m_account;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPushButton* m_okButton = nullptr;
};
