#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class IniFile;
class UnitSerialPort;

// "Port Settings": which of Com1 to Com4 the unit hangs on, and the device behind that port.
class PortSettingsWindow : public QWidget
{
    Q_OBJECT

public:
    PortSettingsWindow(IniFile& ini, UnitSerialPort& port, QWidget* parent = nullptr);

signals:
    // The window closed with this port number chosen.
    void closedWithPort(int portNumber);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmbPortSettings_Click(int position);
    void showDevice();
    void chooseDevice(const QString& device);

    IniFile& m_ini;
    UnitSerialPort& m_port;
    QComboBox* m_cmbPortSettings = nullptr;
    QComboBox* m_cmbDevice = nullptr;
};
