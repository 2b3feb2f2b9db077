#pragma once

class QHttpServer;

namespace WebPage {

// Where the page's web socket connects.
inline constexpr char SocketPath[] = "/socket";

// Serves the page, its script, style and icon from the program's resources, and lets web socket
// upgrades through at SocketPath only. Every answer forbids content from other sites and framing.
void serve(QHttpServer& server);

} // namespace WebPage
