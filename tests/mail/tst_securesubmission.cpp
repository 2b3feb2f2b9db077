/*
 * Checks secure mail submission end to end against local SmtpSink relays, one per security kind,
 * port and login mode, and plain dialogues against a ScriptedSmtpServer. Each case builds a fresh
 * MailFixture, writes the mailer settings and the stored password, adds users, and then runs
 * either the address mail through its window or a login-data mail through SendMailJob. Afterwards
 * it compares what the relay logged, each command prefixed "plain " or "tls " by phase, with the
 * window rows, the client lines and the server log. Other cases check that the "none" dialogue
 * stays unchanged, that control characters never reach the relay, and how the password is stored.
 */
#include "MailFixture.h"
#include "ScriptedSmtpServer.h"
#include "SmtpSink.h"
#include "TestMain.h"
#include "mail/MailSettings.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>

// The mails over STARTTLS and TLS with AUTH against a real relay (aiosmtpd with a throwaway certificate for its
// own loopback address, on ports like 587 and 465 that no local mail server holds), the failures that end them
// before anything of the account or an address goes out in the clear, and the plain dialogue that stays as it was.
class TestSecureSubmission : public QObject
{
    Q_OBJECT

private slots:
    void delivered_data();
    void delivered();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void unknownSecurityFailsEveryMailSendingNothing();
    void noneDialogueUnchangedByteForByte();
    void addressWithControlCharacterIsNeverWritten();
    void passwordIsStoredScrambledWithTheKeyRepeated();

private:
    // One relay of each kind serves every case that needs it; each case sees only its own messages.
    SmtpSink& sink(SmtpSink::Security security, quint16 port, bool onlyLogin = false);

    // Keyed by security (as int), port and onlyLogin, so each combination gets its own relay; the
    // unique_ptr keeps each SmtpSink at a fixed address for the references that sink() hands out.
    std::map<std::tuple<int, quint16, bool>, std::unique_ptr<SmtpSink>> m_sinks;
};

namespace {

// Used both as the SMTP login and as the expected MAIL FROM sender, and searched for in the
// clear-text commands.
const QString Account = QStringLiteral("room@provider.example");
// A provider's key is longer than the key sentence.
const QString ProviderKey = QStringLiteral("pk-") + QString(90, u'Z') + QStringLiteral("-äöü-end");
// Ports above 1024 in the style of 587 and 465, so the relays can listen without privileges.
constexpr quint16 SubmissionPort = 10587;
constexpr quint16 ImplicitTlsPort = 10465;

// Removes every user slot first, so the recipients are exactly these three addresses whatever the
// fixture held before.
void addThreeUsers(MailFixture& f)
{
    f.server.users().ClearUserSlots();
    f.addUser(1, "Anna", "one", "anna@example.org");
    f.addUser(2, "Bert", "two", "bert@example.org");
    f.addUser(3, "Cleo", "three", "cleo@example.org");
}

// The mailer's settings for the sink: security word as an operator might write it, port, account and CA file.
void useSecureSink(MailFixture& f, const SmtpSink& sink, const QString& security, quint16 port, bool trust)
{
    // The mailer is pointed at the sink's own address, which its certificate is made out to.
    f.setMailSetting("Server", sink.address());
    f.setMailSetting("Security", security);
    f.setMailSetting("Port", QString::number(port));
    f.setMailSetting("User", Account);
    // Without trust no CaFile is written, so the sink's throwaway certificate has nothing to chain
    // to.
    if (trust)
        f.setMailSetting("CaFile", sink.certificateFile());
}

// Nothing of the account, the sender or a recipient went over the wire before TLS.
bool nothingSecretInClear(const QStringList& commands)
{
    // The sink records commands as "plain ..." before TLS and "tls ..." after it; only the plain
    // ones are checked.
    for (const QString& line : commands) {
        if (!line.startsWith("plain "))
            continue;
        // Drops the six characters of "plain " and upper-cases the rest, so "plain mail from:<x>"
        // becomes "MAIL FROM:<X>" and is caught whatever case the mailer used.
        const QString command = line.mid(6).toUpper();
        if (command.startsWith("AUTH") || command.startsWith("MAIL") || command.startsWith("RCPT") ||
            line.contains(Account) || line.contains(QString(ProviderKey.toUtf8().toBase64())))
            return false;
    }
    // An empty command list passes, which is what an implicit-TLS session produces.
    return true;
}

// True when no window row shows the provider key or an "AUTH PLAIN A" line, meaning the login
// itself was not echoed to the window.
bool mailSentRows(const MailProgress& window)
{
    for (const MailRow& row : window.rows()) {
        if (row.text.contains(ProviderKey) || row.text.contains("AUTH PLAIN A"))
            return false;
    }
    return true;
}

} // namespace

