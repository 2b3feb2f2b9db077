/*
 * Tests password scrambling: ScramblePassword XORs each character code with the key sentence
 * character at the same place and writes two uppercase hex digits per character, and
 * UnscramblePassword reverses this. Both return std::nullopt outside their limits: odd, lowercase
 * or non-hex stored text, or more characters than the key has. KeySentence falls back to a
 * built-in sentence unless the configuration sets one. ReplaceUmlauts is tested here as well.
 */
#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"
#include "users/PasswordScrambler.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The default sentence has 38 characters, so 38 is the longest password it can scramble.
const QString Key = DefaultKeySentence();

} // namespace

class TestPasswordScrambler : public QObject
{
    Q_OBJECT

private slots:
    void scrambles_data();
    void scrambles();
    void unscramblesMarkerAndEmptyText();
    void randomPasswordsComeBack();
    void outsideTheLimits_data();
    void outsideTheLimits();
    void keySentenceComesFromConfigWhenSet();
    void replacesUmlauts_data();
    void replacesUmlauts();
};

void TestPasswordScrambler::scrambles_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << ""
                           << "";
    // 'l'^'V'=0x3A 'e'^'w'=0x12 'e'^'t'=0x11 'r'^'p'=0x02
    QTest::newRow("the word leer is scrambled like any other") << "leer"
                                                               << "3A121102";
    // A character XORed with itself gives 0x00, written as "00".
    QTest::newRow("same character as the key gives 00") << "Vw"
                                                        << "0000";
    // 0xE4 ('ä') ^ 'V' (0x56) = 0xB2; 0xDF ('ß') ^ 'w' (0x77) = 0xA8
    QTest::newRow("codes 128 to 255") << QStringLiteral("äß") << "B2A8";
}

void TestPasswordScrambler::scrambles()
{
    QFETCH(QString, password);
    QFETCH(QString, scrambled);
    // Each row is checked in both directions.
    QCOMPARE(ScramblePassword(password, Key), std::optional<QString>(scrambled));
    QCOMPARE(UnscramblePassword(scrambled, Key), std::optional<QString>(password));
}

void TestPasswordScrambler::unscramblesMarkerAndEmptyText()
{
    // Stored "leer" is read back as an empty password, while scrambling the password "leer" gives
    // hex digits, so the two never collide.
    QCOMPARE(UnscramblePassword("leer", Key), std::optional<QString>(QString()));
    QCOMPARE(UnscramblePassword("", Key), std::optional<QString>(QString()));
}

void TestPasswordScrambler::randomPasswordsComeBack()
{
    // A fixed seed makes the 2000 rounds repeatable; lengths run from 0 to 38, and codes from 1 to
    // 255, so no NUL is produced.
    QRandomGenerator random(4711);
    const QRegularExpression hex("^([0-9A-F]{2})*$");
    for (int round = 0; round < 2000; ++round) {
        QString password;
        const int length = random.bounded(39);
        for (int i = 0; i < length; ++i)
            password.append(QChar(char16_t(random.bounded(1, 256))));
        const auto scrambled = ScramblePassword(password, Key);
        QVERIFY(scrambled);
        QCOMPARE(scrambled->size(), 2 * length);
        QVERIFY(hex.match(*scrambled).hasMatch());
        // 0x80-0x9F that Windows-1252 maps elsewhere do not come back as typed; every other code does.
        const auto back = UnscramblePassword(*scrambled, Key);
        QVERIFY(back);
        QCOMPARE(ScramblePassword(*back, Key), scrambled);
    }
    QCOMPARE(ScramblePassword(QString(38, u'x'), Key)->size(), 76);
}

void TestPasswordScrambler::outsideTheLimits_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("odd length") << "3A1";
    QTest::newRow("lowercase digits") << "3a12";
    QTest::newRow("other characters") << "3G12";
    // 78 digits stand for 39 characters, one more than the key has.
    QTest::newRow("longer than the key allows") << QString(78, u'0');
}

void TestPasswordScrambler::outsideTheLimits()
{
    QFETCH(QString, stored);
    QCOMPARE(UnscramblePassword(stored, Key), std::nullopt);
    // Runs in every row: 39 characters is one past the default key.
    QCOMPARE(ScramblePassword(QString(39, u'x'), Key), std::nullopt);
}

void TestPasswordScrambler::keySentenceComesFromConfigWhenSet()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    QCOMPARE(KeySentence(ini), QString("Vwtpzb zqel rqkwqkn zlkeiubyjh Lmnawx."));
    ini.WriteINI("KeySentence", "abc", "Config");
    QCOMPARE(KeySentence(ini), QString("abc"));
    // With key "abc", the password "abc" XORs to zeros, and "abcd" is refused because it is longer
    // than the key.
    QCOMPARE(ScramblePassword("abc", KeySentence(ini)), std::optional<QString>("000000"));
    QCOMPARE(ScramblePassword("abcd", KeySentence(ini)), std::nullopt);
}

void TestPasswordScrambler::replacesUmlauts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("unchanged") << "hosting..."
                               << "hosting...";
    QTest::newRow("all seven") << QStringLiteral("äöüÄÖÜß") << "aeoeueAeOeUess";
    // Only the seven listed characters are replaced; capital sharp s and other accented letters
    // pass through.
    QTest::newRow("others untouched") << QStringLiteral("éẞÅ") << QStringLiteral("éẞÅ");
    QTest::newRow("in a sentence") << QStringLiteral("Datei wurde nicht gefunden: Zähler")
                                   << "Datei wurde nicht gefunden: Zaehler";
}

void TestPasswordScrambler::replacesUmlauts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceUmlauts(text), expected);
}

ROOM_TEST_MAIN(TestPasswordScrambler)
#include "tst_passwordscrambler.moc"
