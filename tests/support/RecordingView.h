/*
 * Implements each ServerView callback by storing its argument in a public field, so a test drives
 * a module and then reads the fields. The setters keep only the latest value, showMessageBox,
 * notifyOperator and showRoomState append every call in order, and the two counters count calls.
 */
#pragma once

#include "view/RoomState.h"
#include "view/ServerView.h"

#include <QStringList>

// A main window for module tests: it keeps what the modules show so the test can read it.
class RecordingView : public ServerView
{
public:
    struct Box
    {
        QString text;
        BoxIcon icon;
    };

    void setDisplayText(int display, const QString& text, bool longText) override
    {
        // The display number indexes the three-slot arrays directly, and the text and its long
        // flag are stored together.
        displays[display] = text;
        longTexts[display] = longText;
    }
    void setClientLed(bool active) override { clientLed = active; }
    void setUnitLed(bool active) override { unitLed = active; }
    void setHostPicture(bool active) override { hostPicture = active; }
    void setConnectUnitPicture(bool active) override { connectUnitPicture = active; }
    void setConnectUnitEnabled(bool enabled) override { connectUnitButtonEnabled = enabled; }
    void setNextUnitTry(int milliseconds) override { nextUnitTryMs = milliseconds; }
    void setPortMenuEnabled(bool enabled) override { portMenuEnabled = enabled; }
    void setClientFrameCaption(const QString& caption) override { clientFrameCaption = caption; }
    void setStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    void enterOfflineMode() override { offlineMode = true; }
    void showMessageBox(const QString& text, BoxIcon icon) override { boxes.append({text, icon}); }
    void notifyOperator(const QString& text) override { operatorNotes.append(text); }
    void openAdminRegistration() override { ++adminRegistrations; }
    // Only the call is counted; the window itself is not kept.
    void showMailWindow(MailProgress&) override { ++mailWindowShows; }
    void showRoomState(const RoomState& state) override { roomStates.append(state); }
    // A call with an empty optional replaces an earlier alert time.
    void showFireAlert(const std::optional<QDateTime>& raisedAt) override { fireAlert = raisedAt; }
    void showWebAddress(const QString& address) override { webAddress = address; }

    // Slots 1 and 2 start as waiting... and slot 0 starts empty; a test sees these until a module
    // sets them.
    QString displays[3] = {{}, QStringLiteral("waiting..."), QStringLiteral("waiting...")};
    bool longTexts[3] = {};
    bool clientLed = false;
    bool unitLed = false;
    bool hostPicture = false;
    bool connectUnitPicture = false;
    bool connectUnitButtonEnabled = true;
    // Stays -1 until setNextUnitTry is called, so a test can tell no call from a zero delay.
    int nextUnitTryMs = -1;
    bool portMenuEnabled = true;
    QString clientFrameCaption = QStringLiteral("Client Messages");
    QString panels[5];
    bool offlineMode = false;
    QList<Box> boxes;
    QStringList operatorNotes;
    int adminRegistrations = 0;
    int mailWindowShows = 0;
    QList<RoomState> roomStates;
    std::optional<QDateTime> fireAlert;
    QString webAddress;
};
