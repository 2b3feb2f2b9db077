/*
 * Appends one fixed-width entry per call to a file for each day, named from the short date text,
 * and starts a new file with a header line and a line of 80 dashes. Both texts are made printable
 * first, and the entry is encoded as Windows-1252 with CR LF line ends.
 */
#include "log/ActionLog.h"

#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/Windows1252.h"

#include <QFile>

namespace {

const QString Header = QStringLiteral("Date:       Time:      User:          Action:                 ");

} // namespace

ActionLog::ActionLog(QString folder, const Clock& clock) : m_folder(std::move(folder)), m_clock(clock) {}

QString ActionLog::fileNameFor(const QString& dateText) const
{
    QString name = dateText;
    for (QChar& c : name) {
        // Path separators, colons and control characters become dots, so slashes in a date text
        // cannot reach into other folders.
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'.';
    }
    if (name.startsWith(u'.'))
        name.prepend(u'_'); // never a hidden file or a parent folder
    return m_folder + u'/' + name + QStringLiteral("  - Protocol.log");
}

QString ActionLog::printable(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        // Other_Control covers the C0 and C1 control characters; the Unicode line and paragraph
        // separators are replaced as well.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return result;
}

void ActionLog::WriteProtocol(const QString& user, const QString& rawAction)
{
    const QString lineEnd = QStringLiteral("\r\n");
    // A trailing CR LF is cut off before the text is made printable and put back after it, so it
    // is the only line break left.
    const bool endsLine = rawAction.endsWith(lineEnd);
    const QString action = printable(endsLine ? rawAction.chopped(2) : rawAction) + (endsLine ? lineEnd : QString());
    QFile file(fileNameFor(ShortDateText(m_clock.now().date())));
    // Checked before opening, because opening for append creates the file.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString text;
    if (!existed)
        text = Header + QStringLiteral("\r\n") + QString(80, u'-') + QStringLiteral("\r\n");
    const QDateTime now = m_clock.now();
    // leftJustified pads to the width but never cuts, so a longer user or action pushes the
    // following columns right.
    text += ShortDateText(now.date()) + QStringLiteral("  ") + TimeText(now.time()) + QStringLiteral("      ") +
            printable(user).leftJustified(UserWidth) + action.leftJustified(ActionWidth) + QStringLiteral("\r\n");
    file.write(Windows1252::encode(text));
}
