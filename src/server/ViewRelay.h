#pragma once

#include "view/ServerView.h"

// The view the core is built with, before any window exists: it passes everything on to the view
// attached later, and drops it while none is attached (a core that runs without a window).
class ViewRelay : public ServerView
{
public:
    void attach(ServerView* view) { m_view = view; }

    void setDisplayText(int display, const QString& text, bool longText) override;
    void setClientLed(bool active) override;
    void setUnitLed(bool active) override;
    void setHostPicture(bool active) override;
    void setConnectUnitPicture(bool active) override;
    void setConnectUnitEnabled(bool enabled) override;
    void setNextUnitTry(int milliseconds) override;
    void setPortMenuEnabled(bool enabled) override;
    void setClientFrameCaption(const QString& caption) override;
    void setStatusPanel(int panel, const QString& text) override;
    void enterOfflineMode() override;
    void showMessageBox(const QString& text, BoxIcon icon) override;
    void notifyOperator(const QString& text) override;
    void openAdminRegistration() override;
    void showMailWindow(MailProgress& progress) override;
    void showRoomState(const RoomState& state) override;
    void showFireAlert(const std::optional<QDateTime>& raisedAt) override;
    void showWebAddress(const QString& address) override;

private:
    ServerView* m_view = nullptr;
};
