#pragma once

#include <QString>
#include <QStringList>

class RoomClientSession;

// The compact picture of the room that a terminal shows and redraws: one heading line, the unit, the
// clock and the temperature, one line per port, and the notices that are in force.
namespace StatusBlock {

QStringList lines(const RoomClientSession& session, const QString& heading);
// "movingleft" reads "moving left"; an unknown state "?".
QString stateText(const QString& state);

} // namespace StatusBlock
