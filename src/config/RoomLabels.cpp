/*
 * Maps ports 1 to 6 to their keys Port1 to Port6 of section RoomConfiguration and to default
 * labels, shortens labels for display, and announces every stored label to the client, each
 * followed by its protocol line.
 */
#include "config/RoomLabels.h"

#include "config/IniFile.h"
#include "log/ProtocolLog.h"
#include "protocol/CommModul.h"

namespace RoomLabels {

QString keyOf(int port)
{
    return QStringLiteral("Port%1").arg(port);
}

QString defaultLabel(int port)
{
    if (port == 5)
        return QStringLiteral("Shutter");
    if (port == 6)
        return QStringLiteral("Window");
    return QStringLiteral("Light%1").arg(port);
}

QString shortened(const QString& label)
{
    // With MaxLength 13, a 20-character label becomes its first 12 characters and ".", 13 in all;
    // one of 13 or fewer stays as it is.
    return label.size() > MaxLength ? label.left(MaxLength - 1) + u'.' : label;
}

} // namespace RoomLabels

void SendRoomLabels(const IniFile& ini, CommModul& comm, ProtocolLog& protocol)
{
    for (int port = 1; port <= RoomLabels::PortCount; ++port) {
        // The stored text follows the tag unchanged, so an absent key sends the bare tag.
        const QString message = QStringLiteral("[LABEL_PORT%1]").arg(port) +
                                ini.ReadINI(RoomLabels::keyOf(port), QStringLiteral("RoomConfiguration"));
        comm.SendToClient(message);
        protocol.WriteProtocol(QStringLiteral("Server"), message);
    }
}
