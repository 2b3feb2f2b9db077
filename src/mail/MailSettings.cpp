/*
 * Reads and writes section SendMail of the ini file: the window settings, the optional submission
 * keys and the sender identity, plus the scrambled account password in the settings store.
 * ReadMailSubmission alone parses Security and Port, and IgnoredMailUser and ReadMailIdentity
 * build on its result.
 */
#include "mail/MailSettings.h"

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/PasswordScrambler.h"

namespace {

const QString Section = QStringLiteral("SendMail");
const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

QString truthWord(bool value)
{
    return value ? True : False;
}

QString valueOr(const IniFile& ini, const QString& key, const QString& fallback)
{
    const QString value = ini.ReadINI(key, Section);
    return value.isEmpty() ? fallback : value;
}

} // namespace

MailSettings LoadMailSettings(IniFile& ini)
{
    // An empty Server rewrites all four default keys, so ShowWindow, HideWindow and StartUp set
    // earlier are replaced too.
    if (ini.ReadINI(QStringLiteral("Server"), Section).isEmpty())
        WriteMailDefaults(ini);
    MailSettings settings;
    settings.server = ini.ReadINI(QStringLiteral("Server"), Section);
    // Only the exact word "True" counts; "true" or an empty key reads as false.
    settings.showWindow = ini.ReadINI(QStringLiteral("ShowWindow"), Section) == True;
    settings.hideWindow = ini.ReadINI(QStringLiteral("HideWindow"), Section) == True;
    // Any StartUp other than exactly "DontMail", an empty one included, turns the startup mail on.
    settings.sendIPAtStartUp = ini.ReadINI(QStringLiteral("StartUp"), Section) != QStringLiteral("DontMail");
    return settings;
}

void WriteMailDefaults(IniFile& ini)
{
    ini.WriteINI(QStringLiteral("Server"), DefaultSMTPServer, Section);
    ini.WriteINI(QStringLiteral("ShowWindow"), True, Section);
    ini.WriteINI(QStringLiteral("HideWindow"), False, Section);
    ini.WriteINI(QStringLiteral("StartUp"), QStringLiteral("DontMail"), Section);
}

bool WriteMailSettings(IniFile& ini, const MailSettings& settings)
{
    // The other three keys are written even when the empty server is refused.
    const bool serverGiven = !settings.server.isEmpty();
    if (serverGiven)
        ini.WriteINI(QStringLiteral("Server"), settings.server, Section);
    ini.WriteINI(QStringLiteral("ShowWindow"), truthWord(settings.showWindow), Section);
    ini.WriteINI(QStringLiteral("HideWindow"), truthWord(settings.hideWindow), Section);
    ini.WriteINI(QStringLiteral("StartUp"),
                 settings.sendIPAtStartUp ? QStringLiteral("SendMail") : QStringLiteral("DontMail"), Section);
    return serverGiven;
}

QString SecurityWord(MailSecurity security)
{
    switch (security) {
    case MailSecurity::StartTls:
        return QStringLiteral("STARTTLS");
    case MailSecurity::Tls:
        return QStringLiteral("TLS");
    case MailSecurity::None:
        break;
    }
    return QStringLiteral("None");
}

quint16 DefaultMailPort(MailSecurity security)
{
    switch (security) {
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::Tls:
        return 465;
    case MailSecurity::None:
        break;
    }
    return 25;
}

