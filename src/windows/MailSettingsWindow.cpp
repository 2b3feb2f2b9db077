/*
 * Builds the mail settings dialog, fills it once from the ini file and the settings store, and
 * writes it back on OK. Loading maps the stored security word onto the combo box, keeping an
 * unknown word as an extra entry. The password is never shown: its placeholder only says whether
 * one is stored. On OK, writeSubmission stores a typed password first and writes the submission
 * keys only where they differ from the file. The server and the check boxes then go through
 * WriteMailSettings, whose result alone decides whether the dialog closes.
 */
#include "windows/MailSettingsWindow.h"

#include "mail/MailSettings.h"
#include "users/PasswordScrambler.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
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

QLineEdit* lineEdit(const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

// showDefaultPort casts an entry's index straight to MailSecurity, so this order has to follow
// that enum: None 0, STARTTLS 1, TLS 2.
const QStringList SecurityWords{QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")};

} // namespace

MailSettingsWindow::MailSettingsWindow(IniFile& ini, SettingsStore& store, QWidget* parent)
    : QDialog(parent), m_ini(ini), m_store(store)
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
    m_cmbSecurity = new QComboBox;
    m_cmbSecurity->setObjectName(QStringLiteral("cmbSecurity"));
    m_cmbSecurity->addItems(SecurityWords);
    m_cmbSecurity->setToolTip(QStringLiteral("None: plain SMTP to a local relay (port 25). STARTTLS: a provider's "
                                             "submission port 587. TLS: TLS from the first byte (port 465)."));
    m_txtPort = lineEdit("txtPort");
    // An empty field is still allowed; the placeholder then shows the default port of the chosen
    // security.
    m_txtPort->setValidator(new QIntValidator(1, 65535, m_txtPort));
    m_txtUser = lineEdit("txtUser");
    m_txtUser->setPlaceholderText(QStringLiteral("no login"));
    m_txtPassword = lineEdit("txtPassword");
    m_txtPassword->setEchoMode(QLineEdit::Password);
    // One character over the limit, so an over-long password reaches SaveMailPassword, is refused
    // there and gets its own message in writeSubmission instead of being cut short without notice.
    m_txtPassword->setMaxLength(MaxSecretLength + 1);
    m_txtCaFile = lineEdit("txtCaFile");
    m_txtCaFile->setPlaceholderText(QStringLiteral("the system's CAs only"));
    m_cmdOK = pictureButton(QStringLiteral("&OK"), "ok", "cmdOK");
    m_cmdCancel = pictureButton(QStringLiteral("&Cancel"), "cancel", "cmdCancel");

    auto* submission = new QGroupBox(QStringLiteral("Relay login"));
    auto* form = new QFormLayout(submission);
    form->addRow(QStringLiteral("S&ecurity"), m_cmbSecurity);
    form->addRow(QStringLiteral("&Port"), m_txtPort);
    form->addRow(QStringLiteral("&User"), m_txtUser);
    form->addRow(QStringLiteral("Passwor&d"), m_txtPassword);
    form->addRow(QStringLiteral("C&A file"), m_txtCaFile);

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
    layout->addWidget(submission);
    layout->addLayout(buttons);

    connect(m_chkShow, &QCheckBox::clicked, this, &MailSettingsWindow::chkShow_Click);
    // Connected before LoadMailSettings runs, so setting the loaded security index already updates
    // the port placeholder.
    connect(m_cmbSecurity, &QComboBox::currentIndexChanged, this, &MailSettingsWindow::showDefaultPort);
    connect(m_cmdOK, &QPushButton::clicked, this, &MailSettingsWindow::cmdOK_Click);
    // Cancel, Escape and the window's close write nothing.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    LoadMailSettings();
    m_cmdOK->setDefault(true);
}

