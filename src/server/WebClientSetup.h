#pragma once

#include "transport/SharedClientSlot.h"
#include "transport/WebClientTransport.h"

#include <QString>

#include <memory>

class ClientTransport;
class IniFile;

// The web client, when section Web of Config.ini asks for it at start: its transport, and the slot it
// shares with the TCP transport. Without it the TCP transport is the client slot, as it always was.
struct WebClientSetup
{
    static constexpr quint16 DefaultPort = 35480;

    std::unique_ptr<WebClientTransport> transport;
    std::unique_ptr<SharedClientSlot> slot;

    // Enabled "True" turns it on; Port (default 35480); Certificate and Key, PEM files, relative to the
    // program folder unless absolute; HostNames, names the server is reached under besides its own,
    // separated by commas.
    static WebClientSetup fromConfig(const IniFile& ini, const QString& programFolder, ClientTransport& tcp);
};
