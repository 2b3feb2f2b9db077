#pragma once

#include <QString>
#include <QStringList>

class IniFile;
class ActionLog;
class ClientSession;

// The six port labels of section RoomConfiguration, and their announcement to the client.
namespace RoomLabels {

constexpr int PortCount = 6;
constexpr int MaxLength = 13;

QString keyOf(int port);
QString defaultLabel(int port);
// A label longer than 13 characters becomes its first 12 and ".".
QString shortened(const QString& label);
QStringList defaultLabels();
// The labels a new room settings window shows: the stored ones, or, while Port1 is empty, the defaults,
// which are then stored at once.
QStringList labelsForWindow(IniFile& ini);
// Stores the six labels, shortened; false, storing nothing, while any of them is empty.
bool store(IniFile& ini, const QStringList& labels);

} // namespace RoomLabels

// Sends "[LABEL_PORT<n>]" and the stored label of ports 1 to 6, each followed by its protocol line.
void SendRoomLabels(const IniFile& ini, ClientSession& session, ActionLog& log);
