#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The system's short date in a ten-character form: two-digit day and month and a four-digit year,
// in the order and with the separator of the locale's short date format.
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale::system());
// Hours and minutes, 24-hour clock with two-digit hours, whatever the locale.
QString TimeText(const QTime& time);
// The same with seconds.
QString TimeTextWithSeconds(const QTime& time);
