#include "windows/MailSettingsWindow.h"

#include "mail/MailSettings.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox* checkBox(const QString& caption, const char* objectName)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

} // namespace

MailSettingsWindow::MailSettingsWindow(IniFile& ini, QWidget* parent) : QDialog(parent), m_ini(ini)
{
    setObjectName(QStringLiteral("MailSettingsWindow"));
    setWindowTitle(QStringLiteral("Mail Settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label1 = new QLabel(QStringLiteral("SMTP &Server"));
    label1->setObjectName(QStringLiteral("offlineNote"));
    m_txtSMTP = new QLineEdit;
    m_txtSMTP->setObjectName(QStringLiteral("txtSMTP"));
    label1->setBuddy(m_txtSMTP);
    m_chkSendIP = checkBox(QStringLiteral("Send &IP at start-up."), "chkSendIP");
    m_chkShow = checkBox(QStringLiteral("Sho&w mail progress window"), "chkShow");
    m_chkHide = checkBox(QStringLiteral("&Hide mail progress window after IP was sent."), "chkHide");
    m_cmdOK = pictureOnlyButton("ok", "cmdOK", QStringLiteral("OK"));
    m_cmdCancel = pictureOnlyButton("cancel", "cmdCancel", QStringLiteral("Cancel"));

    auto* server = new QHBoxLayout;
    server->addWidget(label1);
    server->addWidget(m_txtSMTP, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(m_chkSendIP);
    layout->addWidget(m_chkShow);
    layout->addWidget(m_chkHide);
    layout->addLayout(buttons);

    connect(m_chkShow, &QCheckBox::clicked, this, &MailSettingsWindow::chkShow_Click);
    connect(m_cmdOK, &QPushButton::clicked, this, &MailSettingsWindow::cmdOK_Click);
    // Cancel, Escape and the window's close write nothing.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    LoadMailSettings();
    m_cmdOK->setDefault(true);
}

void MailSettingsWindow::LoadMailSettings()
{
    const MailSettings settings = ::LoadMailSettings(m_ini);
    m_txtSMTP->setText(settings.server);
    m_chkShow->setChecked(settings.showWindow);
    m_chkHide->setEnabled(settings.showWindow);
    m_chkHide->setChecked(settings.hideWindow);
    m_chkSendIP->setChecked(settings.sendIPAtStartUp);
}

void MailSettingsWindow::chkShow_Click()
{
    m_chkHide->setEnabled(m_chkShow->isChecked());
}

void MailSettingsWindow::cmdOK_Click()
{
    const MailSettings settings{m_txtSMTP->text(), m_chkShow->isChecked(), m_chkHide->isChecked(),
                                m_chkSendIP->isChecked()};
    if (settings.server.isEmpty()) {
        MessageBox::show(this, QStringLiteral("Please enter a SMTP-Server."), QMessageBox::Warning);
        m_txtSMTP->setFocus();
    }
    // The check boxes are written in any case; an empty server name is not, and the window stays for it.
    if (WriteMailSettings(m_ini, settings))
        accept();
}
