#pragma once

#include <QByteArray>
#include <QString>

// The one place where text crosses into bytes and back: the client wire, the serial line,
// SMTP, Config.ini and the protocol log all speak Windows-1252.
namespace Windows1252 {

// Characters without a Windows-1252 code become "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

// The code of one character, "?" (63) when it has none.
unsigned char codeOf(QChar character);
QChar charOf(unsigned char code);

} // namespace Windows1252
