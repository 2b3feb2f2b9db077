/*
 * The administrator registration dialog, with Cancel as a way out. OK first checks for a name,
 * then hands the three boxes to AdminAccount::Register and either closes or warns through refuse.
 * Cancel, Escape and the window frame reject the dialog without ever calling Register.
 */
#include "windows/AdminRegistrationWindow.h"

#include "users/AdminAccount.h"
#include "users/InputRules.h"
#include "windows/EntryBox.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminRegistrationWindow::AdminRegistrationWindow(AdminAccount& account, QWidget* parent)
    : QDialog(parent), m_account(account)
{
    setObjectName(QStringLiteral("AdminRegistrationWindow"));
    setWindowTitle(QStringLiteral("Admin Registration"));

    m_text1 = entryBox("nameEdit", false);
    m_text2 = entryBox("passwordEdit", true);
    m_text3 = entryBox("repeatEdit", true);
    m_okButton = pictureOnlyButton("ok", "okButton", QStringLiteral("OK"));
    m_okButton->setDefault(true);
    auto* cancelButton = pictureOnlyButton("cancel", "cancelButton", QStringLiteral("Cancel"));
    // Without this, Cancel could become the default when it has the focus, and Enter would then
    // cancel instead of confirm.
    cancelButton->setAutoDefault(false);

    auto* purpose =
        new QLabel(QStringLiteral("Only the administrator registered here may open the user administration."));
    purpose->setObjectName(QStringLiteral("purposeLabel"));
    auto* form = new QFormLayout;
    // Each caption's mnemonic, such as Alt+N for &Name, moves the focus to the box beside it.
    form->addRow(entryLabel(QStringLiteral("&Name"), "offlineNote", m_text1), m_text1);
    form->addRow(entryLabel(QStringLiteral("&Password"), "passwordLabel", m_text2), m_text2);
    form->addRow(entryLabel(QStringLiteral("&Repeat Password"), "repeatLabel", m_text3), m_text3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(purpose);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_okButton, &QPushButton::clicked, this, &AdminRegistrationWindow::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AdminRegistrationWindow::confirm()
{
    // An empty form is no way out (that is Cancel): it would leave the server without an administrator.
    if (m_text1->text().isEmpty()) {
        MessageBox::show(this, QStringLiteral("Please fill in the 'Name' field."), QMessageBox::Warning);
        m_text1->setFocus();
        return;
    }
    // Only a non-empty name reaches Register; Cancelled and Stored both close the dialog.
    switch (m_account.Register(m_text1->text(), m_text2->text(), m_text3->text())) {
    case AdminAccount::Registration::Cancelled:
    case AdminAccount::Registration::Stored:
        close();
        return;
    case AdminAccount::Registration::RepeatEntries:
        refuse(QStringLiteral("Repeat entries!"));
        return;
    case AdminAccount::Registration::BrokenRule:
        // Register reports only that some rule was broken. brokenRule is asked again with the same
        // name and password to find which rule, and asSentence phrases it.
        refuse(InputRules::asSentence(AdminAccount::brokenRule(m_text1->text(), m_text2->text())));
        return;
    case AdminAccount::Registration::PasswordTooLong:
        refuse(m_account.passwordTooLongText());
        return;
    }
}

// Every refusal empties the password and repeat boxes and focuses the first of them, keeping the
// name so only the password needs retyping.
void AdminRegistrationWindow::refuse(const QString& message)
{
    MessageBox::show(this, message, QMessageBox::Warning);
    m_text2->clear();
    m_text3->clear();
    m_text2->setFocus();
}