std::variant<MailSubmission, QString> ReadMailSubmission(const IniFile& ini)
{
    MailSubmission submission;
    const QString word = ini.ReadINI(QStringLiteral("Security"), Section);
    // An empty Security, or "none" in any letter case, leaves None; any other word ends the read
    // with a message.
    if (word.compare(QStringLiteral("STARTTLS"), Qt::CaseInsensitive) == 0)
        submission.security = MailSecurity::StartTls;
    else if (word.compare(QStringLiteral("TLS"), Qt::CaseInsensitive) == 0)
        submission.security = MailSecurity::Tls;
    else if (!word.isEmpty() && word.compare(QStringLiteral("None"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("unknown Security value \"%1\" (None, STARTTLS or TLS)").arg(word);
    const QString port = ini.ReadINI(QStringLiteral("Port"), Section);
    // With no Port, the default follows the security just read, e.g. STARTTLS gives 587; a given
    // Port is used even if it does not match.
    if (port.isEmpty()) {
        submission.port = DefaultMailPort(submission.security);
    } else {
        bool number = false;
        const uint value = port.toUInt(&number);
        // Text that is not a number, 0, or anything above 65535, such as 70000, is refused.
        if (!number || value == 0 || value > 65535)
            return QStringLiteral("invalid Port value \"%1\" (1 to 65535)").arg(port);
        submission.port = static_cast<quint16>(value);
    }
    // User and CaFile are only taken with STARTTLS or TLS, which keeps the user empty for None.
    if (submission.security != MailSecurity::None) {
        submission.user = ini.ReadINI(QStringLiteral("User"), Section);
        submission.caFile = ini.ReadINI(QStringLiteral("CaFile"), Section);
    }
    return submission;
}

QString IgnoredMailUser(const IniFile& ini)
{
    const auto submission = ReadMailSubmission(ini);
    const auto* read = std::get_if<MailSubmission>(&submission);
    // Unreadable settings also give the empty text, so no User is reported as ignored while
    // Security or Port is wrong.
    if (!read || read->security != MailSecurity::None)
        return {};
    return ini.ReadINI(QStringLiteral("User"), Section);
}

SubmissionTexts ReadSubmissionTexts(const IniFile& ini)
{
    return {ini.ReadINI(QStringLiteral("Security"), Section), ini.ReadINI(QStringLiteral("Port"), Section),
            ini.ReadINI(QStringLiteral("User"), Section), ini.ReadINI(QStringLiteral("CaFile"), Section)};
}

void WriteSubmissionTexts(IniFile& ini, const SubmissionTexts& texts)
{
    ini.WriteINI(QStringLiteral("Security"), texts.security, Section);
    ini.WriteINI(QStringLiteral("Port"), texts.port, Section);
    ini.WriteINI(QStringLiteral("User"), texts.user, Section);
    ini.WriteINI(QStringLiteral("CaFile"), texts.caFile, Section);
}

QString ReadMailPassword(const SettingsStore& store, const IniFile& ini)
{
    // A stored value that cannot be unscrambled reads as the empty password.
    return UnscrambleSecret(store.GetSetting(Section, QStringLiteral("Password")), KeySentence(ini))
        .value_or(QString());
}

bool SaveMailPassword(SettingsStore& store, const IniFile& ini, const QString& password)
{
    const std::optional<QString> scrambled = ScrambleSecret(password, KeySentence(ini));
    if (!scrambled || !store.isReadable())
        return false;
    store.SaveSetting(Section, QStringLiteral("Password"), *scrambled);
    // The value is read back, so false also means the store did not keep what was written.
    return store.GetSetting(Section, QStringLiteral("Password")) == *scrambled;
}

MailIdentity ReadMailIdentity(const IniFile& ini)
{
    const auto submission = ReadMailSubmission(ini);
    const auto* read = std::get_if<MailSubmission>(&submission);
    // Settings that fail to read give no user, so the sender falls back to the built-in address.
    const QString user = read ? read->user : QString();
    // Each key that is empty in the ini takes its fallback; Sender falls back to the account user
    // when there is one.
    return {valueOr(ini, QStringLiteral("Sender"), user.isEmpty() ? QStringLiteral("roomserver@localhost") : user),
            valueOr(ini, QStringLiteral("GroupAddress"), QStringLiteral("users@localhost")),
            valueOr(ini, QStringLiteral("HeloDomain"), QStringLiteral("localhost"))};
}
