#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class ServerCore;

// "Room Settings": the six port labels. Accept stores and announces them; Cancel stores nothing.
class RoomSettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RoomSettingsWindow(ServerCore& server, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdDefault_Click();
    void exitProgram();

    ServerCore& m_server;
    QLineEdit* m_txtPort[6] = {};
    QPushButton* m_exitButton = nullptr;
};