void MailSettingsWindow::LoadMailSettings()
{
    // The leading :: calls the free function of the same name, not this member.
    const MailSettings settings = ::LoadMailSettings(m_ini);
    m_txtSMTP->setText(settings.server);
    m_chkShow->setChecked(settings.showWindow);
    // The hide option is greyed along with the show box here, because setChecked sends no clicked
    // signal to chkShow_Click.
    m_chkHide->setEnabled(settings.showWindow);
    m_chkHide->setChecked(settings.hideWindow);
    m_chkSendIP->setChecked(settings.sendIPAtStartUp);

    const SubmissionTexts texts = ReadSubmissionTexts(m_ini);
    // The stored word is compared in upper case. None is the one entry not spelled in upper case,
    // so NONE is mapped back to it. Example: "starttls" becomes "STARTTLS", index 1.
    const qsizetype known = SecurityWords.indexOf(
        texts.security.toUpper() == QStringLiteral("NONE") ? QStringLiteral("None") : texts.security.toUpper());
    // An empty stored word finds no entry and matches neither branch, so the box stays on None,
    // its first item.
    if (known >= 0) {
        m_cmbSecurity->setCurrentIndex(texts.security.isEmpty() ? 0 : static_cast<int>(known));
    } else if (!texts.security.isEmpty()) {
        // An unknown value stays visible, and stays as it is unless the operator picks another.
        m_cmbSecurity->addItem(texts.security);
        m_cmbSecurity->setCurrentIndex(m_cmbSecurity->count() - 1);
    }
    m_txtPort->setText(texts.port);
    m_txtUser->setText(texts.user);
    m_txtCaFile->setText(texts.caFile);
    // An empty password field on OK keeps the stored password, so the placeholder only tells
    // whether one exists.
    m_txtPassword->setPlaceholderText(ReadMailPassword(m_store, m_ini).isEmpty() ? QStringLiteral("not set")
                                                                                 : QStringLiteral("unchanged"));
    // Called directly because an index that stays at 0 sends no currentIndexChanged signal.
    showDefaultPort();
}

void MailSettingsWindow::showDefaultPort()
{
    // A word kept from the file that is not in SecurityWords gives -1 and falls back to the
    // default port of None.
    const qsizetype index = SecurityWords.indexOf(m_cmbSecurity->currentText());
    const auto security = index < 0 ? MailSecurity::None : static_cast<MailSecurity>(index);
    m_txtPort->setPlaceholderText(QString::number(DefaultMailPort(security)));
}

bool MailSettingsWindow::writeSubmission()
{
    // The password first: a refused one leaves everything as it was.
    if (!m_txtPassword->text().isEmpty() && !SaveMailPassword(m_store, m_ini, m_txtPassword->text())) {
        MessageBox::show(
            this,
            m_txtPassword->text().size() > MaxSecretLength
                ? QStringLiteral("The password must not be longer than %1 characters.").arg(MaxSecretLength)
                : QStringLiteral("The password could not be stored."),
            QMessageBox::Warning);
        m_txtPassword->setFocus();
        return false;
    }
    // After a stored or skipped password the field is emptied, so pressing OK again does not store
    // it a second time.
    m_txtPassword->clear();
    const SubmissionTexts before = ReadSubmissionTexts(m_ini);
    SubmissionTexts texts{m_cmbSecurity->currentText(), m_txtPort->text().trimmed(), m_txtUser->text().trimmed(),
                          m_txtCaFile->text().trimmed()};
    if (texts.security == QStringLiteral("None") && before.security.isEmpty())
        texts.security.clear(); // an untouched file gains no key
    // Compared with the file first, so an OK with nothing changed here writes none of these keys.
    if (texts.security != before.security || texts.port != before.port || texts.user != before.user ||
        texts.caFile != before.caFile)
        WriteSubmissionTexts(m_ini, texts);
    return true;
}

void MailSettingsWindow::chkShow_Click()
{
    // Reacts only to the operator's clicks.
    m_chkHide->setEnabled(m_chkShow->isChecked());
}

void MailSettingsWindow::cmdOK_Click()
{
    // A refused password stops here, before the server and the check boxes are written.
    if (!writeSubmission())
        return;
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
