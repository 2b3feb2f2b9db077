/*
 * Lets the operator choose which of Com1 to Com4 the unit uses, the device path stored for that
 * port, and two start-up switches. Each change is written straight into the Config section of the
 * ini file. The port box drives the device box: choosing a port sets the port object's number,
 * stores it and refills the device text from that port. A device typed or picked is stored under
 * the key of the current port number. Closing, by the OK button or the frame, reports the port
 * number then chosen.
 */
#include "windows/PortSettingsWindow.h"

#include "config/IniFile.h"
#include "platform/SerialDevices.h"
#include "transport/UnitSerialPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PortSettingsWindow::PortSettingsWindow(IniFile& ini, UnitSerialPort& port, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ini(ini), m_port(port)
{
    setObjectName(QStringLiteral("PortSettingsWindow"));
    setWindowTitle(QStringLiteral("Port Settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_cmbPortSettings = new QComboBox;
    m_cmbPortSettings->setObjectName(QStringLiteral("cmbPortSettings"));
    m_cmbPortSettings->addItems(
        {QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"), QStringLiteral("Com4")});
    m_cmbDevice = new QComboBox;
    m_cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    m_cmbDevice->setEditable(true);
    m_cmbDevice->setInsertPolicy(QComboBox::NoInsert);
    m_cmbDevice->setMinimumContentsLength(36);
    // The list offers the devices found present. The box stays editable so a path not listed can
    // be typed, and NoInsert keeps typed text out of the list.
    m_cmbDevice->addItems(PresentSerialDevices());

    auto* cmdExit = new QPushButton(QIcon(QStringLiteral(":/icons/ok")), QString());
    cmdExit->setObjectName(QStringLiteral("exitButton"));
    cmdExit->setIconSize({32, 32});
    cmdExit->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port:"), m_cmbPortSettings);
    form->addRow(QStringLiteral("Device:"), m_cmbDevice);

    // For a server that runs unattended: what start-up does without anybody pressing the buttons.
    auto* startUp = new QGroupBox(QStringLiteral("At start-up"));
    auto* startUpLayout = new QVBoxLayout(startUp);
    const QList<QPair<QString, QString>> options = {
        {QStringLiteral("AutoHost"), QStringLiteral("Start hosting")},
        {QStringLiteral("AutoConnect"), QStringLiteral("Connect to the unit (and try again while it is away)")}};
    for (const auto& [key, caption] : options) {
        auto* box = new QCheckBox(caption);
        box->setObjectName(QStringLiteral("chk") + key);
        // Only the exact text "True" ticks a box; any other or missing value leaves it clear. The
        // value is set before the toggled connection exists, so reading it writes nothing back.
        box->setChecked(m_ini.ReadINI(key, QStringLiteral("Config")) == QStringLiteral("True"));
        // Captured as a copy by name: clang before 16 cannot capture a structured binding itself.
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            m_ini.WriteINI(key, on ? QStringLiteral("True") : QStringLiteral("False"), QStringLiteral("Config"));
        });
        startUpLayout->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(startUp);
    layout->addLayout(buttons);

    // A hand-edited port outside 1 to 4 selects no entry until the operator chooses one.
    const int number = m_port.portNumber();
    // Port 3 selects index 2; port 0 or 7 gives -1.
    m_cmbPortSettings->setCurrentIndex(number >= 1 && number <= 4 ? number - 1 : -1);
    // With an entry selected, the choice handler runs as if the operator picked it, which also
    // writes that number back to COM in Config.
    if (m_cmbPortSettings->currentIndex() >= 0)
        cmbPortSettings_Click(m_cmbPortSettings->currentIndex());
    showDevice();

    connect(m_cmbPortSettings, &QComboBox::activated, this, &PortSettingsWindow::cmbPortSettings_Click);
    connect(m_cmbDevice, &QComboBox::textActivated, this, &PortSettingsWindow::chooseDevice);
    connect(m_cmbDevice->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { chooseDevice(m_cmbDevice->currentText()); });
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
}

void PortSettingsWindow::cmbPortSettings_Click(int position)
{
    // Positions 0 to 3 become ports 1 to 4.
    m_port.setPortNumber(position + 1);
    m_ini.WriteINI(QStringLiteral("COM"), QString::number(position + 1), QStringLiteral("Config"));
    showDevice();
}

void PortSettingsWindow::showDevice()
{
    const bool known = m_cmbPortSettings->currentIndex() >= 0;
    m_cmbDevice->setEnabled(known);
    m_cmbDevice->setCurrentText(known ? m_port.devicePath() : QString());
}

void PortSettingsWindow::chooseDevice(const QString& device)
{
    const QString path = device.trimmed();
    // Nothing is stored without a selected port, for a blank entry, or for the path the port
    // already has. Both the drop-down and finishing an edit lead here.
    if (m_cmbPortSettings->currentIndex() < 0 || path.isEmpty() || path == m_port.devicePath())
        return;
    m_ini.WriteINI(QStringLiteral("Device%1").arg(m_port.portNumber()), path, QStringLiteral("Config"));
}

void PortSettingsWindow::closeEvent(QCloseEvent* event)
{
    emit closedWithPort(m_port.portNumber());
    QWidget::closeEvent(event);
}
