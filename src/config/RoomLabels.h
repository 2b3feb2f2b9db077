#pragma once

#include <QString>

class CommModul;
class IniFile;
class ProtocolLog;

// The six port labels of section RoomConfiguration, and their announcement to the client.
namespace RoomLabels {

constexpr int PortCount = 6;
constexpr int MaxLength = 13;

QString keyOf(int port);
QString defaultLabel(int port);
// A label longer than 13 characters becomes its first 12 and ".".
QString shortened(const QString& label);

} // namespace RoomLabels

// Sends "[LABEL_PORT<n>]" and the stored label of ports 1 to 6, each followed by its protocol line.
void SendRoomLabels(const IniFile& ini, CommModul& comm, ProtocolLog& protocol);
