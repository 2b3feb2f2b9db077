/*
 * Registers the web port's routes on a QHttpServer: four static files from the resources, the web
 * socket path, a missing handler, and headers added to each route's response. Every route uses
 * Rule, which checks the Host header against WebHosts first, so a request under a foreign name
 * falls to the missing handler and gets 421 rather than 404.
 */
#include "transport/WebPage.h"

#include "transport/WebHosts.h"

#include <QFile>
#include <QHttpServer>

namespace WebPage {

namespace {

bool asksForWebSocket(const QHttpServerRequest& request)
{
    // A request without an Upgrade header yields an empty value and counts as plain.
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// The server hands a connection over to its web sockets when the rule that takes its request asks for an
// upgrade: each rule takes either plain requests or upgrades, never both.
// A request that names no host of ours matches no rule.
template <bool Upgrade> class Rule : public QHttpServerRouterRule
{
public:
    Rule(const WebHosts* hosts, const QString& path, QHttpServerRequest::Methods methods, RouterHandler handler)
        : QHttpServerRouterRule(path, methods, std::move(handler)), m_hosts(*hosts)
    {
    }

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch* match) const override
    {
        // The host check runs first, so a request under a foreign name matches neither kind of
        // rule.
        return m_hosts.names(request.value("host")) && asksForWebSocket(request) == Upgrade &&
               QHttpServerRouterRule::matches(request, match);
    }

private:
    const WebHosts& m_hosts;
};
using PlainRule = Rule<false>;
using UpgradeRule = Rule<true>;

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    // A resource that cannot be opened gives an empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void serveFile(QHttpServer& server, const WebHosts& hosts, const QString& path, const QString& name,
               const QByteArray& mimeType)
{
    // The file is read once, when the route is registered, and the copy captured in the handler is
    // served on every request.
    server.route<PlainRule>(&hosts, path, QHttpServerRequest::Method::Get,
                            [content = resource(name), mimeType] { return QHttpServerResponse(mimeType, content); });
}

} // namespace

void serve(QHttpServer& server, const WebHosts& hosts)
{
    serveFile(server, hosts, QStringLiteral("/"), QStringLiteral("index.html"), "text/html; charset=utf-8");
    serveFile(server, hosts, QStringLiteral("/app.js"), QStringLiteral("app.js"), "text/javascript; charset=utf-8");
    serveFile(server, hosts, QStringLiteral("/style.css"), QStringLiteral("style.css"), "text/css; charset=utf-8");
    serveFile(server, hosts, QStringLiteral("/icon.svg"), QStringLiteral("icon.svg"), "image/svg+xml");
    // The handler does nothing: matching an upgrade rule is what lets the server pass the
    // connection to its web sockets.
    server.route<UpgradeRule>(&hosts, QString::fromLatin1(SocketPath), QHttpServerRequest::Method::Get,
                              [](QHttpServerResponder&&) {});
    // A plain GET of the socket path gets 426 Upgrade Required.
    server.route<PlainRule>(&hosts, QString::fromLatin1(SocketPath), QHttpServerRequest::Method::Get,
                            [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::UpgradeRequired); });
    server.setMissingHandler([&hosts](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        responder.write(hosts.names(request.value("host")) ? QHttpServerResponder::StatusCode::NotFound
                                                           : QHttpServerResponder::StatusCode::MisdirectedRequest);
    });
    server.afterRequest([](QHttpServerResponse&& response) {
        response.setHeader("Content-Security-Policy",
                           "default-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                           "form-action 'none'");
        response.setHeader("X-Content-Type-Options", "nosniff");
        response.setHeader("Referrer-Policy", "no-referrer");
        response.setHeader("Cache-Control", "no-cache");
        return std::move(response);
    });
}

} // namespace WebPage
