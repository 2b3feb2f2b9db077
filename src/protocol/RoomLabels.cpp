/*
 * Maps ports 1 to 6 to keys "Port1" to "Port6" of section RoomConfiguration, supplies default
 * labels, shortens labels as they are stored and sends the stored labels to the client.
 */
#include "protocol/RoomLabels.h"

#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "session/ClientSession.h"

namespace RoomLabels {

QString keyOf(int port)
{
    return QStringLiteral("Port%1").arg(port);
}

QString defaultLabel(int port)
{
    // Ports 5 and 6 have fixed names; any other port n gets "Light" and n, e.g. 3 gives "Light3".
    if (port == 5)
        return QStringLiteral("Shutter");
    if (port == 6)
        return QStringLiteral("Window");
    return QStringLiteral("Light%1").arg(port);
}

QString shortened(const QString& label)
{
    // A 15-character label becomes its first 12 characters and ".", 13 in all; a 13-character
    // label is kept whole.
    return label.size() > MaxLength ? label.left(MaxLength - 1) + u'.' : label;
}

QStringList defaultLabels()
{
    QStringList labels;
    for (int port = 1; port <= PortCount; ++port)
        labels.append(defaultLabel(port));
    return labels;
}

QStringList labelsForWindow(IniFile& ini)
{
    const QString section = QStringLiteral("RoomConfiguration");
    // Only Port1 is checked: while it is empty, all six keys are overwritten with the defaults,
    // even ones that held a label.
    if (ini.ReadINI(keyOf(1), section).isEmpty()) {
        const QStringList labels = defaultLabels();
        for (int port = 1; port <= PortCount; ++port)
            ini.WriteINI(keyOf(port), labels[port - 1], section);
        return labels;
    }
    QStringList labels;
    for (int port = 1; port <= PortCount; ++port)
        labels.append(ini.ReadINI(keyOf(port), section));
    return labels;
}

bool store(IniFile& ini, const QStringList& labels)
{
    // The check comes before any write, so a refused list leaves the stored labels untouched.
    if (labels.size() != PortCount || labels.contains(QString()))
        return false;
    for (int port = 1; port <= PortCount; ++port)
        ini.WriteINI(keyOf(port), shortened(labels[port - 1]), QStringLiteral("RoomConfiguration"));
    return true;
}

} // namespace RoomLabels

void SendRoomLabels(const IniFile& ini, ClientSession& session, ActionLog& log)
{
    for (int port = 1; port <= RoomLabels::PortCount; ++port) {
        // The label is sent as stored, without shortening it again.
        const QString message = QStringLiteral("[LABEL_PORT%1]").arg(port) +
                                ini.ReadINI(RoomLabels::keyOf(port), QStringLiteral("RoomConfiguration"));
        session.SendToClient(message);
        log.WriteProtocol(QStringLiteral("Server"), message);
    }
}
