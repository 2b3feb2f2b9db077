#pragma once

#include <QString>

// What may be stored as a user's name, password or e-mail address, for the user window, the administrator
// registration and room-admin alike. Refused is whatever could never be given at the login (a "," ends the
// name and the password there, a letter outside Windows-1252 arrives as "?") and whatever could break a mail
// command (a line break, a blank, "<", ">"). Each check gives the rule the text breaks, in words ("an e-mail
// address must not contain blanks"), or the empty text when it keeps them all.
namespace InputRules {

constexpr int MaxAddressLength = 254;
constexpr int MaxNameLength = 64;

QString brokenAddressRule(const QString& address);
QString brokenNameRule(const QString& name);
QString brokenPasswordRule(const QString& password);

// A rule as a sentence of its own: "An e-mail address must not contain blanks."
QString asSentence(const QString& rule);

} // namespace InputRules
