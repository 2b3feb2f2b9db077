/*
 * Each override passes its call with the same arguments to the view given to attach(), and does
 * nothing while none is attached. Nothing is queued: calls made before attach() are lost, and
 * attach(nullptr) silences the relay again.
 */
#include "server/ViewRelay.h"

void ViewRelay::setDisplayText(int display, const QString& text, bool longText)
{
    if (m_view)
        m_view->setDisplayText(display, text, longText);
}

void ViewRelay::setClientLed(bool active)
{
    if (m_view)
        m_view->setClientLed(active);
}

void ViewRelay::setUnitLed(bool active)
{
    if (m_view)
        m_view->setUnitLed(active);
}

void ViewRelay::setHostPicture(bool active)
{
    if (m_view)
        m_view->setHostPicture(active);
}

void ViewRelay::setConnectUnitPicture(bool active)
{
    if (m_view)
        m_view->setConnectUnitPicture(active);
}

void ViewRelay::setConnectUnitEnabled(bool enabled)
{
    if (m_view)
        m_view->setConnectUnitEnabled(enabled);
}

void ViewRelay::setNextUnitTry(int milliseconds)
{
    if (m_view)
        m_view->setNextUnitTry(milliseconds);
}

void ViewRelay::setPortMenuEnabled(bool enabled)
{
    if (m_view)
        m_view->setPortMenuEnabled(enabled);
}

void ViewRelay::setClientFrameCaption(const QString& caption)
{
    if (m_view)
        m_view->setClientFrameCaption(caption);
}

void ViewRelay::setStatusPanel(int panel, const QString& text)
{
    if (m_view)
        m_view->setStatusPanel(panel, text);
}

void ViewRelay::enterOfflineMode()
{
    if (m_view)
        m_view->enterOfflineMode();
}

// A message box asked for while no view is attached is simply not shown.
void ViewRelay::showMessageBox(const QString& text, BoxIcon icon)
{
    if (m_view)
        m_view->showMessageBox(text, icon);
}

void ViewRelay::notifyOperator(const QString& text)
{
    if (m_view)
        m_view->notifyOperator(text);
}

void ViewRelay::openAdminRegistration()
{
    if (m_view)
        m_view->openAdminRegistration();
}

// The progress object is passed by reference to the attached view; with none attached, nobody sees
// it.
void ViewRelay::showMailWindow(MailProgress& progress)
{
    if (m_view)
        m_view->showMailWindow(progress);
}

void ViewRelay::showRoomState(const RoomState& state)
{
    if (m_view)
        m_view->showRoomState(state);
}

// An empty optional is forwarded unchanged as well.
void ViewRelay::showFireAlert(const std::optional<QDateTime>& raisedAt)
{
    if (m_view)
        m_view->showFireAlert(raisedAt);
}

// An address given before attach() is not replayed when a view is attached later.
void ViewRelay::showWebAddress(const QString& address)
{
    if (m_view)
        m_view->showWebAddress(address);
}
