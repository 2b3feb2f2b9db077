/*
 * Checks the Windows1252 codec in both directions. Every byte value must decode and encode back
 * unchanged, characters the code page lacks must encode as question marks, and a table of known
 * text and byte pairs must match both ways.
 */
#include "TestMain.h"
#include "platform/Windows1252.h"

class TestWindows1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvivesARoundTrip();
    void charactersWithoutCodeBecomeQuestionMarks();
    void knownCharacters_data();
    void knownCharacters();
};

void TestWindows1252::everyByteSurvivesARoundTrip()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // All 256 byte values go through at once, so decode must give each byte a character that
    // encode turns back into that same byte.
    QCOMPARE(Windows1252::encode(Windows1252::decode(all)), all);
}

void TestWindows1252::charactersWithoutCodeBecomeQuestionMarks()
{
    // Only the ASCII letters keep their byte; the two characters outside the code page each become
    // one '?'.
    QCOMPARE(Windows1252::encode(QStringLiteral("a\u4E2Db\u0100")), QByteArray("a?b?"));
}

void TestWindows1252::knownCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts") << QStringLiteral("äöüÄÖÜß") << QByteArray("\xE4\xF6\xFC\xC4\xD6\xDC\xDF");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("quotes") << QStringLiteral("„“”") << QByteArray("\x84\x93\x94");
    QTest::newRow("ascii") << QStringLiteral("[SWITCH1]on\r\n") << QByteArray("[SWITCH1]on\r\n");
}

void TestWindows1252::knownCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Windows1252::encode(text), bytes);
    QCOMPARE(Windows1252::decode(bytes), text);
}

ROOM_TEST_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
