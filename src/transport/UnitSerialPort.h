#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>

class IniFile;

// The unit's serial line (MSComm1): port number 1 to 4, 9600,N,8,1, one byte per read. Port n is the
// device named by Device<n> of section Config, or /dev/ttyS<n-1>. Nothing here runs the event loop, so
// the callers' short waits let no other event in.
class UnitSerialPort : public QObject
{
    Q_OBJECT

public:
    explicit UnitSerialPort(const IniFile& ini, QObject* parent = nullptr);

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int number) { m_portNumber = number; }
    QString devicePath() const;
    static QString defaultDevicePath(int portNumber);

    // On failure errorText holds the device tried and the platform's description of the error.
    bool open(QString* errorText);
    void close();
    bool isOpen() const { return m_port.isOpen(); }

    // The byte is on the line before this returns.
    void write(unsigned char code);
    // Received bytes not yet read; 0 while the port is closed.
    int waitingInput();
    // The oldest waiting byte, or -1.
    int read();
    // Blocks until a byte is waiting or the time is up; never runs other events.
    bool waitForInput(int milliseconds);

signals:
    // The device went away under an open port (an adapter pulled, the other end of a pty closed).
    void deviceLost();

private:
    const IniFile& m_ini;
    QSerialPort m_port;
    int m_portNumber = 1;
};
