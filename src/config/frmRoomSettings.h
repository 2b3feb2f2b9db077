#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class RoomServer;

// "Room Settings": the six port labels. Accept stores and announces them; Cancel stores nothing.
class frmRoomSettings : public QWidget
{
    Q_OBJECT

public:
    explicit frmRoomSettings(RoomServer& server, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdDefault_Click();
    void cmdExit_Click();

    RoomServer& m_server;
    QLineEdit* m_txtPort[6] = {};
    QPushButton* m_cmdExit = nullptr;
};
