/*
 * Formats dates and times as fixed-width text. The short date keeps only the locale's order of
 * day, month and year and its first separator, and always writes two-digit day and month and a
 * four-digit year.
 */
#include "platform/DateTexts.h"

namespace {

// Reads the order of day, month and year and the first separator out of a locale's date pattern.
QString tenCharacterPattern(const QString& localePattern)
{
    QString order;
    QChar separator;
    bool inQuote = false;
    for (QChar c : localePattern) {
        // Quoted literal text is skipped, so letters inside quotes count neither as fields nor as
        // the separator.
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c == u'd' || c == u'M' || c == u'y') {
            if (!order.contains(c))
                order.append(c);
        } else if (separator.isNull() && !c.isLetter() && !c.isSpace()) {
            separator = c;
        }
    }
    // A pattern that lacks day, month or year falls back to day, month, year. Example: "M/d/yy"
    // gives the order "Mdy" and "/", so "MM/dd/yyyy".
    if (order.size() != 3)
        order = QStringLiteral("dMy");
    if (separator.isNull())
        separator = u'.';
    QStringList parts;
    for (QChar c : order)
        parts.append(c == u'd' ? QStringLiteral("dd") : c == u'M' ? QStringLiteral("MM") : QStringLiteral("yyyy"));
    return parts.join(separator);
}

} // namespace

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    return date.toString(tenCharacterPattern(locale.dateFormat(QLocale::ShortFormat)));
}

QString TimeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString TimeTextWithSeconds(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}
