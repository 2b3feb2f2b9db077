/*
 * Turns passwords into hex text and back by XOR-ing each character's Windows-1252 code with the
 * code of the key sentence character at the same position, writing each result as two uppercase
 * hex digits. Scrambling refuses passwords longer than the key. Unscrambling gives the empty
 * password for the marker "leer" and refuses text whose shape scrambling cannot produce. The
 * Secret variants reuse the same pair with the key repeated up to MaxSecretLength characters.
 */
#include "users/PasswordScrambler.h"

#include "config/IniFile.h"
#include "platform/Windows1252.h"

namespace {

QChar HexDigitOf(int value)
{
    // Values 0 to 9 give '0' to '9'; 10 to 15 add 55 (the code of 'A' is 65) and give 'A' to 'F'.
    return QChar(value < 10 ? u'0' + value : value + 55);
}

std::optional<int> digitValue(QChar c)
{
    // Lowercase hex digits are refused, so stored text must use the uppercase form that
    // ScramblePassword writes.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 55;
    return std::nullopt;
}

std::optional<int> HexPairToCode(QChar high, QChar low)
{
    const auto h = digitValue(high);
    const auto l = digitValue(low);
    if (!h || !l)
        return std::nullopt;
    return *h * 16 + *l;
}

} // namespace

QString DefaultKeySentence()
{
    return QStringLiteral("Vwtpzb zqel rqkwqkn zlkeiubyjh Lmnawx.");
}

QString KeySentence(const IniFile& ini)
{
    const QString configured = ini.ReadINI(QStringLiteral("KeySentence"), QStringLiteral("Config"));
    return configured.isEmpty() ? DefaultKeySentence() : configured;
}

std::optional<QString> ScramblePassword(const QString& password, const QString& keySentence)
{
    if (password.size() > keySentence.size())
        return std::nullopt;
    QString scrambled;
    scrambled.reserve(password.size() * 2);
    for (qsizetype i = 0; i < password.size(); ++i) {
        // Example: codes 97 and 80 XOR to 49, written as "31" because 49 / 16 = 3 and 49 % 16 = 1.
        const int value = Windows1252::codeOf(password[i]) ^ Windows1252::codeOf(keySentence[i]);
        scrambled.append(HexDigitOf(value / 16));
        scrambled.append(HexDigitOf(value % 16));
    }
    return scrambled;
}

std::optional<QString> UnscramblePassword(const QString& stored, const QString& keySentence)
{
    if (stored == QStringLiteral("leer"))
        return QString();
    // Each character takes two hex digits, so a 10-character stored text stands for 5 characters
    // and needs a key of at least 5.
    if (stored.size() % 2 != 0 || stored.size() / 2 > keySentence.size())
        return std::nullopt;
    QString password;
    password.reserve(stored.size() / 2);
    for (qsizetype i = 0; i < stored.size() / 2; ++i) {
        const auto code = HexPairToCode(stored[2 * i], stored[2 * i + 1]);
        if (!code)
            return std::nullopt;
        password.append(Windows1252::charOf(static_cast<unsigned char>(*code ^ Windows1252::codeOf(keySentence[i]))));
    }
    return password;
}

namespace {

QString repeatedKey(const QString& keySentence)
{
    if (keySentence.isEmpty())
        return {};
    // Example: a 40-character key is repeated (256 + 39) / 40 = 7 times, giving 280 characters,
    // then cut to 256, so secrets of up to 256 characters scramble.
    return keySentence.repeated((MaxSecretLength + keySentence.size() - 1) / keySentence.size()).left(MaxSecretLength);
}

} // namespace

std::optional<QString> ScrambleSecret(const QString& secret, const QString& keySentence)
{
    return ScramblePassword(secret, repeatedKey(keySentence));
}

std::optional<QString> UnscrambleSecret(const QString& stored, const QString& keySentence)
{
    return UnscramblePassword(stored, repeatedKey(keySentence));
}

QString PasswordTooLongText(const QString& keySentence)
{
    return QStringLiteral("The password must not be longer than %1 characters.").arg(keySentence.size());
}

QString ReplaceUmlauts(const QString& text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'ä':
            result += QStringLiteral("ae");
            break;
        case u'ö':
            result += QStringLiteral("oe");
            break;
        case u'ü':
            result += QStringLiteral("ue");
            break;
        case u'Ä':
            result += QStringLiteral("Ae");
            break;
        case u'Ö':
            result += QStringLiteral("Oe");
            break;
        case u'Ü':
            result += QStringLiteral("Ue");
            break;
        case u'ß':
            result += QStringLiteral("ss");
            break;
        default:
            result += c;
        }
    }
    return result;
}
