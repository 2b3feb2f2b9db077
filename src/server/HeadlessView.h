#pragma once

#include "mail/MailProgress.h"
#include "view/SilentView.h"

#include <QDateTime>
#include <QPointer>

#include <optional>

// The view of a server that runs without any window (roomserver --headless): what the window would show
// in a message box goes to standard error under "roomserver.operator", so that a service's journal has
// it; displays, LEDs and panels, which only mirror the core's state, are dropped, and the web address is
// printed by the core when hosting starts.
class HeadlessView : public SilentView
{
public:
    void enterOfflineMode() override;
    void showMessageBox(const QString& text, BoxIcon icon) override;
    void notifyOperator(const QString& text) override;
    void openAdminRegistration() override;
    void showMailWindow(MailProgress& progress) override;
    void showFireAlert(const std::optional<QDateTime>& raisedAt) override;

private:
    QPointer<MailProgress> m_mailWindow;
};
