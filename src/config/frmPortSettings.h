#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class RoomServer;

// "Port Settings": which of Com1 to Com4 the unit hangs on, and the device behind that port.
class frmPortSettings : public QWidget
{
    Q_OBJECT

public:
    explicit frmPortSettings(RoomServer& server, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmbPortSettings_Click(int position);
    void showDevice();
    void chooseDevice(const QString& device);

    RoomServer& m_server;
    QComboBox* m_cmbPortSettings = nullptr;
    QComboBox* m_cmbDevice = nullptr;
};
