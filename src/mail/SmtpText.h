#pragma once

#include <QString>
#include <QStringList>

// Reading what a relay answers and checking what goes into a command.

// True when the text holds a character that could end or add a command line (CR, LF, any other control
// character, a line or paragraph separator).
bool HoldsControlCharacter(const QString& text);

// True when the message (every line ended by CR LF, the last one ".") can go after DATA as it stands: no lone CR
// or LF, which some relays take as a line end, and no line "." before the last, which would end the message
// early and turn what follows into commands.
bool IsWholeMessage(const QString& mailData);

// The first line of a reply, printable and at most MaxShownReply characters, for a failure that says why.
QString FirstReplyLine(const QString& reply);
constexpr qsizetype MaxShownReply = 200;

// True when the text ends with the last line of a reply: three digits and a blank (or nothing) and CR LF. The
// lines before it of a multi-line reply carry a "-" after their code.
bool IsCompleteReply(const QString& reply);

// The keywords of an EHLO reply, one per line after the first, upper-case: "STARTTLS", "AUTH PLAIN LOGIN", ...
QStringList EhloCapabilities(const QString& reply);
// The AUTH mechanisms an EHLO reply offers.
QStringList AuthMechanisms(const QStringList& capabilities);
