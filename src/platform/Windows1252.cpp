/*
 * Converts between text and Windows-1252 bytes one character at a time. Codes below 0x80 and from
 * 0xA0 to 0xFF equal their Unicode values, and 0x80 to 0x9F go through a 32-entry table.
 */
#include "platform/Windows1252.h"

#include <array>

namespace {

// Codes 0x80 to 0x9F; the five codes Windows-1252 leaves unassigned map to the C1 controls of the same value.
constexpr std::array<char16_t, 32> HighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

namespace Windows1252 {

QChar charOf(unsigned char code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(HighTable[code - 0x80]);
    return QChar(char16_t(code));
}

unsigned char codeOf(QChar character)
{
    const char16_t unicode = character.unicode();
    // Characters equal to their own code need no search; the rest are looked up in the table, and
    // a character not found becomes '?'.
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<unsigned char>(unicode);
    for (std::size_t i = 0; i < HighTable.size(); ++i) {
        if (HighTable[i] == unicode)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

QByteArray encode(const QString& text)
{
    QByteArray bytes;
    // One byte per UTF-16 unit, so the reserve is exact, and a character outside the BMP gives two
    // '?'.
    bytes.reserve(text.size());
    for (QChar character : text)
        bytes.append(static_cast<char>(codeOf(character)));
    return bytes;
}

QString decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Every byte value has a character, so decoding never fails and the text is as long as the
    // bytes.
    for (char byte : bytes)
        text.append(charOf(static_cast<unsigned char>(byte)));
    return text;
}

} // namespace Windows1252
