#pragma once

class QHttpServer;
class WebHosts;

namespace WebPage {

// Where the page's web socket connects.
inline constexpr char SocketPath[] = "/socket";

// Serves the page, its script, style and icon from the program's resources, and lets web socket
// upgrades through at SocketPath only; a request that names no host of ours (hosts, which must outlive the
// server) gets 421 Misdirected Request. Every answer forbids content from other sites and framing.
void serve(QHttpServer& server, const WebHosts& hosts);

} // namespace WebPage
