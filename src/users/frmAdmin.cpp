/*
 * The administrator's login dialog. When OK is pressed, the two boxes go to
 * AdminAccount::CheckLogin, and its answer decides whether the dialog closes, announces the login
 * or asks again.
 */
#include "users/frmAdmin.h"

#include "shell/MessageBox.h"
#include "shell/PictureButton.h"
#include "users/AdminAccount.h"
#include "users/EntryBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmAdmin::frmAdmin(const AdminAccount& account, QWidget* parent) : QDialog(parent), m_account(account)
{
    setObjectName(QStringLiteral("frmAdmin"));
    setWindowTitle(QStringLiteral("Admin"));

    // Text1 is a control array: index 1 holds the name, index 2 the password.
    m_name = entryBox("Text11", false);
    m_password = entryBox("Text12", true);
    m_cmdExit = pictureButton(QString(), "ok", "cmdExit");
    // As the default button, OK is pressed by Enter in either box.
    m_cmdExit->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(entryLabel(QStringLiteral("Name"), "Label1"), m_name);
    form->addRow(entryLabel(QStringLiteral("Password"), "Label2"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_cmdExit, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdExit, &QPushButton::clicked, this, &frmAdmin::cmdExit_Click);
}

void frmAdmin::cmdExit_Click()
{
    // On Accepted, loggedIn is emitted before close, so a receiver acts while the dialog still
    // exists. On Refused, both boxes are emptied and the name box gets the focus for a fresh try.
    switch (m_account.CheckLogin(m_name->text(), m_password->text())) {
    case AdminAccount::Login::Cancelled:
        close();
        return;
    case AdminAccount::Login::Accepted:
        emit loggedIn();
        close();
        return;
    case AdminAccount::Login::Refused:
        MessageBox::show(this, QStringLiteral("Either Password or User is unknown."), QMessageBox::Warning);
        m_name->clear();
        m_password->clear();
        m_name->setFocus();
        return;
    }
}
