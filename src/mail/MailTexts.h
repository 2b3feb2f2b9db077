#pragma once

#include <QDateTime>
#include <QString>

struct MailIdentity;

// The two notification mails as they go out after "data": header lines, an empty line, the body and the
// closing ".", every line ended by CR LF.

// "Date: " in the form receivers parse: English names and the offset from UTC of that moment.
QString DateHeader(const QDateTime& now);

// The body of the address mail; the address may be empty.
QString AddressMailText(const QDateTime& now, const QString& ownAddress);
QString AddressMailData(const MailIdentity& identity, const QDateTime& now, const QString& ownAddress);

QString LoginDataMailText(const QDateTime& now, const QString& name, const QString& password);
QString LoginDataMailData(const MailIdentity& identity, const QDateTime& now, const QString& address,
                          const QString& name, const QString& password);

// Any other mail: the same header lines with the given "To:" text and subject.
QString MailData(const MailIdentity& identity, const QDateTime& now, const QString& to, const QString& subject,
                 const QString& mailText);
// room-admin's test of the mail settings.
QString TestMailData(const MailIdentity& identity, const QDateTime& now, const QString& address);