SmtpSink& TestSecureSubmission::sink(SmtpSink::Security security, quint16 port, bool onlyLogin)
{
    // operator[] inserts a null pointer the first time a key is used, so a relay is started only
    // when a case first needs it.
    std::unique_ptr<SmtpSink>& kept = m_sinks[{int(security), port, onlyLogin}];
    if (!kept)
        kept = std::make_unique<SmtpSink>(SmtpSink::Options{port, security, Account, ProviderKey, onlyLogin, {}});
    // Runs on every call, including the first, so messages and commands left over from an earlier
    // case are dropped before this one starts.
    kept->forget();
    return *kept;
}

void TestSecureSubmission::delivered_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("word");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<bool>("addressMail");
    QTest::addColumn<bool>("onlyLogin");
    const int startTls = int(SmtpSink::Security::StartTls);
    const int tls = int(SmtpSink::Security::Tls);
    // The security word is written in several cases (STARTTLS, starttls, StartTLS, TLS, tls), so
    // each row also tests that the setting is read regardless of case.
    QTest::newRow("address mail, STARTTLS") << startTls << "STARTTLS" << SubmissionPort << true << false;
    QTest::newRow("login-data mail, starttls") << startTls << "starttls" << SubmissionPort << false << false;
    QTest::newRow("address mail, TLS") << tls << "TLS" << ImplicitTlsPort << true << false;
    QTest::newRow("login-data mail, tls") << tls << "tls" << ImplicitTlsPort << false << false;
    // This row's sink is built with onlyLogin set, and is kept apart from the StartTls sink on the
    // same port by the onlyLogin part of its key.
    QTest::newRow("AUTH LOGIN only") << startTls << "StartTLS" << SubmissionPort << true << true;
}

void TestSecureSubmission::delivered()
{
    QFETCH(int, security);
    QFETCH(QString, word);
    QFETCH(quint16, port);
    QFETCH(bool, addressMail);
    QFETCH(bool, onlyLogin);
    SmtpSink& sink = this->sink(SmtpSink::Security(security), port, onlyLogin);
    // When the sink could not listen (port taken, relay not started), its error text is shown
    // instead of a bare failure.
    QVERIFY2(sink.isListening(), qPrintable(sink.errorText()));
    MailFixture f{ServerFixture::quickTiming()};
    useSecureSink(f, sink, word, port, true);
    // Stores the provider key as the account password; every row here expects a successful AUTH.
    QVERIFY(SaveMailPassword(f.server.settings(), f.server.ini(), ProviderKey));
    addThreeUsers(f);

    QStringList recipients{"anna@example.org", "bert@example.org", "cleo@example.org"};
    if (addressMail) {
        QPointer<MailProgress> window;
        QVERIFY(f.runAddressMail(window));
        QVERIFY(window);
        // The last entry of List1 is the window's German success text.
        QVERIFY2(window->List1().last() == "Email erfolgreich verschickt", qPrintable(window->List1().join('\n')));
        QCOMPARE(window->progress(), MailProgress::ProgressMaximum);
        const QStringList rows = rowTexts(*window);
        // The window rows show the commands as sent, so the EHLO, the MAIL FROM with the account
        // and the first RCPT are all expected there.
        QVERIFY(rows.contains("Sending: EHLO localhost"));
        QVERIFY(rows.contains("Sending: MAIL FROM:<" + Account + ">"));
        QVERIFY(rows.contains("Sending: RCPT TO:<anna@example.org>"));
        QVERIFY(rows.contains("Sending: QUIT"));
        QVERIFY(mailSentRows(*window));
    } else {
        QVERIFY(f.connectClient());
        // A login-data mail goes only to the one user it names, so the recipient list is narrowed
        // to Bert below.
        f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two");
        QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]Mail sent"});
        recipients = QStringList{"bert@example.org"};
    }

    const QList<SmtpSink::Message> messages = sink.messages();
    // One message for both kinds: the address mail reaches all three recipients in a single
    // transaction.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].mailFrom, Account); // the account is its own sender
    QCOMPARE(messages[0].rcptTos, recipients);
    const QStringList commands = sink.commands();
    QVERIFY2(nothingSecretInClear(commands), qPrintable(commands.join('\n')));
    // MAIL FROM must appear in the TLS phase, so the envelope went out encrypted.
    QVERIFY(commands.contains(QString("tls MAIL FROM:<%1>").arg(Account)));
    // Implicit TLS starts encrypted, so no plain command is allowed at all; with STARTTLS exactly
    // EHLO and STARTTLS come first in the clear.
    if (security == int(SmtpSink::Security::Tls))
        QCOMPARE(commands.filter(QRegularExpression("^plain ")), QStringList());
    else
        QCOMPARE(commands.mid(0, 2), (QStringList{"plain EHLO localhost", "plain STARTTLS"}));
    // Exactly one AUTH after TLS, so there is no retry and no second mechanism.
    QVERIFY(commands.filter(QRegularExpression("^tls AUTH ")).size() == 1);
    QVERIFY(!f.log().contains("not sent"));
}

