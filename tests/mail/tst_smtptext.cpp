/*
 * Tests the SMTP text helpers on fixed strings: whether a reply is complete, the EHLO capabilities
 * and AUTH mechanisms, control characters in addresses, whether message data is whole, and how the
 * first reply line is cleaned and bounded.
 */
#include "TestMain.h"
#include "mail/SmtpText.h"

// What the mailer reads from a relay and checks before it writes a command or a message.
class TestSmtpText : public QObject
{
    Q_OBJECT

private slots:
    void completeReplies_data();
    void completeReplies();
    void capabilities();
    void controlCharacters_data();
    void controlCharacters();
    void wholeMessages_data();
    void wholeMessages();
    void firstReplyLineIsPrintableAndBounded();
};

void TestSmtpText::completeReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("complete");
    QTest::newRow("one line") << "250 OK\r\n" << true;
    QTest::newRow("code alone") << "250\r\n" << true;
    // Complete only once a line with a blank after the code ends the multi-line reply.
    QTest::newRow("multi-line") << "250-relay\r\n250-STARTTLS\r\n250 HELP\r\n" << true;
    QTest::newRow("multi-line cut") << "250-relay\r\n250-STARTTLS\r\n" << false;
    QTest::newRow("no line end yet") << "250 OK" << false;
    // A line end is not enough; the reply must start with a code.
    QTest::newRow("not a code") << "hello\r\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSmtpText::completeReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, complete);
    QCOMPARE(IsCompleteReply(reply), complete);
}

void TestSmtpText::capabilities()
{
    const QStringList offered =
        EhloCapabilities("250-relay.example\r\n250-starttls\r\n250-AUTH PLAIN LOGIN\r\n250 HELP\r\n");
    // Capabilities come back upper-cased, without the first greeting line.
    QCOMPARE(offered, (QStringList{"STARTTLS", "AUTH PLAIN LOGIN", "HELP"}));
    QCOMPARE(AuthMechanisms(offered), (QStringList{"PLAIN", "LOGIN"}));
    // The "AUTH=" form is read as well as "AUTH ".
    QCOMPARE(AuthMechanisms({"AUTH=LOGIN"}), QStringList{"LOGIN"});
    QCOMPARE(AuthMechanisms({"STARTTLS"}), QStringList());
}

void TestSmtpText::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("holds");
    QTest::newRow("plain address") << "anna@example.org" << false;
    QTest::newRow("umlauts") << QStringLiteral("jürgen@example.org") << false;
    QTest::newRow("CR LF") << "a@example.org\r\nrcpt to: b@example.org" << true;
    QTest::newRow("tab") << "a@exa\tmple.org" << true;
    QTest::newRow("DEL") << "a@example.org\x7f" << true;
    // Unicode line separators count as control characters, not only ASCII ones.
    QTest::newRow("line separator") << QStringLiteral("a@example.org\u2028") << true;
}

void TestSmtpText::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, holds);
    QCOMPARE(HoldsControlCharacter(text), holds);
}

void TestSmtpText::wholeMessages_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a message") << "Subject: x\r\n\r\nbody\r\n.\r\n" << true;
    // A lone "." line before the end would end the data early, so the text is not whole.
    QTest::newRow("a line . inside") << "Subject: x\r\n\r\nbody\r\n.\r\nRCPT TO:<b>\r\n.\r\n" << false;
    QTest::newRow("lone LF") << "Subject: x\r\n\r\nbo\ndy\r\n.\r\n" << false;
    QTest::newRow("lone CR") << "Subject: x\r\n\r\nbo\rdy\r\n.\r\n" << false;
    QTest::newRow("no end") << "Subject: x\r\n\r\nbody\r\n" << false;
}

void TestSmtpText::wholeMessages()
{
    QFETCH(QString, data);
    QFETCH(bool, whole);
    QCOMPARE(IsWholeMessage(data), whole);
}

void TestSmtpText::firstReplyLineIsPrintableAndBounded()
{
    QCOMPARE(FirstReplyLine("535 5.7.8 refused\r\n535 more\r\n"), QString("535 5.7.8 refused"));
    // The control character is replaced by a blank, so the line stays printable.
    QCOMPARE(FirstReplyLine("550 \x1b[2Jcleared\r\n"), QString("550  [2Jcleared"));
    // A line without an end is cut to MaxShownReply characters.
    QCOMPARE(FirstReplyLine(QString(100000, u'5')).size(), MaxShownReply);
}

ROOM_TEST_MAIN(TestSmtpText)
#include "tst_smtptext.moc"
