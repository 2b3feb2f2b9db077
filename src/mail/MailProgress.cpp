/*
 * Holds the state of a mail window (rows, hidden list, progress and step) and announces each
 * change by signal to any widget that shows it. endJob records how a job ended. release stops the
 * timers and closes the socket once, and the object deletes itself only when it is released and no
 * Hold remains.
 */
#include "mail/MailProgress.h"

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

MailProgress::MailProgress(QObject* parent) : QObject(parent)
{
    m_greetingTimer.setInterval(10);
    m_clockTimer.setInterval(1000);
}

void MailProgress::addRow(const QString& text, int kind)
{
    m_rows.append({text, kind});
    if (kind == MailFailure)
        m_lastFailure = text;
    emit rowAdded(m_rows.last());
}

void MailProgress::clearGrid()
{
    m_rows.clear();
    emit gridCleared();
}

void MailProgress::addToList(const QString& text)
{
    m_list1.append(text);
    emit listAdded(text);
}

void MailProgress::clearList()
{
    m_list1.clear();
    emit listCleared();
}

void MailProgress::endJob(bool sent)
{
    // A failed job reports the last failure row added since the previous endJob; clearing it keeps
    // one job's failure out of the next outcome.
    m_jobOutcome = JobOutcome{sent, sent ? QString() : m_lastFailure};
    m_lastFailure.clear();
    emit jobEnded(*m_jobOutcome);
}

void MailProgress::setProgress(int value)
{
    m_progress = value;
    emit progressChanged(m_progress);
}

void MailProgress::setStep(const QString& step)
{
    m_step = step;
    emit stepChanged(m_step);
}

void MailProgress::CommandButton1_Click()
{
    setProgress(0);
    clearGrid();
    hide();
    release();
}

void MailProgress::release()
{
    if (m_released)
        return;
    m_released = true;
    m_greetingTimer.stop();
    m_clockTimer.stop();
    m_socket.close();
    emit released();
    disposeWhenUnused();
}

MailProgress::Hold::~Hold()
{
    --m_window.m_holds;
    m_window.disposeWhenUnused();
}

void MailProgress::disposeWhenUnused()
{
    // Later, not now: the window may be in the middle of one of its own signals.
    if (m_released && m_holds == 0)
        deleteLater();
}

std::optional<MailProgress::View> MailProgress::toggledView(int height)
{
    // For example, height 187 gives height 400 with picture 2, and 400 gives 187 with picture 1.
    if (height == CompactHeight)
        return View{ExpandedHeight, 2};
    if (height == ExpandedHeight)
        return View{CompactHeight, 1};
    return std::nullopt;
}
