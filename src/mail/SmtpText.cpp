/*
 * Pure text checks on SMTP traffic: whether a message body may follow DATA, whether a buffered
 * reply is complete, and the first line and EHLO keywords of a reply. EhloCapabilities feeds
 * AuthMechanisms, and none of the functions keep state.
 */
#include "mail/SmtpText.h"

#include "log/ActionLog.h"

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool isCode(const QString& line)
{
    // Only the first three characters are tested, and a shorter line fails before begin() + 3 is
    // formed.
    return line.size() >= 3 &&
           std::all_of(line.begin(), line.begin() + 3, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool HoldsControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

bool IsWholeMessage(const QString& mailData)
{
    const QString end = CrLf + u'.' + CrLf;
    // The terminator must occur once and only at the very end. Example: "a\r\n.\r\n" has size 6
    // and the terminator is found at 1, which is 6 - 5.
    if (!mailData.endsWith(end) || mailData.indexOf(end) != mailData.size() - end.size())
        return false;
    for (qsizetype i = 0; i < mailData.size(); ++i) {
        // A CR counts as a line end only with an LF right after it, and the pair is skipped
        // together, so any other CR or LF rejects the message.
        const bool lineEnd = mailData[i] == u'\r' && i + 1 < mailData.size() && mailData[i + 1] == u'\n';
        if (lineEnd)
            ++i;
        else if (mailData[i] == u'\r' || mailData[i] == u'\n')
            return false;
    }
    return true;
}

QString FirstReplyLine(const QString& reply)
{
    const qsizetype end = reply.indexOf(CrLf);
    return ActionLog::printable(end < 0 ? reply : reply.left(end)).trimmed().left(MaxShownReply);
}

bool IsCompleteReply(const QString& reply)
{
    if (!reply.endsWith(CrLf))
        return false;
    // Example: "250-A\r\n250 OK\r\n" loses its final CR LF, its last line "250 OK" has a blank
    // after the code, so it is complete; "250-A\r\n" leaves "250-A" and is not.
    const QString withoutEnd = reply.chopped(2);
    const qsizetype lastEnd = withoutEnd.lastIndexOf(CrLf);
    const QString line = lastEnd < 0 ? withoutEnd : withoutEnd.mid(lastEnd + 2);
    return isCode(line) && (line.size() == 3 || line[3] == u' ');
}

QStringList EhloCapabilities(const QString& reply)
{
    QStringList capabilities;
    const QStringList lines = reply.split(CrLf, Qt::SkipEmptyParts);
    // The first line is skipped, and mid(4) drops the code and the character after it, so
    // "250-auth plain" gives "AUTH PLAIN".
    for (qsizetype i = 1; i < lines.size(); ++i)
        capabilities.append(lines[i].mid(4).trimmed().toUpper());
    return capabilities;
}

QStringList AuthMechanisms(const QStringList& capabilities)
{
    for (const QString& capability : capabilities) {
        // "AUTH=PLAIN LOGIN" is the form of old relays.
        if (capability.startsWith(QStringLiteral("AUTH ")) || capability.startsWith(QStringLiteral("AUTH=")))
            return capability.mid(5).split(u' ', Qt::SkipEmptyParts);
    }
    return {};
}