void TestSecureSubmission::failuresSayWhy_data()
{
    QTest::addColumn<int>("sinkSecurity");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QString>("password");
    // Compared as a prefix of the failure text after "Failure: ", so the variable tail of a relay
    // reply or certificate detail is not fixed here.
    QTest::addColumn<QString>("reason");            // the beginning of the reason after the account's address
    QTest::addColumn<QStringList>("plainCommands"); // everything the relay got before TLS
    QTest::addColumn<bool>("otherName");            // the relay's certificate names another host
    const int none = int(SmtpSink::Security::None);
    const int startTls = int(SmtpSink::Security::StartTls);
    const int tls = int(SmtpSink::Security::Tls);
    // What a STARTTLS relay sees before the handshake: the rows where TLS never started stop right
    // here.
    const QStringList greeted{"plain EHLO localhost", "plain STARTTLS"};
    QTest::newRow("wrong password") << startTls << "STARTTLS" << true << "not the key"
                                    << "account " + Account + " refused: 535" << greeted << false;
    QTest::newRow("untrusted certificate, STARTTLS")
        << startTls << "STARTTLS" << false << ProviderKey << "certificate of " << greeted << false;
    QTest::newRow("untrusted certificate, TLS")
        << tls << "TLS" << false << ProviderKey << "certificate of " << QStringList{} << false;
    QTest::newRow("certificate for another name")
        << tls << "TLS" << true << ProviderKey << "certificate of " << QStringList{} << true;
    // A None sink with the word STARTTLS: the relay answers EHLO without offering STARTTLS, so
    // only EHLO went out in the clear.
    QTest::newRow("relay without STARTTLS")
        << none << "STARTTLS" << true << ProviderKey << "the relay " << QStringList{"plain EHLO localhost"} << false;
    // An empty password makes the test skip SaveMailPassword, so nothing is stored at all.
    QTest::newRow("no password stored") << startTls << "STARTTLS" << true << ""
                                        << "no password stored" << greeted << false;
}

void TestSecureSubmission::failuresSayWhy()
{
    QFETCH(int, sinkSecurity);
    QFETCH(QString, word);
    QFETCH(bool, trust);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    QFETCH(QStringList, plainCommands);
    QFETCH(bool, otherName);
    // The Tls sink listens on the implicit-TLS port and the None and StartTls sinks on the
    // submission port, matching how delivered() keys them.
    const quint16 port = sinkSecurity == int(SmtpSink::Security::Tls) ? ImplicitTlsPort : SubmissionPort;
    // Trusted, but made out to a host that is not the one named in Server.
    std::optional<SmtpSink> misnamed;
    // Built for this case only and destroyed when the function returns; its last option sets the
    // certificate's subject alternative name to another host.
    if (otherName)
        misnamed.emplace(
            SmtpSink::Options{port, SmtpSink::Security::Tls, Account, ProviderKey, false, "DNS:relay.example"});
    SmtpSink& sink = otherName ? *misnamed : this->sink(SmtpSink::Security(sinkSecurity), port);
    QVERIFY2(sink.isListening(), qPrintable(sink.errorText()));
    MailFixture f{ServerFixture::quickTiming()};
    useSecureSink(f, sink, word, port, trust);
    // Explicitly clears CaFile, so no earlier value can make the certificate trusted.
    if (!trust)
        f.setMailSetting("CaFile", "");
    if (!password.isEmpty())
        QVERIFY(SaveMailPassword(f.server.settings(), f.server.ini(), password));
    addThreeUsers(f);
    QVERIFY(f.connectClient());
    // The window is made before the send so the spy below can be attached to its jobEnded signal.
    MailProgress& window = f.mailer().LoadMailWindow(); // as the mail's first use would
    QSignalSpy outcome(&window, &MailProgress::jobEnded);

    f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two");

    // The client gets only the generic error line; the reason is checked through jobEnded and the
    // log.
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    QCOMPARE(outcome.size(), 1);
    // The first argument of the single jobEnded emission carries sent and failure.
    const auto ended = outcome[0][0].value<MailProgress::JobOutcome>();
    QVERIFY(!ended.sent);
    QVERIFY2(ended.failure.startsWith("Failure: " + reason), qPrintable(ended.failure));
    // Certificate failures must say "not trusted" and name the certificate subject, so the
    // operator can see which certificate was refused.
    if (reason.startsWith("certificate of "))
        QVERIFY2(ended.failure.contains("not trusted") && ended.failure.contains("(subject: "),
                 qPrintable(ended.failure));
    if (otherName)
        QVERIFY2(ended.failure.contains("host name did not match"), qPrintable(ended.failure));
    if (sinkSecurity == int(SmtpSink::Security::None))
        QVERIFY2(ended.failure.contains("offers no STARTTLS"), qPrintable(ended.failure));
    // The same reason prefix must reach the server log under SendMail, but the password or key
    // must never do so.
    QVERIFY(f.log().contains("SendMail       Login data mail to Bert not sent: " + reason.toUtf8()));
    QVERIFY(!f.log().contains(ProviderKey.toUtf8()));
    QVERIFY(sink.messages().isEmpty());
    const QStringList commands = sink.commands();
    QCOMPARE(commands.filter(QRegularExpression("^plain ")), plainCommands);
    QVERIFY2(nothingSecretInClear(commands), qPrintable(commands.join('\n')));
    // The case-insensitive filter covers both phases, so no envelope command went out, encrypted
    // or not.
    QVERIFY(commands.filter(QRegularExpression("(MAIL|RCPT)", QRegularExpression::CaseInsensitiveOption)).isEmpty());
}

