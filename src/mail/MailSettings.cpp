#include "mail/MailSettings.h"

#include "config/IniFile.h"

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
    if (ini.ReadINI(QStringLiteral("Server"), Section).isEmpty())
        WriteMailDefaults(ini);
    MailSettings settings;
    settings.server = ini.ReadINI(QStringLiteral("Server"), Section);
    settings.showWindow = ini.ReadINI(QStringLiteral("ShowWindow"), Section) == True;
    settings.hideWindow = ini.ReadINI(QStringLiteral("HideWindow"), Section) == True;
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
    const bool serverGiven = !settings.server.isEmpty();
    if (serverGiven)
        ini.WriteINI(QStringLiteral("Server"), settings.server, Section);
    ini.WriteINI(QStringLiteral("ShowWindow"), truthWord(settings.showWindow), Section);
    ini.WriteINI(QStringLiteral("HideWindow"), truthWord(settings.hideWindow), Section);
    ini.WriteINI(QStringLiteral("StartUp"),
                 settings.sendIPAtStartUp ? QStringLiteral("SendMail") : QStringLiteral("DontMail"), Section);
    return serverGiven;
}

MailIdentity ReadMailIdentity(const IniFile& ini)
{
    return {valueOr(ini, QStringLiteral("Sender"), QStringLiteral("roomserver@localhost")),
            valueOr(ini, QStringLiteral("GroupAddress"), QStringLiteral("users@localhost")),
            valueOr(ini, QStringLiteral("HeloDomain"), QStringLiteral("localhost"))};
}
