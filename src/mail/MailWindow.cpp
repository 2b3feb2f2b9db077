/*
 * Keeps the state of a mail window (grid rows, hidden list, progress, two timers and the SMTP
 * socket) and signals each change to whatever shows it. release stops the timers and closes the
 * socket only once. The window deletes itself later, once it is released and no Hold counts it.
 */
#include "mail/MailWindow.h"

std::optional<quint32> MailLineTint(int kind)
{
    switch (kind) {
    case MailReceived:
        return 0xFFEEEE;
    case MailSent:
        return 0xEAFFEA;
    case MailFailure:
        return 0xC0FFFF;
    default:
        return std::nullopt;
    }
}

MailWindow::MailWindow(QObject* parent) : QObject(parent)
{
    m_timer1.setInterval(10);
    m_timer2.setInterval(1000);
}

void MailWindow::addRow(const QString& text, int kind)
{
    m_rows.append({text, kind});
    emit rowAdded(m_rows.last());
}

void MailWindow::clearGrid()
{
    m_rows.clear();
    emit gridCleared();
}

void MailWindow::addToList(const QString& text)
{
    m_list1.append(text);
    emit listAdded(text);
}

void MailWindow::clearList()
{
    m_list1.clear();
    emit listCleared();
}

void MailWindow::setProgress(int value)
{
    m_progress = value;
    emit progressChanged(m_progress);
}

void MailWindow::CommandButton1_Click()
{
    setProgress(0);
    clearGrid();
    hide();
    release();
}

void MailWindow::release()
{
    // Repeated releases, such as the close button after an earlier release, return here, so
    // released is signalled only once.
    if (m_released)
        return;
    m_released = true;
    m_timer1.stop();
    m_timer2.stop();
    m_socket.close();
    emit released();
    disposeWhenUnused();
}

MailWindow::Hold::~Hold()
{
    // When the last Hold goes after release, this triggers the delete.
    --m_window.m_holds;
    m_window.disposeWhenUnused();
}

void MailWindow::disposeWhenUnused()
{
    // Later, not now: the window may be in the middle of one of its own signals.
    if (m_released && m_holds == 0)
        deleteLater();
}

std::optional<MailWindow::View> MailWindow::toggledView(int height)
{
    if (height == CompactHeight)
        return View{ExpandedHeight, 2};
    if (height == ExpandedHeight)
        return View{CompactHeight, 1};
    return std::nullopt;
}
