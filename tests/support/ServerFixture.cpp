/*
 * Builds a server for tests around a test folder, a recording view, a mock clock and a fake probe,
 * optionally seeding Config.ini first, and offers helpers to host, add users and read the protocol
 * log. TestClient is a plain TCP client: it blocks on connect and write, and its reads poll the
 * event loop every 10 ms, cutting the received bytes into CRLF lines decoded from Windows-1252.
 */
#include "ServerFixture.h"

#include "platform/Windows1252.h"
#include "users/PasswordScrambler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

ServerFixture::InitialConfig::InitialConfig(const TestFolder& folder, const QByteArray& config)
{
    // An empty config writes no file.
    if (!config.isEmpty())
        folder.writeFile(QStringLiteral("Config.ini"), config);
}

ServerFixture::ServerFixture(const Timing& timing, const QDateTime& now) : ServerFixture(QByteArray(), timing, now) {}

ServerFixture::ServerFixture(const QByteArray& config, const Timing& timing, const QDateTime& now)
    : m_initialConfig(folder, config), clock(now), server(folder.path(), view, clock, probe, timing)
{
    server.listener().setPort(0);
}

Timing ServerFixture::quickTiming()
{
    Timing timing;
    timing.unitGreetingMs = 50;
    timing.unitPollMs = 25;
    timing.unitRetryMs = 100;
    timing.smtpReplyTickMs = 20;
    timing.loginSecondMs = 20;
    return timing;
}

bool ServerFixture::loggedInClient(TestClient& client)
{
    addUser(1, QStringLiteral("Anna"), QStringLiteral("Secret"), QStringLiteral("anna@example.org"));
    if (!server.listener().hosting())
        startHosting();
    return client.connectTo(port()) && client.login(QStringLiteral("Anna"), QStringLiteral("Secret"));
}

void ServerFixture::startHosting()
{
    server.listener().toggleHosting();
}

void ServerFixture::addUser(int slot, const QString& name, const QString& password, const QString& eMail)
{
    // When slot 1 has no name, all slots are cleared before saving.
    if (server.users().GetUserField(UserName, 1).isEmpty())
        server.users().ClearUserSlots();
    server.users().SaveUser(name, *ScramblePassword(password, KeySentence(server.ini())), eMail, slot);
}

QByteArray ServerFixture::log() const
{
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*Protocol.log")});
    // Reads the first match in the directory listing; with no log it returns an empty array.
    return files.isEmpty() ? QByteArray() : folder.readFile(files.first());
}

bool TestClient::connectTo(quint16 port, const QHostAddress& from)
{
    // Binds to from only when one is given, and a failed bind fails the connect.
    if (!from.isNull() && !socket.bind(from))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000);
}

void TestClient::send(const QByteArray& bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
    }
}

QStringList TestClient::takeLines()
{
    // An unterminated tail stays in m_pending for the next call: ab CRLF cd gives [ab] and keeps
    // cd.
    m_pending += socket.readAll();
    QStringList lines;
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        lines.append(Windows1252::decode(m_pending.left(end)));
        m_pending.remove(0, end + 2);
    }
    return lines;
}

QStringList TestClient::readLines(int count, int timeoutMs)
{
    QStringList lines;
    QDeadlineTimer deadline(timeoutMs);
    // Every complete line that has arrived is kept, so the result can hold more than count, or
    // fewer on timeout.
    while (lines.size() < count && !deadline.hasExpired()) {
        QTest::qWait(10);
        lines += takeLines();
    }
    return lines;
}

QStringList TestClient::readUntil(const QString& last, int timeoutMs)
{
    QStringList lines;
    QDeadlineTimer deadline(timeoutMs);
    // Lines after last that arrive in the same batch are returned too.
    while (!lines.contains(last) && !deadline.hasExpired()) {
        QTest::qWait(10);
        lines += takeLines();
    }
    return lines;
}

QStringList TestClient::linesWithin(int milliseconds)
{
    QTest::qWait(milliseconds);
    return takeLines();
}

bool TestClient::login(const QString& name, const QString& password)
{
    send(Windows1252::encode(QStringLiteral("[AUTHORIZE]") + name + u',' + password));
    const QStringList lines = readLines(7);
    // The size check fails when the server sends more or fewer than seven lines within the wait.
    return lines.value(0) == QStringLiteral("[AUTHORIZE]") && lines.size() == 7;
}

void TestClient::close()
{
    socket.disconnectFromHost();
}

bool TestClient::waitForClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(10);
    return socket.state() == QAbstractSocket::UnconnectedState;
}
