#include "mail/SendMailModul.h"

#include "config/IniFile.h"
#include "log/ProtocolLog.h"
#include "mail/GetDynamicIPModul.h"
#include "mail/MailWindow.h"
#include "shell/MainView.h"
#include "shell/SharedState.h"

#include <QCoreApplication>

namespace {

// How long one yield may go on running events that are already pending.
constexpr int PendingEventsMs = 100;

} // namespace

SendMailModul::SendMailModul(IniFile& ini, ProtocolLog& protocol, SharedState& state, CommModul& comm,
                             const UserDirectory& users, MainView& view, const Clock& clock, QObject* parent)
    : QObject(parent), m_ini(ini), m_protocol(protocol), m_state(state), m_comm(comm), m_users(users), m_view(view),
      m_clock(clock)
{
}

// The windows are children of the module and go with it.
SendMailModul::~SendMailModul() = default;

MailWindow* SendMailModul::window() const
{
    return m_window;
}

MailWindow& SendMailModul::LoadMailWindow()
{
    if (m_window)
        return *m_window;
    auto* window = new MailWindow(this);
    window->Timer2().setInterval(m_replyTickMs);
    m_window = window;
    connect(&window->Timer1(), &QTimer::timeout, window, [this, window] { Timer1_Timer(*window); });
    connect(&window->Timer2(), &QTimer::timeout, this, &SendMailModul::Timer2_Timer);
    MailSocket& socket = window->SendMailSock();
    connect(&socket, &MailSocket::dataArrival, window, [this, &socket] {
        if (socket.state() == MailSocket::Connected)
            ReplyBuffer = socket.takeReceived();
    });
    connect(&socket, &MailSocket::closedByPeer, &socket, &MailSocket::close);
    connect(window, &MailWindow::released, this, [this, window] {
        if (m_window == window)
            m_window = nullptr;
    });

    window->Timer1().start();
    m_protocol.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Sending Mail..."));
    window->setProgress(0);
    return *window;
}

void SendMailModul::OpenMailWindow(bool visible)
{
    LoadMailWindow();
    if (visible)
        m_view.showMailWindow();
}

void SendMailModul::SendMailsCommand()
{
    if (m_view.statusPanel(GetDynamicIPModul::OwnIPPanel) == QStringLiteral("Offline"))
        return;
    OpenMailWindow(m_ini.ReadINI(QStringLiteral("ShowWindow"), QStringLiteral("SendMail")) == QStringLiteral("True"));
}

void SendMailModul::Timer1_Timer(MailWindow& window)
{
    // Off before the mail starts: one load starts at most one address mail.
    window.Timer1().stop();
    if (!m_state.LoginMailActive)
        SendMailJob(AddressMail, {}, {}, {});
}

void SendMailModul::Timer2_Timer()
{
    if (ReplyTicks <= ReplyTickLimit)
        ++ReplyTicks;
}

MailWindow& SendMailModul::currentWindow()
{
    // A running mail keeps to the window it started with, even when that one was closed meanwhile.
    return m_jobWindow ? *m_jobWindow : LoadMailWindow();
}

bool SendMailModul::WaitForReply(const QString& code)
{
    MailWindow& window = currentWindow();
    const MailWindow::Hold hold(window);
    if (!window.Timer2().isActive())
        window.Timer2().start();
    ReplyTicks = 0;
    for (;;) {
        if (window.isReleased())
            return false; // its window was closed: the mail ends here
        if (ReplyBuffer.left(3) == code) {
            showProgress(window, QStringLiteral("Receiving: ") + ReplyBuffer, MailReceived);
            ReplyTicks = 0;
            ReplyBuffer.clear();
            return true;
        }
        letEventsRun();
        if (ReplyTicks > ReplyTickLimit)
            break;
    }
    if (ReplyBuffer.isEmpty()) {
        window.addToList(QStringLiteral("SMTP Error! Time out"));
        showProgress(window, QStringLiteral("Failure: SMTP Error! Time out\r\n"), MailFailure);
    } else {
        window.addToList(QStringLiteral("SMTP Error! Falscher Rückgabewert"));
        showProgress(window, QStringLiteral("Receiving: SMTP Error! Wrong type of returned data\r\n"), MailFailure);
    }
    return false;
}

void SendMailModul::letEventsRun()
{
    // Sleeps until something happens, then runs whatever else is already pending, as one pass of the
    // event loop would: a reply and the server's close that came with it are both seen before the next check.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents, PendingEventsMs);
}

void SendMailModul::ShowMailProgress(const QString& text, int kind)
{
    showProgress(currentWindow(), text, kind);
}

void SendMailModul::showProgress(MailWindow& window, const QString& text, int kind)
{
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf(QStringLiteral("\r\n"));
        // A last piece without CR LF (a reply cut short) is a line of its own.
        const QString line = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 2);
        window.addToList(line);
        window.addRow(line, kind);
    }
}
