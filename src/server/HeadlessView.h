#pragma once

#include "mail/MailProgress.h"
#include "view/ServerView.h"

#include <QPointer>

// The view of a server that runs without any window (roomserver --headless): what the window would show
// in a message box goes to standard error under "roomserver.operator", so that a service's journal has
// it; displays, LEDs and panels, which only mirror the core's state, are dropped.
class HeadlessView : public ServerView
{
public:
    void setDisplayText(int, const QString&, bool) override {}
    void setClientLed(bool) override {}
    void setUnitLed(bool) override {}
    void setHostPicture(bool) override {}
    void setConnectUnitPicture(bool) override {}
    void setConnectUnitEnabled(bool) override {}
    void setNextUnitTry(int) override {}
    void setPortMenuEnabled(bool) override {}
    void setClientFrameCaption(const QString&) override {}
    void setStatusPanel(int, const QString&) override {}
    void enterOfflineMode() override;
    void showMessageBox(const QString& text, BoxIcon icon) override;
    void notifyOperator(const QString& text) override;
    void openAdminRegistration() override;
    void showMailWindow(MailProgress& progress) override;
    void showRoomState(const RoomState& state) override;
    void showFireAlert(const std::optional<QDateTime>& raisedAt) override;
    // Standard output has the address already, with the listening ports.
    void showWebAddress(const QString&) override {}

private:
    QPointer<MailProgress> m_mailWindow;
    bool m_fire = false;
};
