/*
 * The administrator's login dialog. OK hands the name and password to AdminAccount::CheckLogin,
 * and the answer either closes the dialog, announces the login through loggedIn, or asks again.
 */
#include "windows/AdminLoginWindow.h"

#include "users/AdminAccount.h"
#include "windows/EntryBox.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminLoginWindow::AdminLoginWindow(const AdminAccount& account, QWidget* parent) : QDialog(parent), m_account(account)
{
    setObjectName(QStringLiteral("AdminLoginWindow"));
    setWindowTitle(QStringLiteral("Admin"));

    // Text1 is a control array: index 1 holds the name, index 2 the password.
    m_name = entryBox("nameEdit", false);
    m_password = entryBox("passwordEdit", true);
    m_okButton = pictureButton(QString(), "ok", "okButton");
    // As the default button, OK is pressed by Enter in either box.
    m_okButton->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(entryLabel(QStringLiteral("Name"), "offlineNote"), m_name);
    form->addRow(entryLabel(QStringLiteral("Password"), "passwordLabel"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_okButton, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_okButton, &QPushButton::clicked, this, &AdminLoginWindow::confirm);
}

void AdminLoginWindow::confirm()
{
    // loggedIn is emitted before close, so AdminWindows brings up the user window while this
    // dialog still exists.
    switch (m_account.CheckLogin(m_name->text(), m_password->text())) {
    case AdminAccount::Login::Cancelled:
        close();
        return;
    case AdminAccount::Login::Accepted:
        emit loggedIn();
        close();
        return;
    // A refusal names neither box as the wrong one; it empties both and puts the focus back in the
    // name box.
    case AdminAccount::Login::Refused:
        MessageBox::show(this, QStringLiteral("Either Password or User is unknown."), QMessageBox::Warning);
        m_name->clear();
        m_password->clear();
        m_name->setFocus();
        return;
    }
}
