/*
 * Serves SMTP exchanges as a test scripts them: it listens on port 25 of the first free loopback
 * candidate, splits the newest client's bytes into CRLF lines, turns each line into a step and
 * answers with that step's Reply from m_replies. Single-shot timers deliver the answers, so a test
 * can delay them, split them or close the connection.
 */
#include "ScriptedSmtpServer.h"

#include "Loopback.h"

#include <QTcpSocket>
#include <QTimer>

ScriptedSmtpServer::ScriptedSmtpServer()
{
    m_replies = {{"greeting", {{"220 scripted ready\r\n"}}},
                 {"helo", {{"250 hello\r\n"}}},
                 {"mail", {{"250 sender ok\r\n"}}},
                 {"rcpt", {{"250 recipient ok\r\n"}}},
                 {"data", {{"354 go ahead\r\n"}}},
                 {".", {{"250 accepted\r\n"}}},
                 {"quit", {{"221 bye\r\n"}}}};
    for (const QHostAddress& candidate : loopbackCandidates()) {
        // Stops at the first address that takes the port; if none does, isListening() stays false.
        if (m_server.listen(candidate, 25))
            break;
    }
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedSmtpServer::accept);
}

void ScriptedSmtpServer::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        ++m_connections;
        m_client = client;
        // Each new connection resets the message state and the partial-line buffer, and only the
        // latest client is read.
        m_inData = false;
        m_pending.clear();
        connect(client, &QTcpSocket::readyRead, this, &ScriptedSmtpServer::readLines);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        answer(QStringLiteral("greeting"));
    }
}

void ScriptedSmtpServer::readLines()
{
    if (!m_client)
        return;
    m_pending += m_client->readAll();
    for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        m_received.append(line);
        if (m_inData) {
            if (line == ".") {
                m_inData = false;
                answer(QStringLiteral("."));
            }
            continue;
        }
        // The step is the lowercased first word: MAIL FROM:<a> gives mail, while EHLO finds no
        // scripted step and gets the 500 reply.
        const QString word = QString::fromLatin1(line.split(' ').value(0)).toLower();
        if (word == QStringLiteral("data"))
            m_inData = true;
        answer(word);
    }
}

void ScriptedSmtpServer::answer(const QString& step)
{
    const Reply reply = m_replies.value(step, {{"500 unknown command\r\n"}});
    QPointer<QTcpSocket> client = m_client;
    for (qsizetype i = 0; i < reply.pieces.size(); ++i) {
        const bool last = i + 1 == reply.pieces.size();
        const QByteArray piece = reply.pieces[i];
        // Piece i goes out at delayMs + i * 300 ms, so a delay of 100 with three pieces writes at
        // 100, 400 and 700 ms.
        QTimer::singleShot(reply.delayMs + static_cast<int>(i) * PieceGapMs, this, [client, piece, last, reply] {
            if (!client)
                return;
            client->write(piece);
            client->flush();
            if (last && reply.close)
                client->disconnectFromHost();
        });
    }
    // With no pieces, close on its own ends the connection after delayMs; without close the server
    // stays silent.
    if (reply.pieces.isEmpty() && reply.close && client)
        QTimer::singleShot(reply.delayMs, this, [client] {
            if (client)
                client->disconnectFromHost();
        });
}
