#include "transport/WebPage.h"

#include <QFile>
#include <QHttpServer>

namespace WebPage {

namespace {

bool asksForWebSocket(const QHttpServerRequest& request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// The server hands a connection over to its web sockets when the rule that takes its request asks for an
// upgrade: each rule takes either plain requests or upgrades, never both.
template <bool Upgrade> class Rule : public QHttpServerRouterRule
{
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch* match) const override
    {
        return asksForWebSocket(request) == Upgrade && QHttpServerRouterRule::matches(request, match);
    }
};
using PlainRule = Rule<false>;
using UpgradeRule = Rule<true>;

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void serveFile(QHttpServer& server, const QString& path, const QString& name, const QByteArray& mimeType)
{
    server.route<PlainRule>(path, QHttpServerRequest::Method::Get,
                            [content = resource(name), mimeType] { return QHttpServerResponse(mimeType, content); });
}

} // namespace

void serve(QHttpServer& server)
{
    serveFile(server, QStringLiteral("/"), QStringLiteral("index.html"), "text/html; charset=utf-8");
    serveFile(server, QStringLiteral("/app.js"), QStringLiteral("app.js"), "text/javascript; charset=utf-8");
    serveFile(server, QStringLiteral("/style.css"), QStringLiteral("style.css"), "text/css; charset=utf-8");
    serveFile(server, QStringLiteral("/icon.svg"), QStringLiteral("icon.svg"), "image/svg+xml");
    server.route<UpgradeRule>(QString::fromLatin1(SocketPath), QHttpServerRequest::Method::Get,
                              [](QHttpServerResponder&&) {});
    server.route<PlainRule>(QString::fromLatin1(SocketPath), QHttpServerRequest::Method::Get,
                            [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::UpgradeRequired); });
    server.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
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
