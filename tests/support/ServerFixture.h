#pragma once

#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"

#include <QByteArray>
#include <QStringList>
#include <QTcpSocket>

class TestClient;

// A server with a recording main window in a program folder of its own, hosting on a free port.
class ServerFixture
{
public:
    explicit ServerFixture(const Timing& timing = Timing(), const QDateTime& now = MockClock().now());
    // With Config.ini holding config before the core is built, for what the core reads then.
    explicit ServerFixture(const QByteArray& config, const Timing& timing = Timing(),
                           const QDateTime& now = MockClock().now());

    // Every wait a few milliseconds long, for tests that count ticks or steps instead of waiting them out.
    static Timing quickTiming();

    void startHosting();
    quint16 port() { return server.listener().listeningPort(); }
    // Stores users in slots 1, 2, ... with scrambled passwords.
    void addUser(int slot, const QString& name, const QString& password, const QString& eMail);
    QByteArray log() const;
    // The common start of a protocol test: user "Anna" (password "Secret", anna@example.org) in slot 1, the
    // server hosting, and the client connected and logged in. False when any step failed.
    bool loggedInClient(TestClient& client);

    TestFolder folder;

private:
    struct InitialConfig
    {
        InitialConfig(const TestFolder& folder, const QByteArray& config);
    } m_initialConfig;

public:
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server;
};

// A client on loopback that speaks the protocol's Windows-1252 lines.
class TestClient
{
public:
    // From a source address of the test's choice (127.0.0.2, say) when one is given.
    bool connectTo(quint16 port, const QHostAddress& from = {});
    // Returns once every byte has been handed to the system.
    void send(const QByteArray& bytes);
    // Waits for `count` complete lines (without their CR LF); returns what arrived by then.
    QStringList readLines(int count, int timeoutMs = 3000);
    // Waits until the given line has arrived; returns every line up to it.
    QStringList readUntil(const QString& last, int timeoutMs = 3000);
    // Everything that arrives within the time.
    QStringList linesWithin(int milliseconds);
    bool login(const QString& name, const QString& password);
    void close();
    bool waitForClose(int timeoutMs = 3000);

    QTcpSocket socket;

private:
    QStringList takeLines();
    QByteArray m_pending;
};
