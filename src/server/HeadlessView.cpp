#include "server/HeadlessView.h"

#include "platform/DateTexts.h"
#include "platform/Diagnostics.h"

namespace {

// A box's text is one line in the journal.
QString oneLine(const QString& text)
{
    return text.simplified();
}

} // namespace

void HeadlessView::enterOfflineMode()
{
    qCInfo(lcOperator) << "offline: no address mail is sent";
}

void HeadlessView::showMessageBox(const QString& text, BoxIcon icon)
{
    if (icon == BoxIcon::Exclamation)
        qCWarning(lcOperator).noquote() << oneLine(text);
    else
        qCInfo(lcOperator).noquote() << oneLine(text);
}

void HeadlessView::notifyOperator(const QString& text)
{
    qCInfo(lcOperator).noquote() << oneLine(text);
}

void HeadlessView::openAdminRegistration()
{
    qCInfo(lcOperator) << "no administrator is registered; room-admin admin set NAME registers one";
}

void HeadlessView::showMailWindow(MailProgress& progress)
{
    // The mail runs without a window; only how it ended is worth a line.
    if (m_mailWindow == &progress)
        return;
    m_mailWindow = &progress;
    QObject::connect(&progress, &MailProgress::jobEnded, &progress, [](const MailProgress::JobOutcome& outcome) {
        if (outcome.sent)
            qCInfo(lcOperator) << "mail sent";
        else
            qCWarning(lcOperator).noquote() << "mail not sent:" << oneLine(outcome.failure);
    });
}

void HeadlessView::showFireAlert(const std::optional<QDateTime>& raisedAt)
{
    // The room panel's words, and how a server without a window is told that the operator saw them.
    if (raisedAt)
        qCWarning(lcOperator).noquote() << QStringLiteral("Fire alert at %1: status reports stopped; SIGUSR1 "
                                                          "acknowledges it")
                                               .arg(TimeTextWithSeconds(raisedAt->time()));
    else
        qCInfo(lcOperator) << "fire alert acknowledged";
}