// "SSL" is not one of the accepted words; both the address mail and the login-data mail must fail
// before any connection is made.
void TestSecureSubmission::unknownSecurityFailsEveryMailSendingNothing()
{
    ScriptedSmtpServer relay;
    QVERIFY(relay.isListening());
    MailFixture f{ServerFixture::quickTiming()};
    f.setMailSetting("Server", relay.address());
    f.setMailSetting("Security", "SSL");
    addThreeUsers(f);
    QPointer<MailProgress> window;
    QVERIFY(f.runAddressMail(window));
    QVERIFY(window);
    QCOMPARE(window->List1().last(), QString("Fehler beim Versenden aufgetreten"));
    QVERIFY(window->rows().last().text.startsWith("Failure: unknown Security value"));
    QVERIFY(f.connectClient());
    f.mailer().SendMailJob(Mailer::LoginDataMail, "bert@example.org", "Bert", "two");
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    // Counts 2 because each of the two mails logs its own failure.
    QCOMPARE(f.log().count("not sent: unknown Security value"), 2);
    // Zero connections proves the value is rejected before dialling, not after greeting.
    QCOMPARE(relay.connections(), 0);
}

void TestSecureSubmission::noneDialogueUnchangedByteForByte()
{
    ScriptedSmtpServer relay;
    QVERIFY(relay.isListening());
    MailFixture f{ServerFixture::quickTiming()};
    f.setMailSetting("Server", relay.address());
    f.setMailSetting("Security", "none");
    // The account is set on purpose to check that it is logged as ignored and that no AUTH
    // appears.
    f.setMailSetting("User", Account); // ignored without encryption: never an AUTH over plain
    QVERIFY(SaveMailPassword(f.server.settings(), f.server.ini(), ProviderKey));
    f.server.users().ClearUserSlots();
    f.addUser(1, "Anna", "one", "anna@example.org");
    f.addUser(2, "Bert", "two", "bert@example.org");
    // Two runs, each closed with the window's close button, so the check below also covers a
    // second mail in the same session.
    for (int run = 0; run < 2; ++run) {
        QPointer<MailProgress> window;
        QVERIFY(f.runAddressMail(window));
        QVERIFY(window);
        QCOMPARE(window->List1().last(), QString("Email erfolgreich verschickt"));
        window->CommandButton1_Click();
    }
    // With Security none the sender is the one read from the ini identity, not the account.
    const MailIdentity identity = ReadMailIdentity(f.server.ini());
    QCOMPARE(identity.sender, QString("roomserver@localhost"));
    // The lower-case HELO dialogue the relay must receive verbatim at the start of a run.
    QList<QByteArray> expected{"HELO localhost", "mail from: roomserver@localhost", "rcpt to: anna@example.org",
                               "rcpt to: bert@example.org", "data"};
    // Takes the first half of everything received, which is the first run's lines when both runs
    // send the same dialogue.
    const QList<QByteArray> received = relay.received().mid(0, relay.received().size() / 2);
    QCOMPARE(received.mid(0, 5), expected);
    // The last two lines of the run end the data and close the session.
    QCOMPARE(received.mid(received.size() - 2), (QList<QByteArray>{".", "quit"}));
    // Logged once across both runs, not once per mail.
    QCOMPARE(f.log().count("SendMail       User " + Account.toUtf8() + " ignored: Security is None"), 1);
}

