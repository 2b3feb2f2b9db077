#include "transport/WebPage.h"

#include <QFile>
#include <QHttpServer>

namespace WebPage {

namespace {

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void serveFile(QHttpServer& server, const QString& path, const QString& name, const QByteArray& mimeType)
{
    server.route(path, QHttpServerRequest::Method::Get,
                 [content = resource(name), mimeType] { return QHttpServerResponse(mimeType, content); });
}

} // namespace

void serve(QHttpServer& server)
{
    serveFile(server, QStringLiteral("/"), QStringLiteral("index.html"), "text/html; charset=utf-8");
    serveFile(server, QStringLiteral("/app.js"), QStringLiteral("app.js"), "text/javascript; charset=utf-8");
    serveFile(server, QStringLiteral("/style.css"), QStringLiteral("style.css"), "text/css; charset=utf-8");
    serveFile(server, QStringLiteral("/icon.svg"), QStringLiteral("icon.svg"), "image/svg+xml");
    // The server hands an upgrade to its web sockets only when a route takes the path; a plain request
    // there is told what the path is for.
    server.route(QString::fromLatin1(SocketPath), QHttpServerRequest::Method::Get,
                 [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                         responder.write(QHttpServerResponder::StatusCode::UpgradeRequired);
                 });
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
