/*
 * Lists serial device paths: the by-id links first in name order, then each port that Qt reports
 * and that is not already listed.
 */
#include "platform/SerialDevices.h"

#include <QDir>
#include <QSerialPortInfo>

QStringList PresentSerialDevices()
{
    QStringList devices;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System lets the device entries through, and a missing folder gives no entries.
    const QStringList stable = byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : stable)
        devices.append(byId.filePath(name));
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        // Only an exact repeat of a path is dropped, so a by-id link and the device it points to
        // are both kept.
        if (!devices.contains(port.systemLocation()))
            devices.append(port.systemLocation());
    }
    return devices;
}
