#include "transport/UnitSerialPort.h"

#include "config/IniFile.h"
#include "platform/Diagnostics.h"

#include <QElapsedTimer>
#include <QThread>

UnitSerialPort::UnitSerialPort(const IniFile& ini, QObject* parent) : QObject(parent), m_ini(ini)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A failed open reaches the caller, and a wait that times out is no failure; the rest nobody else hears.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !m_port.isOpen())
            return;
        // A hung-up line (an adapter pulled, the other end of a pty closed) fails writes with a resource error
        // and reads with end-of-file, which comes as a read error and again at every turn of the event loop.
        const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
        // End-of-file sets no error number: the port's text would name whatever failed last in the process.
        const QString reason =
            error == QSerialPort::ReadError ? QStringLiteral("the other end hung up") : m_port.errorString();
        qCWarning(lcUnit).nospace() << "serial port Com" << m_portNumber << " " << devicePath() << ": "
                                    << qUtf8Printable(reason) << (lost ? ", taken as lost" : "");
        if (lost)
            emit deviceLost();
    });
}

QString UnitSerialPort::defaultDevicePath(int portNumber)
{
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

QString UnitSerialPort::devicePath() const
{
    const QString configured = m_ini.ReadINI(QStringLiteral("Device%1").arg(m_portNumber), QStringLiteral("Config"));
    return configured.isEmpty() ? defaultDevicePath(m_portNumber) : configured;
}

bool UnitSerialPort::open(QString* errorText)
{
    if (m_portNumber < 1 || m_portNumber > 4) {
        *errorText = QStringLiteral("Invalid port number %1").arg(m_portNumber);
        return false;
    }
    const QString device = devicePath();
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.clear();
        return true;
    }
    // The operator needs to know which device was tried, not only what went wrong with it.
    *errorText = device + QStringLiteral(": ") + m_port.errorString();
    return false;
}

void UnitSerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
}

void UnitSerialPort::write(unsigned char code)
{
    if (!m_port.isOpen())
        return;
    const char byte = static_cast<char>(code);
    m_port.write(&byte, 1);
    m_port.waitForBytesWritten(50);
}

int UnitSerialPort::waitingInput()
{
    if (!m_port.isOpen())
        return 0;
    if (m_port.bytesAvailable() == 0)
        m_port.waitForReadyRead(0); // takes what the driver holds without running the event loop
    return static_cast<int>(m_port.bytesAvailable());
}

int UnitSerialPort::read()
{
    char byte = 0;
    if (waitingInput() == 0 || m_port.read(&byte, 1) != 1)
        return -1;
    return static_cast<unsigned char>(byte);
}

bool UnitSerialPort::waitForInput(int milliseconds)
{
    if (waitingInput() > 0)
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    if (m_port.isOpen() && milliseconds > 0 && m_port.waitForReadyRead(milliseconds) && m_port.bytesAvailable() > 0)
        return true;
    // A port that is closed or failing returns at once; sleep out the rest so that no caller spins.
    const qint64 left = milliseconds - elapsed.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
    return waitingInput() > 0;
}
