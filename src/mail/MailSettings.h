#pragma once

#include <QString>

class IniFile;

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

// Who the mails come from and go to, and how the server greets the relay. A relay refuses senders outside
// its domain, so the optional keys Sender, GroupAddress and HeloDomain of section SendMail replace the
// built-in values.
struct MailIdentity
{
    QString sender;
    QString groupAddress;
    QString heloDomain;
};

MailIdentity ReadMailIdentity(const IniFile& ini);
