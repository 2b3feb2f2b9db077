#pragma once

#include <QDialog>

class IniFile;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The mail settings window ("Mail Settings"): the SMTP server and the three mail options of Config.ini.
// It reads the file when it opens and writes it on OK; Cancel writes nothing. Shown modeless.
class MailSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MailSettingsWindow(IniFile& ini, QWidget* parent = nullptr);

private:
    void LoadMailSettings();
    void chkShow_Click();
    void cmdOK_Click();

    IniFile& m_ini;
    QLineEdit* m_txtSMTP = nullptr;
    QCheckBox* m_chkSendIP = nullptr;
    QCheckBox* m_chkShow = nullptr;
    QCheckBox* m_chkHide = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};
