#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class ServerCore;

// "Port Settings": which of Com1 to Com4 the unit hangs on, and the device behind that port.
class PortSettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PortSettingsWindow(ServerCore& server, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmbPortSettings_Click(int position);
    void showDevice();
    void chooseDevice(const QString& device);

    ServerCore& m_server;
    QComboBox* m_cmbPortSettings = nullptr;
    QComboBox* m_cmbDevice = nullptr;
};
