/*
 * Edits the port labels in a form of line edits filled from the ini file. Accept Changings stores
 * the labels through RoomLabels and, only when that succeeds, sends them to the client session
 * with the action log and closes the window. Default Settings only refills the boxes, and Cancel
 * closes without storing. The window deletes itself when closed.
 */
#include "windows/RoomSettingsWindow.h"

#include "config/IniFile.h"
#include "protocol/RoomLabels.h"
#include "windows/MessageBox.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

RoomSettingsWindow::RoomSettingsWindow(IniFile& ini, ClientSession& session, ActionLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ini(ini), m_session(session), m_log(log)
{
    setObjectName(QStringLiteral("RoomSettingsWindow"));
    setWindowTitle(QStringLiteral("Room Settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* form = new QFormLayout;
    const QStringList labels = RoomLabels::labelsForWindow(m_ini);
    for (int i = 0; i < RoomLabels::PortCount; ++i) {
        // value gives an empty text for a port beyond the list that was read.
        m_txtPort[i] = new QLineEdit(labels.value(i));
        m_txtPort[i]->setObjectName(QStringLiteral("txtPort%1").arg(i + 1));
        // The window watches each box's focus so it can select the box's text.
        m_txtPort[i]->installEventFilter(this);
        form->addRow(QStringLiteral("Port %1").arg(i + 1), m_txtPort[i]);
    }

    auto* cmdDefault = new QPushButton(QStringLiteral("Default Settings"));
    cmdDefault->setObjectName(QStringLiteral("cmdDefault"));
    m_exitButton = new QPushButton(QStringLiteral("Accept Changings"));
    m_exitButton->setObjectName(QStringLiteral("exitButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CommandButton1"));
    // No button is auto-default, so focus on Cancel or Default Settings does not take Enter away
    // from Accept Changings.
    for (QPushButton* button : {cmdDefault, m_exitButton, cancel})
        button->setAutoDefault(false);
    m_exitButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDefault);
    buttons->addStretch();
    buttons->addWidget(m_exitButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdDefault, &QPushButton::clicked, this, &RoomSettingsWindow::cmdDefault_Click);
    connect(m_exitButton, &QPushButton::clicked, this, &RoomSettingsWindow::storeLabels);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

bool RoomSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Typing replaces the whole label; select after the focus handling, which would undo it.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

void RoomSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Return on the main keyboard and Enter on the keypad both accept, from any field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_exitButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RoomSettingsWindow::cmdDefault_Click()
{
    const QStringList labels = RoomLabels::defaultLabels();
    for (int i = 0; i < RoomLabels::PortCount; ++i)
        m_txtPort[i]->setText(labels[i]);
}

void RoomSettingsWindow::storeLabels()
{
    QStringList labels;
    for (QLineEdit* box : m_txtPort)
        labels.append(box->text());
    // When store refuses the labels, the warning asks for every field, the window stays open with
    // the typed text, and nothing is sent.
    if (!RoomLabels::store(m_ini, labels)) {
        MessageBox::show(this, QStringLiteral("Please fill in every 'Port'-field!"), QMessageBox::Warning);
        return;
    }
    // The labels go to the session only after they are stored.
    SendRoomLabels(m_ini, m_session, m_log);
    close();
}
