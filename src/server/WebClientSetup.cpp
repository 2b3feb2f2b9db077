/*
 * Turns section Web of Config.ini into a web transport and a slot shared with the TCP transport,
 * or into two empty pointers.
 */
#include "server/WebClientSetup.h"

#include "config/IniFile.h"

#include <QDir>

WebClientSetup WebClientSetup::fromConfig(const IniFile& ini, const QString& programFolder, ClientTransport& tcp)
{
    const QString section = QStringLiteral("Web");
    if (ini.ReadINI(QStringLiteral("Enabled"), section) != QStringLiteral("True"))
        return {};
    bool valid = false;
    const uint configured = ini.ReadINI(QStringLiteral("Port"), section).toUInt(&valid);
    // An unreadable, empty or too large Port falls back to 35480: 70000 parses but exceeds 0xffff,
    // and abc fails to parse.
    const quint16 port = valid && configured <= 0xffff ? static_cast<quint16>(configured) : DefaultPort;
    const auto file = [&](const QString& key) {
        const QString name = ini.ReadINI(key, section);
        return name.isEmpty() ? name : QDir(programFolder).absoluteFilePath(name);
    };
    WebClientSetup setup;
    QStringList hostNames;
    // Names are trimmed and blank ones skipped: " a, ,b" gives a and b.
    for (const QString& name : ini.ReadINI(QStringLiteral("HostNames"), section).split(u','))
        if (!name.trimmed().isEmpty())
            hostNames.append(name.trimmed());
    setup.transport = std::make_unique<WebClientTransport>(file(QStringLiteral("Certificate")),
                                                           file(QStringLiteral("Key")), hostNames);
    // Built after the transport, which it takes by reference.
    setup.slot = std::make_unique<SharedClientSlot>(tcp, *setup.transport, port);
    return setup;
}
