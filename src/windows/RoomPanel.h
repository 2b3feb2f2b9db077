#pragma once

#include "view/RoomState.h"

#include <QDateTime>
#include <QGroupBox>

#include <optional>

class IniFile;
class QLabel;
class QPushButton;

// The room at a glance: the six ports by their labels with their states, the unit, the temperature, the time
// of the last status tick, the last reset and a standing fire alert. Port states stay as last read while the
// unit gives no port byte, greyed once they are older than two seconds at a tick, and are unknown while the
// link is down.
class RoomPanel : public QGroupBox
{
    Q_OBJECT

public:
    // Values older than this at a tick are shown as stale.
    static constexpr int PortsStaleMs = 2000;
    static constexpr int TemperatureStaleMs = 6000;

    explicit RoomPanel(const IniFile& ini, QWidget* parent = nullptr);

    void showState(const RoomState& state);
    // The fire alert raised then stands; none once it is acknowledged.
    void showFireAlert(const std::optional<QDateTime>& raisedAt);
    // Where a browser finds the web client; hidden while it is empty.
    void showWebAddress(const QString& address);

signals:
    // The operator pressed "Acknowledge fire alert".
    void acknowledgeFireAlertPressed();

private:
    // The labels are read again whenever Config.ini has changed since they were read.
    void readLabels();
    void showPorts();
    // Greys the labels and says since when, once the value is older than the limit at this tick.
    static void markStale(const QList<QLabel*>& values, QLabel* note, const QDateTime& readAt, const QDateTime& now,
                          int limitMs);

    const IniFile& m_ini;
    QLabel* m_portLabels[6] = {};
    QLabel* m_portStates[6] = {};
    QLabel* m_portsStale = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_temperature = nullptr;
    QLabel* m_temperatureStale = nullptr;
    QLabel* m_tickTime = nullptr;
    QLabel* m_resetCaption = nullptr;
    QLabel* m_resetTime = nullptr;
    QLabel* m_fire = nullptr;
    QPushButton* m_acknowledge = nullptr;
    QLabel* m_webAddress = nullptr;
    std::optional<RoomState::Ports> m_ports;
    QDateTime m_portsReadAt;
    QDateTime m_temperatureReadAt;
    bool m_labelsRead = false;
    QDateTime m_labelsModified;
    qint64 m_labelsSize = -1;
};
