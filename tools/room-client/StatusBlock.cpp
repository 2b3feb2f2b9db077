/*
 * Renders the room state held by a RoomClientSession as text lines: a heading, one line for the
 * unit, time and temperature, one line per port, then the notices in force for fire, Error404 and
 * resets. Values the session has not learned yet show as "?".
 */
#include "StatusBlock.h"

#include "RoomClientSession.h"

namespace {

const QString Unknown = QStringLiteral("?");

QString unitText(const QString& unitState)
{
    if (unitState == u"UnitOn")
        return QStringLiteral("on");
    if (unitState == u"UnitOff")
        return QStringLiteral("off");
    return Unknown;
}

QString temperatureText(const RoomClientSession& session)
{
    // Fire takes precedence over any stored temperature.
    if (session.fire())
        return QStringLiteral("FIRE");
    if (!session.temperatureKnown())
        return Unknown;
    // A temperature line that arrived empty shows as "no answer", not as "?".
    return session.temperature().isEmpty() ? QStringLiteral("no answer") : session.temperature();
}

} // namespace

QString StatusBlock::stateText(const QString& state)
{
    if (state.isEmpty())
        return Unknown;
    // mid(6) drops the six letters of "moving": "movingleft" becomes "moving left".
    if (state.startsWith(u"moving"))
        return QStringLiteral("moving ") + state.mid(6);
    return state;
}

QStringList StatusBlock::lines(const RoomClientSession& session, const QString& heading)
{
    QStringList block{heading};
    block.append(QStringLiteral("Unit: %1   Time: %2   Temperature: %3")
                     .arg(unitText(session.unitState()), session.timeKnown() ? session.time() : Unknown,
                          temperatureText(session)));
    for (int port = 1; port <= RoomCommand::Ports; ++port) {
        const RoomClientSession::Port& p = session.port(port);
        // A fresh installation sends empty labels until its room settings are saved once.
        const QString label = p.label.isEmpty() ? QStringLiteral("Port %1").arg(port) : p.label;
        // A width of -14 left-aligns the label in 14 columns so the states line up; longer labels
        // are not cut.
        block.append(QStringLiteral("  %1 %2 %3").arg(port).arg(label, -14).arg(stateText(p.state)));
    }
    if (session.fire())
        block.append(QStringLiteral("Notice: FIRE reported by the unit"));
    if (session.unitError())
        block.append(QStringLiteral("Notice: the unit refused to report its ports (Error404)"));
    // One reset gets its own wording; two or more show the count.
    if (session.resets() == 1)
        block.append(QStringLiteral("Notice: the unit reported a reset"));
    else if (session.resets() > 1)
        block.append(QStringLiteral("Notice: the unit reported %1 resets").arg(session.resets()));
    return block;
}
