#include "windows/PortSettingsWindow.h"

#include "platform/SerialDevices.h"
#include "server/ServerCore.h"
#include "view/ServerView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PortSettingsWindow::PortSettingsWindow(ServerCore& server, QWidget* parent)
    : QWidget(parent, Qt::Window), m_server(server)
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
        box->setChecked(m_server.ini().ReadINI(key, QStringLiteral("Config")) == QStringLiteral("True"));
        // Captured as a copy by name: clang before 16 cannot capture a structured binding itself.
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            m_server.ini().WriteINI(key, on ? QStringLiteral("True") : QStringLiteral("False"),
                                    QStringLiteral("Config"));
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
    const int port = m_server.serial().portNumber();
    m_cmbPortSettings->setCurrentIndex(port >= 1 && port <= 4 ? port - 1 : -1);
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
    m_server.serial().setPortNumber(position + 1);
    m_server.ini().WriteINI(QStringLiteral("COM"), QString::number(position + 1), QStringLiteral("Config"));
    showDevice();
}

void PortSettingsWindow::showDevice()
{
    const bool known = m_cmbPortSettings->currentIndex() >= 0;
    m_cmbDevice->setEnabled(known);
    m_cmbDevice->setCurrentText(known ? m_server.serial().devicePath() : QString());
}

void PortSettingsWindow::chooseDevice(const QString& device)
{
    const QString path = device.trimmed();
    if (m_cmbPortSettings->currentIndex() < 0 || path.isEmpty() || path == m_server.serial().devicePath())
        return;
    m_server.ini().WriteINI(QStringLiteral("Device%1").arg(m_server.serial().portNumber()), path,
                            QStringLiteral("Config"));
}

void PortSettingsWindow::closeEvent(QCloseEvent* event)
{
    m_server.view().setStatusPanel(3, QStringLiteral("Com%1").arg(m_server.serial().portNumber()));
    QWidget::closeEvent(event);
}
