#pragma once

#include <QString>

#include <variant>

class IniFile;
class SettingsStore;

// The mail settings of section SendMail of Config.ini, as the mail settings window edits them.
struct MailSettings
{
    QString server;
    bool showWindow = false;
    bool hideWindow = false;
    bool sendIPAtStartUp = false;
};

// The relay used until the operator names another.
inline const QString DefaultSMTPServer = QStringLiteral("localhost");

// Reads the settings, writing the defaults first when no server is set yet.
MailSettings LoadMailSettings(IniFile& ini);
// Server "localhost", ShowWindow "True", HideWindow "False", StartUp "DontMail", whatever was there.
void WriteMailDefaults(IniFile& ini);
// Writes all four keys, except an empty server name, which is refused: then false and Server stays.
bool WriteMailSettings(IniFile& ini, const MailSettings& settings);

// How the mails reach the relay: the optional keys Security, Port, User and CaFile of section SendMail. None is
// the plain dialogue on port 25 that local relays expect; STARTTLS and TLS are the submission of mail providers
// (587 and 465), with the account's password from the settings store.
enum class MailSecurity { None, StartTls, Tls };
struct MailSubmission
{
    MailSecurity security = MailSecurity::None;
    quint16 port = 25;
    QString user; // empty: no AUTH; always empty with None
    QString caFile;
};

QString SecurityWord(MailSecurity security);
quint16 DefaultMailPort(MailSecurity security);
// The submission, or why no mail can go out with these settings ("unknown Security value", ...). Security is read
// regardless of letter case.
std::variant<MailSubmission, QString> ReadMailSubmission(const IniFile& ini);
// A User that None ignores, or the empty text.
QString IgnoredMailUser(const IniFile& ini);

// The four optional submission keys as the mail settings window edits them; an empty Port means the default.
struct SubmissionTexts
{
    QString security;
    QString port;
    QString user;
    QString caFile;
};
SubmissionTexts ReadSubmissionTexts(const IniFile& ini);
void WriteSubmissionTexts(IniFile& ini, const SubmissionTexts& texts);

// The account's password: section SendMail, key Password of the settings store, scrambled with the key sentence
// repeated. Never in Config.ini.
QString ReadMailPassword(const SettingsStore& store, const IniFile& ini);
// False, storing nothing, when the password is longer than MaxSecretLength or the store cannot be written.
bool SaveMailPassword(SettingsStore& store, const IniFile& ini, const QString& password);

// Who the mails come from and go to, and how the server greets the relay. A relay refuses senders outside
// its domain, so the optional keys Sender, GroupAddress and HeloDomain of section SendMail replace the
// built-in values; a submission account is its own sender unless Sender says otherwise.
struct MailIdentity
{
    QString sender;
    QString groupAddress;
    QString heloDomain;
};

MailIdentity ReadMailIdentity(const IniFile& ini);
