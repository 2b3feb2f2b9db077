#pragma once

#include "transport/SmtpConnection.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

// What a line of the mail dialogue is; the grid tints its row by it.
enum MailLineKind { MailReceived = 1, MailSent = 2, MailFailure = 3 };

// The row tint of a kind as 0xRRGGBB; none for other kinds, which leave a row untinted.
std::optional<quint32> MailLineTint(int kind);

struct MailRow
{
    QString text;
    int kind = 0;
};

// One loaded mail window (MailProgressWindow) without its widgets: the SMTP socket, the start and reply timers,
// the rows of the grid flex1, the hidden list List1 and the progress bar. A widget may show it; the mail
// runs without one. A released window is gone for its users: the next user loads a new one. It is deleted
// once released and no mail holds it any more.
class MailProgress : public QObject
{
    Q_OBJECT

public:
    explicit MailProgress(QObject* parent = nullptr);

    SmtpConnection& SendMailSock() { return m_socket; }
    // The start timer, 10 ms, armed by the load.
    QTimer& Timer1() { return m_greetingTimer; }
    // The reply timer, 1 s, switched on by the first wait.
    QTimer& Timer2() { return m_clockTimer; }

    const QList<MailRow>& rows() const { return m_rows; }
    // The row made current last, -1 in an empty grid.
    int currentRow() const { return static_cast<int>(m_rows.size()) - 1; }
    void addRow(const QString& text, int kind);
    void clearGrid();

    const QStringList& List1() const { return m_list1; }
    void addToList(const QString& text);
    void clearList();

    // How the last mail job on the window ended: sent, or failed with the last failure line it showed.
    struct JobOutcome
    {
        bool sent = false;
        QString failure;
    };
    void endJob(bool sent);
    const std::optional<JobOutcome>& jobOutcome() const { return m_jobOutcome; }

    // What the running mail does now ("Connecting to ...", "Logging in as ...").
    const QString& step() const { return m_step; }
    void setStep(const QString& step);

    int progress() const { return m_progress; }
    void setProgress(int value);
    void stepProgress() { setProgress(m_progress + 1); }
    static constexpr int ProgressMaximum = 5;

    // The window's close button: empties the window, hides and releases it.
    void CommandButton1_Click();
    void hide() { emit hideRequested(); }
    // Ends the window's use: timers off, socket closed. A mail still running on it ends at its next wait.
    void release();
    bool isReleased() const { return m_released; }

    // Keeps the window alive while a mail uses it, released or not.
    class Hold
    {
    public:
        explicit Hold(MailProgress& window) : m_window(window) { ++m_window.m_holds; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        MailProgress& m_window;
    };

    // The compact and the expanded view; cmdDefault switches between them and shows picture 1 or 2.
    static constexpr int CompactHeight = 187;
    static constexpr int ExpandedHeight = 400;
    struct View
    {
        int height;
        int picture;
    };
    // The view cmdDefault switches to from a window of the given height; none at any other height.
    static std::optional<View> toggledView(int height);

signals:
    void rowAdded(const MailRow& row);
    void gridCleared();
    void listAdded(const QString& text);
    void listCleared();
    void progressChanged(int value);
    void stepChanged(const QString& step);
    void hideRequested();
    void jobEnded(const MailProgress::JobOutcome& outcome);
    void released();

private:
    void disposeWhenUnused();

    SmtpConnection m_socket;
    QTimer m_greetingTimer;
    QTimer m_clockTimer;
    QList<MailRow> m_rows;
    QStringList m_list1;
    int m_progress = 0;
    QString m_step;
    QString m_lastFailure;
    std::optional<JobOutcome> m_jobOutcome;
    bool m_released = false;
    int m_holds = 0;
};
