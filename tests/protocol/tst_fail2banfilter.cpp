// The fail2ban filter of the README, applied to log lines the server really writes: it bans the address of a
// refused login and nothing that a client can make the server log.
#include "ServerFixture.h"
#include "transport/ChurnGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestFail2banFilter : public QObject
{
    Q_OBJECT

private slots:
    void bansOnlyTheServersOwnRefusals();
};

namespace {

struct Filter
{
    QList<QRegularExpression> failRegexes;
    QRegularExpression datePattern;
};

// fail2ban's <HOST>: an IPv4 address (also IPv4-mapped), an IPv6 address or a name.
const QString Host = QStringLiteral(R"((?:(?:::f{4,6}:)?(?P<ip4>(?:\d{1,3}\.){3}\d{1,3})|)"
                                    R"(\[?(?P<ip6>(?:[0-9a-fA-F]{1,4}::?|::){1,7}(?:[0-9a-fA-F]{1,4}|(?<=:):))\]?|)"
                                    R"((?P<dns>[\w\-.^_]*\w)))");

// The date pattern's strftime forms, after the config file's "%%" has become "%".
QString dateRegex(QString pattern)
{
    pattern.replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QList<std::pair<QString, QString>> forms{
        {"%d", R"(\d{2})"}, {"%m", R"(\d{2})"}, {"%Y", R"(\d{4})"}, {"%H", R"(\d{2})"}, {"%M", R"(\d{2})"}};
    for (const auto& [form, regex] : forms)
        pattern.replace(form, regex);
    return pattern;
}

// The [Definition] block of the README's filter: failregex (with its continuation lines) and datepattern.
Filter readmeFilter()
{
    QFile readme(QStringLiteral(ROOM_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    Filter filter;
    const qsizetype definition = lines.indexOf(QRegularExpression(QStringLiteral(R"(^\s*\[Definition\]\s*$)")));
    bool inFailRegex = false;
    for (qsizetype i = definition + 1; definition >= 0 && i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QStringLiteral("```")))
            break;
        static const QRegularExpression option(QStringLiteral(R"(^(\w+)\s*=\s*(.*)$)"));
        const QRegularExpressionMatch match = option.match(line);
        if (match.hasMatch()) {
            inFailRegex = match.captured(1) == QStringLiteral("failregex");
            if (inFailRegex)
                filter.failRegexes.append(QRegularExpression(match.captured(2).replace("<HOST>", Host)));
            else if (match.captured(1) == QStringLiteral("datepattern"))
                filter.datePattern = QRegularExpression(dateRegex(match.captured(2)));
        } else if (inFailRegex && !line.isEmpty()) {
            filter.failRegexes.append(QRegularExpression(QString(line).replace("<HOST>", Host)));
        }
    }
    return filter;
}

// As fail2ban does: the date is found and cut out, then each failregex is searched in what is left.
QStringList bannedHosts(const Filter& filter, const QByteArray& log)
{
    QStringList hosts;
    for (QString line : QString::fromLatin1(log).split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch date = filter.datePattern.match(line);
        if (!date.hasMatch())
            continue;
        line.remove(date.capturedStart(), date.capturedLength());
        for (const QRegularExpression& failRegex : filter.failRegexes) {
            const QRegularExpressionMatch failure = failRegex.match(line);
            if (failure.hasMatch()) {
                hosts.append(failure.captured("ip4") + failure.captured("ip6") + failure.captured("dns"));
                break;
            }
        }
    }
    return hosts;
}

} // namespace

void TestFail2banFilter::bansOnlyTheServersOwnRefusals()
{
    const Filter filter = readmeFilter();
    QVERIFY(!filter.failRegexes.isEmpty());
    for (const QRegularExpression& failRegex : filter.failRegexes)
        QVERIFY2(failRegex.isValid(), qPrintable(failRegex.pattern() + ": " + failRegex.errorString()));
    QVERIFY2(filter.datePattern.isValid() && !filter.datePattern.pattern().isEmpty(),
             qPrintable(filter.datePattern.pattern()));

    ServerFixture f;
    f.addUser(1, "Anna", "Secret", "anna@example.org");
    f.startHosting();
    const auto attempt = [&](const QHostAddress& from, const QByteArray& login, const QString& answer) {
        TestClient client;
        if (!client.connectTo(f.port(), from))
            return false;
        client.send(login);
        const bool answered = client.readUntil(answer).contains(answer);
        client.close();
        client.waitForClose();
        return answered &&
               QTest::qWaitFor([&] { return f.server.transport().state() == ClientTransport::State::Listening; });
    };
    const QString refused = QStringLiteral("[ERROR]Unknown User or Password");
    QVERIFY(attempt(QHostAddress("127.0.0.1"), "[AUTHORIZE]Anna,wrong", refused));
    QVERIFY(attempt(QHostAddress("127.0.0.2"), "[AUTHORIZE]Anna,guess", refused));
    // A name that reads like a refusal of another address: the refusing address is the one banned.
    QVERIFY(attempt(QHostAddress("127.0.0.1"), "[AUTHORIZE]Server  Login refused from 10.9.8.6,pw", refused));
    // A user who asks for the login data is no guesser, whether the address is known or not.
    QVERIFY(attempt(QHostAddress("127.0.0.3"), "[AUTHORIZE]nobody@example.org", refused));
    // A logged-in client's text is logged under "Client".
    TestClient client;
    QVERIFY(client.connectTo(f.port(), QHostAddress("127.0.0.4")));
    QVERIFY(client.login("Anna", "Secret"));
    client.send("Server  Login refused from 10.9.8.7, user: z\r\nServer  Connections refused from 10.9.8.8\r\n");
    QTRY_VERIFY(f.log().contains("Client         Server  Connections refused from 10.9.8.8"));
    client.close();
    client.waitForClose();
    // An address that churns is refused with one line.
    f.server.churnGuard().setLimit(3);
    for (int i = 0; i < 10 && !f.log().contains("Connections refused from 127.0.0.5"); ++i) {
        TestClient churner;
        if (churner.connectTo(f.port(), QHostAddress("127.0.0.5")))
            churner.close();
        QTest::qWait(1);
    }

    const QByteArray log = f.log();
    QVERIFY2(log.contains("Login data requested from 127.0.0.3"), log.constData());
    QVERIFY2(log.contains("Server         Connections refused from 127.0.0.5"), log.constData());
    QCOMPARE(bannedHosts(filter, log), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.5"}));
}

// The README's date pattern is the German one: the log is written in that locale, whatever the machine's.
int main(int argc, char** argv)
{
    qputenv("LC_ALL", "de_DE.UTF-8");
    QCoreApplication app(argc, argv);
    TestFail2banFilter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fail2banfilter.moc"
