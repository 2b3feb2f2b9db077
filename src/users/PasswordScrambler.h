#pragma once

#include <QString>

#include <optional>

class IniFile;

// Password scrambling (character codes XOR a key sentence, two uppercase hex digits per character) and the
// umlaut transliteration for the displays.

// The key sentence: key KeySentence of section Config when present, the built-in sentence otherwise.
QString KeySentence(const IniFile& ini);
QString DefaultKeySentence();

// No value when the password is longer than the key sentence.
std::optional<QString> ScramblePassword(const QString& password, const QString& keySentence);
// "leer" gives the empty text. No value for a text that scrambling cannot have produced (odd length,
// characters other than 0-9 and A-F, longer than the key sentence allows).
std::optional<QString> UnscramblePassword(const QString& stored, const QString& keySentence);
// A secret of a service (a mail account's password, a provider's key) may be longer than the key sentence: it is
// scrambled the same way with the key sentence repeated as often as needed, up to MaxSecretLength characters.
// Users' passwords keep the functions above.
constexpr qsizetype MaxSecretLength = 256;
std::optional<QString> ScrambleSecret(const QString& secret, const QString& keySentence);
std::optional<QString> UnscrambleSecret(const QString& stored, const QString& keySentence);
// The refusal of a password that ScramblePassword cannot take.
QString PasswordTooLongText(const QString& keySentence);

QString ReplaceUmlauts(const QString& text);
