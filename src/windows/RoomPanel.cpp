/*
 * Shows the room's state as the core reports it at each status tick: a label and a state per port,
 * then the unit, temperature, tick and reset times, a fire alert with its acknowledge button, and
 * the web address. Port labels come from the RoomConfiguration section of the ini file and are
 * read again only when the file's time or size has changed. showState keeps the last port states
 * and the time of the last temperature reading across ticks, so values a tick lacks stay shown and
 * are greyed once older than their limit. The acknowledge button only emits a signal; the alert
 * goes away when showFireAlert is called without a time.
 */
#include "windows/RoomPanel.h"

#include "config/IniFile.h"
#include "protocol/RoomLabels.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString Unknown = QStringLiteral("–");
const QString SecondsFormat = QStringLiteral("HH:mm:ss");

QString motorText(RoomState::Motor motor)
{
    switch (motor) {
    case RoomState::Motor::Left:
        return QStringLiteral("left");
    case RoomState::Motor::Right:
        return QStringLiteral("right");
    case RoomState::Motor::MovingLeft:
        return QStringLiteral("moving left");
    case RoomState::Motor::MovingRight:
        return QStringLiteral("moving right");
    }
    // Reached for a value outside the four listed motors.
    return Unknown;
}

QString unitText(const RoomState& state)
{
    switch (state.unit) {
    case RoomState::Unit::NotAsked:
        return QStringLiteral("not polled until a client logs in");
    case RoomState::Unit::Off:
        return QStringLiteral("not connected");
    case RoomState::Unit::On:
        break;
    }
    // A unit that is on but sent no port byte is told apart by whether it refused the port
    // request.
    if (state.ports)
        return QStringLiteral("on");
    return state.portRequestRefused ? QStringLiteral("on, error answer") : QStringLiteral("on, no answer");
}

QLabel* valueLabel(const char* objectName, const QString& text = Unknown)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

RoomPanel::RoomPanel(const IniFile& ini, QWidget* parent) : QGroupBox(QStringLiteral("Room"), parent), m_ini(ini)
{
    setObjectName(QStringLiteral("roomPanel"));
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    for (int i = 0; i < RoomLabels::PortCount; ++i) {
        auto* number = new QLabel(QString::number(i + 1));
        number->setForegroundRole(QPalette::PlaceholderText);
        m_portLabels[i] = valueLabel(QStringLiteral("portLabel%1").arg(i + 1).toLatin1().constData(), QString());
        m_portStates[i] = valueLabel(QStringLiteral("portState%1").arg(i + 1).toLatin1().constData());
        m_portStates[i]->setMinimumWidth(
            m_portStates[i]->fontMetrics().horizontalAdvance(QStringLiteral("moving right")));
        grid->addWidget(number, i, 0);
        grid->addWidget(m_portLabels[i], i, 1);
        grid->addWidget(m_portStates[i], i, 2);
    }
    // Below the ports come these grid rows: the ports' stale note, unit, temperature, last tick,
    // the temperature's stale note, last reset, fire alert, acknowledge button, a stretching
    // spacer, then the web address.
    const int rows = RoomLabels::PortCount;
    m_portsStale = valueLabel("portsStale", QString());
    m_portsStale->setForegroundRole(QPalette::PlaceholderText);
    m_portsStale->hide();
    grid->addWidget(m_portsStale, rows, 0, 1, 3);
    m_unit = valueLabel("unitState");
    m_temperature = valueLabel("temperature");
    m_tickTime = valueLabel("tickTime");
    m_resetTime = valueLabel("resetTime");
    m_resetCaption = new QLabel(QStringLiteral("Last reset:"));
    m_unit->setWordWrap(true);
    const QList<QPair<QString, QLabel*>> lines = {{QStringLiteral("Unit:"), m_unit},
                                                  {QStringLiteral("Temperature:"), m_temperature},
                                                  {QStringLiteral("Last tick:"), m_tickTime}};
    for (int i = 0; i < lines.size(); ++i) {
        grid->addWidget(new QLabel(lines[i].first), rows + 1 + i, 0, 1, 2);
        grid->addWidget(lines[i].second, rows + 1 + i, 2);
    }
    m_temperatureStale = valueLabel("temperatureStale", QString());
    m_temperatureStale->setForegroundRole(QPalette::PlaceholderText);
    m_temperatureStale->hide();
    grid->addWidget(m_temperatureStale, rows + 4, 0, 1, 3);
    grid->addWidget(m_resetCaption, rows + 5, 0, 1, 2);
    grid->addWidget(m_resetTime, rows + 5, 2);
    m_resetCaption->hide();
    m_resetTime->hide();
    // The ports' stale-note row keeps 8 pixels while the note is hidden, which separates the ports
    // from the unit line.
    grid->setRowMinimumHeight(rows, 8);

    m_fire = valueLabel("fireAlert", QString());
    m_fire->setAlignment(Qt::AlignCenter);
    m_fire->setWordWrap(true);
    m_fire->setStyleSheet(QStringLiteral("QLabel { background: #d00000; color: white; font-weight: bold; "
                                         "padding: 6px; border-radius: 3px; }"));
    // The text takes two lines in the panel's width; a word-wrapped label would not claim the second one.
    QFont bold = m_fire->font();
    bold.setBold(true);
    // The 12 pixels are the style sheet's 6-pixel padding above and below.
    m_fire->setMinimumHeight(2 * QFontMetrics(bold).lineSpacing() + 12);
    m_fire->hide();
    grid->addWidget(m_fire, rows + 6, 0, 1, 3);
    m_acknowledge = new QPushButton(QStringLiteral("&Acknowledge fire alert"));
    m_acknowledge->setObjectName(QStringLiteral("acknowledgeFireAlert"));
    m_acknowledge->hide();
    connect(m_acknowledge, &QPushButton::clicked, this, &RoomPanel::acknowledgeFireAlertPressed);
    grid->addWidget(m_acknowledge, rows + 7, 0, 1, 3);
    grid->setRowStretch(rows + 8, 1);
    m_webAddress = valueLabel("webAddress", QString());
    m_webAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_webAddress->hide();
    grid->addWidget(m_webAddress, rows + 9, 0, 1, 3);

    readLabels();
}

