#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class ActionLog;
class ClientSession;
class IniFile;

// "Room Settings": the six port labels. Accept stores and announces them; Cancel stores nothing.
class RoomSettingsWindow : public QWidget
{
    Q_OBJECT

public:
    RoomSettingsWindow(IniFile& ini, ClientSession& session, ActionLog& log, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdDefault_Click();
    void storeLabels();

    IniFile& m_ini;
    ClientSession& m_session;
    ActionLog& m_log;
    QLineEdit* m_txtPort[6] = {};
    QPushButton* m_exitButton = nullptr;
};
