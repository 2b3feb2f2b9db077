#pragma once

#include "view/RoomState.h"

#include <QDateTime>
#include <QGroupBox>

#include <optional>

class IniFile;
class QLabel;

// The room at a glance: the six ports by their labels with their states, the unit, the temperature, the time
// of the last status tick, the last reset and the fire alert. Port states stay as last read while the unit
// gives no port byte, and are unknown while the link is down.
class RoomPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit RoomPanel(const IniFile& ini, QWidget* parent = nullptr);

    void showState(const RoomState& state);

private:
    // The labels are read again whenever Config.ini has changed since they were read.
    void readLabels();
    void showPorts();

    const IniFile& m_ini;
    QLabel* m_portLabels[6] = {};
    QLabel* m_portStates[6] = {};
    QLabel* m_unit = nullptr;
    QLabel* m_temperature = nullptr;
    QLabel* m_tickTime = nullptr;
    QLabel* m_resetCaption = nullptr;
    QLabel* m_resetTime = nullptr;
    QLabel* m_fire = nullptr;
    std::optional<RoomState::Ports> m_ports;
    bool m_labelsRead = false;
    QDateTime m_labelsModified;
    qint64 m_labelsSize = -1;
};
