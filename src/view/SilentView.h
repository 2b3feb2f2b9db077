#pragma once

#include "view/ServerView.h"

#include <QDateTime>

#include <optional>

// A view that shows nothing: for a core, or a part of one, that runs where nobody watches a window. A view
// that wants to say some things overrides just those.
class SilentView : public ServerView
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
    void enterOfflineMode() override {}
    void showMessageBox(const QString&, BoxIcon) override {}
    void notifyOperator(const QString&) override {}
    void openAdminRegistration() override {}
    void showMailWindow(MailProgress&) override {}
    void showRoomState(const RoomState&) override {}
    void showFireAlert(const std::optional<QDateTime>&) override {}
    void showWebAddress(const QString&) override {}
};
