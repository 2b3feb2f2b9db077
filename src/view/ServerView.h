#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class MailProgress;
struct RoomState;

// What the core tells the main window. The window is only told, never asked: the core keeps its state
// itself. Tests hand the core a recording fake, so no module needs a widget.
class ServerView
{
public:
    enum class BoxIcon { None, Information, Exclamation };

    virtual ~ServerView() = default;

    // Display 1 (unit messages) or 2 (client messages); longText is true for texts over 32 characters.
    virtual void setDisplayText(int display, const QString& text, bool longText) = 0;
    virtual void setClientLed(bool active) = 0;
    virtual void setUnitLed(bool active) = 0;
    virtual void setHostPicture(bool active) = 0;
    virtual void setConnectUnitPicture(bool active) = 0;
    virtual void setConnectUnitEnabled(bool enabled) = 0;
    // AutoConnect tries the link again in this many milliseconds; a negative value: no try is waiting.
    virtual void setNextUnitTry(int milliseconds) = 0;
    virtual void setPortMenuEnabled(bool enabled) = 0;
    virtual void setClientFrameCaption(const QString& caption) = 0;
    // Panels 1 to 4 of the status bar.
    virtual void setStatusPanel(int panel, const QString& text) = 0;
    // Offline mode: "&Mail..." disabled, "Send &Mails" hidden, the note shown.
    virtual void enterOfflineMode() = 0;
    // A modal box with an OK button and the application's title; other events run while it is open.
    virtual void showMessageBox(const QString& text, BoxIcon icon) = 0;
    // One non-modal box for the operator; a later call replaces its text while it is open.
    virtual void notifyOperator(const QString& text) = 0;
    virtual void openAdminRegistration() = 0;
    // Shows the mail progress, modeless.
    virtual void showMailWindow(MailProgress& progress) = 0;
    // What the status tick just learned about the room.
    virtual void showRoomState(const RoomState& state) = 0;
    // The fire alert raised at that time stands (the polling is stopped); none once it is acknowledged.
    virtual void showFireAlert(const std::optional<QDateTime>& raisedAt) = 0;
    // Where a browser finds the web client, e.g. "http://203.0.113.7:35480/"; empty while it is off.
    virtual void showWebAddress(const QString& address) = 0;
};