void RoomPanel::readLabels()
{
    const QFileInfo file(m_ini.path());
    // A missing file gives an invalid time and size -1, so creating it later counts as a change.
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    const qint64 size = file.exists() ? file.size() : -1;
    // The first call always reads; later calls read only when the time or size differs from the
    // last read.
    if (m_labelsRead && modified == m_labelsModified && size == m_labelsSize)
        return;
    m_labelsRead = true;
    m_labelsModified = modified;
    m_labelsSize = size;
    for (int port = 1; port <= RoomLabels::PortCount; ++port) {
        const QString label = m_ini.ReadINI(RoomLabels::keyOf(port), QStringLiteral("RoomConfiguration"));
        // An empty label shows as "Port N", for example "Port 3" for the third port.
        m_portLabels[port - 1]->setText(label.isEmpty() ? QStringLiteral("Port %1").arg(port) : label);
    }
}

void RoomPanel::showPorts()
{
    // The first four ports are switches shown as on or off; ports 5 and 6 are motors.
    for (int i = 0; i < 4; ++i) {
        m_portStates[i]->setText(!m_ports               ? Unknown
                                 : m_ports->switchOn[i] ? QStringLiteral("on")
                                                        : QStringLiteral("off"));
    }
    m_portStates[4]->setText(m_ports ? motorText(m_ports->port5) : Unknown);
    m_portStates[5]->setText(m_ports ? motorText(m_ports->port6) : Unknown);
}

void RoomPanel::markStale(const QList<QLabel*>& values, QLabel* note, const QDateTime& readAt, const QDateTime& now,
                          int limitMs)
{
    // An invalid readAt, with nothing read yet, is never stale. For example, ports read at
    // 10:00:00 are 2000 ms old at a 10:00:02 tick, which reaches the 2000 ms limit, so they grey
    // out.
    const bool stale = readAt.isValid() && readAt.msecsTo(now) >= limitMs;
    for (QLabel* value : values)
        value->setEnabled(!stale);
    note->setText(stale ? QStringLiteral("no update since ") + readAt.time().toString(SecondsFormat) : QString());
    note->setVisible(stale);
}

void RoomPanel::showState(const RoomState& state)
{
    readLabels();
    m_tickTime->setText(state.time.time().toString(SecondsFormat));
    // Once a reset is seen, its time stays shown until the next reset replaces it; nothing here
    // hides it again.
    if (state.reset) {
        m_resetTime->setText(state.time.time().toString(SecondsFormat));
        m_resetCaption->show();
        m_resetTime->show();
    }
    m_unit->setText(unitText(state));
    // A tick without ports keeps the last ones. Only a unit that is off clears them, so the states
    // show unknown with no stale note.
    if (state.ports) {
        m_ports = state.ports;
        m_portsReadAt = state.time;
    } else if (state.unit == RoomState::Unit::Off) {
        m_ports.reset();
        m_portsReadAt = QDateTime();
    }
    showPorts();
    markStale({std::begin(m_portStates), std::end(m_portStates)}, m_portsStale, m_portsReadAt, state.time,
              PortsStaleMs);
    // The temperature changes only on ticks that read it. A fire report takes precedence over the
    // value, and a reading without a value shows "no answer".
    if (state.temperatureRead) {
        m_temperatureReadAt = state.time;
        if (state.fire)
            m_temperature->setText(QStringLiteral("Fire"));
        else
            m_temperature->setText(state.temperature ? QString::number(*state.temperature) + QStringLiteral(" °C")
                                                     : QStringLiteral("no answer"));
    }
    markStale({m_temperature}, m_temperatureStale, m_temperatureReadAt, state.time, TemperatureStaleMs);
}

void RoomPanel::showFireAlert(const std::optional<QDateTime>& raisedAt)
{
    // Hiding the alert keeps its last text; only a new time replaces it.
    if (raisedAt)
        m_fire->setText(QStringLiteral("Fire alert at ") + raisedAt->time().toString(SecondsFormat) +
                        QStringLiteral(": status reports stopped"));
    m_fire->setVisible(raisedAt.has_value());
    m_acknowledge->setVisible(raisedAt.has_value());
}

void RoomPanel::showWebAddress(const QString& address)
{
    m_webAddress->setText(QStringLiteral("Web client: ") + address);
    m_webAddress->setToolTip(QStringLiteral("Open this address in a browser to control the room"));
    m_webAddress->setVisible(!address.isEmpty());
}
