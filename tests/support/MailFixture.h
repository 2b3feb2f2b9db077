#pragma once

#include "ServerFixture.h"
#include "mail/MailProgress.h"
#include "mail/Mailer.h"
#include "users/PasswordScrambler.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimeZone>

// A server for the mail tests: online under a known address, its clock an hour east of UTC, and a client
// connected on demand to read what the server tells it.
struct MailFixture : ServerFixture
{
    QTcpSocket client;
    QByteArray clientReceived;

    explicit MailFixture(const Timing& timing = Timing())
        : ServerFixture(timing, QDateTime(QDate(2026, 12, 12), QTime(14, 5, 30), QTimeZone(3600)))
    {
        showOwnAddress(QStringLiteral("Own IP: 217.80.4.1"));
    }

    // Brings the own address to what the status panel would show: "Offline", "Own IP: " and an address, or
    // nothing (online without an address).
    void showOwnAddress(const QString& panel)
    {
        probe.online = false;
        server.ownAddress().UpdateOnlineState();
        if (panel == QStringLiteral("Offline"))
            return;
        probe.online = true;
        probe.addresses = panel.isEmpty() ? QStringList() : QStringList{panel.mid(8)};
        probe.interfaces.clear();
        server.ownAddress().UpdateOnlineState();
    }

    Mailer& mailer() { return server.mailer(); }

    void setMailSetting(const QString& key, const QString& value)
    {
        server.ini().WriteINI(key, value, QStringLiteral("SendMail"));
    }

    // A client connected to the hosting server.
    bool connectClient()
    {
        server.listener().StartHosting();
        client.connectToHost(QHostAddress::LocalHost, server.listener().listeningPort());
        return client.waitForConnected(5000) &&
               QTest::qWaitFor([this] { return server.transport().state() == ClientTransport::State::Connected; },
                               5000);
    }

    // What the client has received so far, line by line.
    QStringList clientLines()
    {
        clientReceived += client.readAll();
        QStringList lines = QString::fromLatin1(clientReceived).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    // Loads the mail window and lets its start timer run the address mail; false when it has not ended in time.
    bool runAddressMail(QPointer<MailProgress>& window, int timeoutMs = 30000)
    {
        window = &mailer().LoadMailWindow();
        return QTest::qWaitFor([&] { return !window || !window->Timer1().isActive(); }, timeoutMs);
    }
};

inline QStringList rowTexts(const MailProgress& window)
{
    QStringList texts;
    for (const MailRow& row : window.rows())
        texts.append(row.text);
    return texts;
}
