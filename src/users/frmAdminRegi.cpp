/*
 * The administrator registration dialog. OK hands the name and both password boxes to
 * AdminAccount::Register. The dialog closes on Cancelled or Stored and otherwise warns through
 * refuse.
 */
#include "users/frmAdminRegi.h"

#include "shell/MessageBox.h"
#include "shell/PictureButton.h"
#include "users/AdminAccount.h"
#include "users/EntryBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmAdminRegi::frmAdminRegi(AdminAccount& account, QWidget* parent) : QDialog(parent), m_account(account)
{
    setObjectName(QStringLiteral("frmAdminRegi"));
    setWindowTitle(QStringLiteral("Admin Registration"));

    m_text1 = entryBox("Text1", false);
    m_text2 = entryBox("Text2", true);
    m_text3 = entryBox("Text3", true);
    m_cmdExit = pictureButton(QString(), "ok", "cmdExit");
    // As the default button, OK is pressed by Enter in any of the three boxes.
    m_cmdExit->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(entryLabel(QStringLiteral("Name"), "Label1"), m_text1);
    form->addRow(entryLabel(QStringLiteral("Password"), "Label20"), m_text2);
    form->addRow(entryLabel(QStringLiteral("Repeat Password"), "Label21"), m_text3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_cmdExit, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdExit, &QPushButton::clicked, this, &frmAdminRegi::cmdExit_Click);
}

void frmAdminRegi::cmdExit_Click()
{
    // Cancelled and Stored end the same way; only the two refusals keep the dialog open.
    switch (m_account.Register(m_text1->text(), m_text2->text(), m_text3->text())) {
    case AdminAccount::Registration::Cancelled:
    case AdminAccount::Registration::Stored:
        close();
        return;
    case AdminAccount::Registration::RepeatEntries:
        refuse(QStringLiteral("Repeat entries!"));
        return;
    case AdminAccount::Registration::PasswordTooLong:
        refuse(m_account.passwordTooLongText());
        return;
    }
}

// Shows the warning, then empties only the password and repeat boxes and focuses the password box,
// so the typed name stays for the next try.
void frmAdminRegi::refuse(const QString& message)
{
    MessageBox::show(this, message, QMessageBox::Warning);
    m_text2->clear();
    m_text3->clear();
    m_text2->setFocus();
}
