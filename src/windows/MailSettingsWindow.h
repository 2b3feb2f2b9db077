#pragma once

#include <QDialog>

class IniFile;
class SettingsStore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The mail settings window ("Mail Settings"): the SMTP server and the three mail options of Config.ini, and how
// mails reach the relay (Security, Port, User, CA file; the account's password goes to the settings store). It
// reads the file when it opens and writes it on OK; Cancel writes nothing. Shown modeless.
class MailSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    MailSettingsWindow(IniFile& ini, SettingsStore& store, QWidget* parent = nullptr);

private:
    void LoadMailSettings();
    void chkShow_Click();
    void cmdOK_Click();
    void showDefaultPort();
    // Writes the submission keys that changed; false when the password cannot be stored.
    bool writeSubmission();

    IniFile& m_ini;
    SettingsStore& m_store;
    QLineEdit* m_txtSMTP = nullptr;
    QCheckBox* m_chkSendIP = nullptr;
    QCheckBox* m_chkShow = nullptr;
    QCheckBox* m_chkHide = nullptr;
    QComboBox* m_cmbSecurity = nullptr;
    QLineEdit* m_txtPort = nullptr;
    QLineEdit* m_txtUser = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QLineEdit* m_txtCaFile = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};
