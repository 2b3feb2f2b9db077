#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class IniFile;
class UnitSerialPort;

// "Port Settings": which of Com1 to Com4 the unit hangs on, and the device behind that port (marked when
// no such device exists). Shown modeless.
class PortSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    PortSettingsWindow(IniFile& ini, UnitSerialPort& port, QWidget* parent = nullptr);

signals:
    // The window closed with this port number chosen.
    void closedWithPort(int portNumber);

private:
    void cmbPortSettings_Click(int position);
    void showDevice();
    void chooseDevice(const QString& device);
    void markMissingDevice(const QString& device);

    IniFile& m_ini;
    UnitSerialPort& m_port;
    QComboBox* m_cmbPortSettings = nullptr;
    QComboBox* m_cmbDevice = nullptr;
    QLabel* m_deviceNote = nullptr;
};