void TestSecureSubmission::addressWithControlCharacterIsNeverWritten()
{
    ScriptedSmtpServer relay;
    QVERIFY(relay.isListening());
    MailFixture f{ServerFixture::quickTiming()};
    f.setMailSetting("Server", relay.address());
    f.server.users().ClearUserSlots();
    // A stored address that would start a second RCPT line if it were written raw.
    const QString injected = QStringLiteral("bert@example.org\r\nrcpt to: thief@example.net");
    f.addUser(1, "Anna", "one", "anna@example.org");
    f.addUser(2, "Bert", "two", injected);
    f.addUser(3, "Carl", "three", "carl <thief@example.net>");
    // The address is stored as given; the check happens only when mailing.
    QCOMPARE(f.server.users().GetUserField(UserEMail, 2), injected);

    QPointer<MailProgress> window;
    QVERIFY(f.runAddressMail(window));
    QVERIFY(window);
    // One bad recipient does not stop the mail to the others.
    QCOMPARE(window->List1().last(), QString("Email erfolgreich verschickt")); // Anna's mail went out
    // In the failure row the CR LF shows as two blanks, so the row itself holds no line break.
    QVERIFY(rowTexts(*window).contains(
        "Failure: recipient bert@example.org  rcpt to: thief@example.net not mailed: an e-mail address must not "
        "contain control characters"));
    QVERIFY(rowTexts(*window).contains(
        "Failure: recipient carl <thief@example.net> not mailed: an e-mail address must not contain blanks"));
    QVERIFY(f.connectClient());
    // A login-data mail to the injected address alone must fail, since no recipient is left.
    f.mailer().SendMailJob(Mailer::LoginDataMail, injected, "Bert", "two");
    QTRY_COMPARE(f.clientLines(), QStringList{"[MAILER]An error occured while sending mail"});
    // A stored name with a line "." of its own would end the message early and make the rest commands.
    f.mailer().SendMailJob(Mailer::LoginDataMail, "anna@example.org", "Anna\r\n.\r\nRCPT TO:<thief@example.net>",
                           "one");
    // Waits for the second client line, the answer to the mail with the crafted name.
    QTRY_COMPARE(f.clientLines().size(), 2);
    QVERIFY(f.log().contains("not sent: the message holds a line break of its own"));
    for (const QByteArray& line : relay.received())
        QVERIFY2(!line.contains("thief"), line.constData());
    // Exactly once: this line comes from the address mail, while the login-data mail to Anna was
    // stopped before any RCPT.
    QCOMPARE(relay.received().count("rcpt to: anna@example.org"), 1);
    QVERIFY(f.log().contains("Login data mail to Bert not sent: no recipient left to mail"));
}

void TestSecureSubmission::passwordIsStoredScrambledWithTheKeyRepeated()
{
    MailFixture f;
    QVERIFY(SaveMailPassword(f.server.settings(), f.server.ini(), ProviderKey));
    const QString stored = f.server.settings().GetSetting("SendMail", "Password");
    // Each character of the key is stored as two characters.
    QCOMPARE(stored.size(), 2 * ProviderKey.size());
    // The first characters scramble as a user's password would; the key sentence then starts again.
    const QString key = KeySentence(f.server.ini());
    QCOMPARE(stored.left(2 * key.size()), *ScramblePassword(ProviderKey.left(key.size()), key));
    QCOMPARE(stored.mid(2 * key.size(), 2 * key.size()),
             *ScramblePassword(ProviderKey.mid(key.size(), key.size()), key));
    // Reading back gives the original key, so the split into pieces of the key sentence's length
    // round-trips.
    QCOMPARE(ReadMailPassword(f.server.settings(), f.server.ini()), ProviderKey);
    // The password lives in the settings, never as a Password entry in Config.ini.
    QVERIFY(!f.folder.readFile("Config.ini").contains("Password"));
    // One character over MaxSecretLength is refused, and the read-back below shows the stored key
    // is left unchanged.
    QVERIFY(!SaveMailPassword(f.server.settings(), f.server.ini(), QString(MaxSecretLength + 1, u'x')));
    QCOMPARE(ReadMailPassword(f.server.settings(), f.server.ini()), ProviderKey);
}

ROOM_TEST_MAIN(TestSecureSubmission)
#include "tst_securesubmission.moc"
