/*
 * Qt Test cases for IniFile's ReadINI and WriteINI, run on files placed in a fresh TestFolder.
 * They cover hand-edited content with comments, mixed case, quotes and odd line ends, and the
 * exact bytes a write leaves behind. Other cases cover Windows-1252 text, keys or sections that
 * could not be found again, unreadable files, files at or over IniFile::MaxFileSize, link loops
 * and an endless device, and writes through symbolic links. Many cases follow a write with a read,
 * showing that a write lands where the reader looks. WarningRecorder and QTest::ignoreMessage
 * check the warnings that accompany refused writes.
 */
#include "TestFolder.h"
#include "TestMain.h"
#include "WarningRecorder.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A file as an operator leaves it after editing it by hand.
const QByteArray HandEdited = "; Raumsteuerung, von Hand gepflegt\r\n"
                              "# serial line of the unit\r\n"
                              "[Config]\r\n"
                              "Com = 3\r\n"
                              "AutoHost=True\r\n"
                              "COM=4\r\n"
                              "Wartung am Montag\r\n"
                              "\r\n"
                              "[RoomConfiguration]\r\n"
                              "Port1=K\xFC"
                              "che\r\n"
                              "Port2 = Gro\xDF"
                              "er Saal\r\n"
                              "\r\n"
                              "[SendMail]\r\n"
                              "Server=mail.example.org\r\n";

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsValuesOfAHandEditedFile_data();
    void readsValuesOfAHandEditedFile();
    void longValueIsCutTo254Characters();
    void emptyKeyNeitherReadsNorWrites();
    void firstWriteCreatesFileAndSection();
    void writeKeepsCommentsOtherKeysAndCase();
    void writeReplacesKeyWhateverItsCase();
    void textIsWindows1252OnDisk();
    void unreadableFileGivesEmptyValues();
    void failedWriteLeavesFileIntact();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void writeKeepsValuesOfOtherKeys_data();
    void writeKeepsValuesOfOtherKeys();
    void readsFirstOccurrence_data();
    void readsFirstOccurrence();
    void writeChangesExactlyOneLine_data();
    void writeChangesExactlyOneLine();
    void lineBreaksInAValueStayInItsLine();
    void keyOrSectionThatCannotBeFoundAgainWritesNothing_data();
    void keyOrSectionThatCannotBeFoundAgainWritesNothing();
    void writeKeepsPermissions();
    void writeGoesThroughASymbolicLink_data();
    void writeGoesThroughASymbolicLink();
    void linkLoopIsNotWritten();
    void fileOverTheSizeBoundIsNeitherReadNorWritten_data();
    void fileOverTheSizeBoundIsNeitherReadNorWritten();
    void endlessFileIsNeitherReadNorWritten();
};

void TestIniFile::readsValuesOfAHandEditedFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");
    // The file writes "[config]" and "Com = 3", so this row already shows that case and the blanks
    // around the equals sign are ignored.
    QTest::newRow("plain") << "COM"
                           << "Config"
                           << "3";
    QTest::newRow("other case of section and key") << "com"
                                                   << "CONFIG"
                                                   << "3";
    // Blanks outside the value are trimmed, leaving "Ceiling light".
    QTest::newRow("blanks around") << "Port1"
                                   << "RoomConfiguration"
                                   << "Ceiling light";
    // Double quotes are removed while the blanks inside them stay.
    QTest::newRow("double quotes") << "Port2"
                                   << "RoomConfiguration"
                                   << "  Desk ";
    QTest::newRow("single quotes") << "Port3"
                                   << "RoomConfiguration"
                                   << "Lamp";
    // Only the outer pair of quotes is removed, so the file's doubled quotes read as "x" with one
    // quote on each side.
    QTest::newRow("only one pair of quotes") << "Port4"
                                             << "RoomConfiguration"
                                             << "\"x\"";
    // A single opening quote with no partner is kept as part of the value.
    QTest::newRow("unbalanced quote kept") << "Port5"
                                           << "RoomConfiguration"
                                           << "\"Shutter";
    QTest::newRow("absent key") << "Port6"
                                << "RoomConfiguration"
                                << "";
    // This file has no SendMail section; HandEdited is not used here.
    QTest::newRow("absent section") << "Server"
                                    << "SendMail"
                                    << "";
    // StartUp is present but has nothing after the equals sign.
    QTest::newRow("empty value") << "StartUp"
                                 << "Config"
                                 << "";
}

void TestIniFile::readsValuesOfAHandEditedFile()
{
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    TestFolder folder;
    // Each row reads from this one file, with the sections written as "[config]" and
    // "[RoomConfiguration]".
    folder.writeFile("Config.ini", "; written by hand\r\n[config]\r\nCom = 3\r\nStartUp=\r\n"
                                   "[RoomConfiguration]\r\n; labels\r\nPort1 =   Ceiling light   \r\n"
                                   "Port2=\"  Desk \"\r\nPort3='Lamp'\r\nPort4=\"\"x\"\"\r\nPort5=\"Shutter\r\n");
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI(key, section), expected);
}

void TestIniFile::longValueIsCutTo254Characters()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    const QString value = QString(300, u'x');
    // 300 characters are written, and the read gives the first 254.
    ini.WriteINI("Server", value, "SendMail");
    QCOMPARE(ini.ReadINI("Server", "SendMail"), value.left(254));
}

void TestIniFile::emptyKeyNeitherReadsNorWrites()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    // A write with an empty key creates no file at all. The read of an empty key below gives a
    // null QString even though the file now exists.
    ini.WriteINI("", "1", "Config");
    QVERIFY(!QFile::exists(folder.iniPath()));
    ini.WriteINI("COM", "1", "Config");
    QCOMPARE(ini.ReadINI("", "Config"), QString());
}

void TestIniFile::firstWriteCreatesFileAndSection()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    ini.WriteINI("COM", "1", "Config");
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("1"));
    // A first write puts the section and the key on CRLF lines with no blanks around the equals
    // sign.
    QCOMPARE(folder.readFile("Config.ini"), QByteArray("[Config]\r\nCOM=1\r\n"));
}

void TestIniFile::writeKeepsCommentsOtherKeysAndCase()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "; site notes\r\n[Config]\r\n; which port\r\nCOM=2\r\nDevice2=/dev/ttyUSB0\r\n"
                                   "[Custom]\r\nMine=keep me\r\n");
    IniFile ini(folder.iniPath());
    // Writing into a new section leaves every comment and the keys of other sections readable.
    ini.WriteINI("Port1", "Light1", "RoomConfiguration");
    const QByteArray content = folder.readFile("Config.ini");
    QVERIFY(content.contains("; site notes"));
    QVERIFY(content.contains("; which port"));
    QCOMPARE(ini.ReadINI("Device2", "Config"), QString("/dev/ttyUSB0"));
    QCOMPARE(ini.ReadINI("Mine", "Custom"), QString("keep me"));
    QCOMPARE(ini.ReadINI("Port1", "RoomConfiguration"), QString("Light1"));
}

void TestIniFile::writeReplacesKeyWhateverItsCase()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "[CONFIG]\r\ncom=2\r\n");
    IniFile ini(folder.iniPath());
    ini.WriteINI("COM", "4", "Config");
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("4"));
    // The count is case-sensitive, so exactly one "com" shows that the old line was replaced and
    // kept the file's own spelling of the key.
    QCOMPARE(folder.readFile("Config.ini").count("com"), 1);
}

void TestIniFile::textIsWindows1252OnDisk()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    // Both ü and € must fit in one byte each on disk, and they read back unchanged.
    ini.WriteINI("Port1", QStringLiteral("Küche €"), "RoomConfiguration");
    QVERIFY(folder.readFile("Config.ini")
                .contains("K\xFC"
                          "che \x80"));
    QCOMPARE(ini.ReadINI("Port1", "RoomConfiguration"), QStringLiteral("Küche €"));
}

void TestIniFile::unreadableFileGivesEmptyValues()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "[Config]\r\nCOM=2\r\n");
    // Removing all permissions makes the file unreadable. The probe skips the case when the test
    // runs with rights that ignore this.
    QFile::setPermissions(folder.iniPath(), QFileDevice::Permissions());
    QFile probe(folder.iniPath());
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI("COM", "Config"), QString());
    // A write would replace the unread content by a file holding only the new key.
    ini.WriteINI("Port1", "Light1", "RoomConfiguration");
    // Permissions are restored so that the content can be checked and the folder removed.
    QFile::setPermissions(folder.iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(folder.readFile("Config.ini"), QByteArray("[Config]\r\nCOM=2\r\n"));
}

void TestIniFile::failedWriteLeavesFileIntact()
{
    TestFolder folder;
    const QString sub = folder.file("locked");
    QDir().mkpath(sub);
    IniFile ini(sub + "/Config.ini");
    ini.WriteINI("COM", "2", "Config");
    // A folder with read and execute rights only lets no new file be created in it, while the old
    // file stays readable.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(sub + "/probe");
    if (probe.open(QIODevice::WriteOnly))
        QSKIP("running with rights that write any folder");
    ini.WriteINI("COM", "3", "Config");
    // The refused write leaves the value from the first write.
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("2"));
    // Write rights are returned so that TestFolder can remove the folder.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestIniFile::failedWriteIsReported_data()
{
    QTest::addColumn<QString>("iniName");
    QTest::addColumn<QString>("why");
    // The parent folder "missing" does not exist, so nothing can be created beside the file.
    QTest::newRow("folder missing") << "missing/Config.ini"
                                    << "cannot create a file beside it: .+";
    // A folder named Config.ini stands where the file should be, so it cannot be read.
    QTest::newRow("a folder in its place") << "Config.ini"
                                           << "the file cannot be read or is over 1 MiB";
}

// A write that does not happen is said on standard error, under the configuration's category.
void TestIniFile::failedWriteIsReported()
{
    QFETCH(QString, iniName);
    QFETCH(QString, why);
    TestFolder folder;
    // The folder is created in both rows. Only the second row points IniFile at it.
    QDir().mkpath(folder.file("Config.ini"));
    IniFile ini(folder.file(iniName));
    WarningRecorder recorder;
    ini.WriteINI("COM", "2", "Config");
    QCOMPARE(recorder.warnings().size(), 1);
    QCOMPARE(recorder.warnings()[0].category, QString("roomserver.config"));
    // The message starts with the quoted path, key and section, followed by the reason given in
    // the row.
    const QString expected =
        QRegularExpression::escape('"' + ini.path() + "\": key \"COM\" in section \"Config\" not written, ");
    QVERIFY2(QRegularExpression('^' + expected + why + '$').match(recorder.warnings()[0].message).hasMatch(),
             qPrintable(recorder.warnings()[0].message));
}

void TestIniFile::writeKeepsValuesOfOtherKeys_data()
{
    // A lone CR ends a line for the reader; a section line broken by it holds no keys that can be read.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("com");
    // "[config\r]" splits into "[config" and "]". The header has no closing bracket and opens no
    // section, so Com cannot be read.
    QTest::newRow("section line broken by a lone CR") << QByteArray("; notes\r\n[config\r]\nCom = 3\r\n") << "";
    QTest::newRow("second section line broken by a lone CR")
        << QByteArray("[Config]\r\nCOM=2\r\n[Config\r]\nCOM=5\r\n") << "2";
    QTest::newRow("lone CR before the closing bracket") << QByteArray("[Config\r\r]\r\nCOM=4\r\n") << "";
    // The lone CR puts "[Config]" on a line of its own, so COM is found.
    QTest::newRow("lone CR before a section") << QByteArray("[Custom]\r\nMine=1\r[Config]\r\nCOM=2\r\n") << "2";
}

void TestIniFile::writeKeepsValuesOfOtherKeys()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, com);
    TestFolder folder;
    folder.writeFile("Config.ini", content);
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI("COM", "Config"), com);
    // The write goes into another section and must not change the value read before it.
    ini.WriteINI("Port1", "Light7", "RoomConfiguration");
    QCOMPARE(ini.ReadINI("Port1", "RoomConfiguration"), QString("Light7"));
    QCOMPARE(ini.ReadINI("COM", "Config"), com);
}

void TestIniFile::readsFirstOccurrence_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QByteArray& content, const QString& key, const QString& section,
                        const QString& expected) { QTest::newRow(name) << content << key << section << expected; };
    row("two equal keys", "[Config]\r\nCOM=1\r\nCOM=3\r\n", "COM", "Config", "1");
    row("equal keys in other case", "[Config]\r\ncom=1\r\nCOM=3\r\n", "Com", "Config", "1");
    row("first of two is empty", "[Config]\r\nCOM=\r\nCOM=3\r\n", "COM", "Config", "");
    // Of two equal sections, only the first is searched.
    row("two equal sections", "[Config]\r\nCOM=1\r\n[Config]\r\nCOM=3\r\n", "COM", "Config", "1");
    row("equal sections in other case", "[config]\r\nCOM=1\r\n[CONFIG]\r\nCOM=3\r\n", "COM", "Config", "1");
    // The reader stops at the first matching section, so COM in the second one is not found. The
    // write then adds COM to the first section.
    row("key only in the second of two sections", "[Config]\r\nAutoHost=True\r\n[Config]\r\nCOM=3\r\n", "COM", "Config",
        "");
    // Lines starting with ; or #, even after blanks, are comments.
    row("commented-out keys", "[Config]\r\n;COM=1\r\n  # COM=2\r\nCOM=3\r\n", "COM", "Config", "3");
    // Keys above the first header belong to no section.
    row("key before any section belongs to none", "COM=1\r\n[Config]\r\nCOM=3\r\n", "COM", "Config", "3");
    row("only key before any section", "COM=1\r\n[Config]\r\n", "COM", "Config", "");
    // The section name is trimmed, and text after the closing bracket is ignored.
    row("header with blanks and a comment", "  [ Config ]  ; serial line\r\nCOM=3\r\n", "COM", "Config", "3");
    row("blanks around the equals sign", "[Config]\r\n\t COM \t=  3 \t\r\n", "COM", "Config", "3");
    row("equals sign in the value", "[Config]\r\nCOM=a=b\r\n", "COM", "Config", "a=b");
    // Case is folded for Windows-1252 letters beyond ASCII too, in both the section and the key.
    row("Windows-1252 letters in other case", "[\x8A\xC4L]\r\n\xD6L=an\r\n", QStringLiteral("öl"),
        QStringLiteral("šäl"), "an");
    row("line ends with LF", "[Config]\nAutoHost=True\nCOM=3\n", "COM", "Config", "3");
    row("lone CR ends a line", "[Config]\rAutoHost=True\rCOM=3", "COM", "Config", "3");
    // NUL bytes are dropped from a value, but a NUL inside a key stops it from matching, as in the
    // next row.
    row("NUL bytes dropped from the value",
        QByteArrayLiteral("[Config]\r\nCOM=\0"
                          "3\0\r\n"),
        "COM", "Config", "3");
    row("NUL byte in a key", QByteArrayLiteral("[Config]\r\nCO\0M=3\r\n"), "COM", "Config", "");
    row("header without closing bracket opens no section", "[Config\r\nCOM=3\r\n", "COM", "Config", "");
    // A header without a closing bracket still ends the section before it.
    row("header without closing bracket ends a section", "[Config]\r\nAutoHost=True\r\n[Other\r\nCOM=3\r\n", "COM",
        "Config", "");
    // A line without an equals sign is not a key, even when it starts with the key's name.
    row("line without equals sign", "[Config]\r\nCOM\r\nCOM 3\r\n", "COM", "Config", "");
}

void TestIniFile::readsFirstOccurrence()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    TestFolder folder;
    folder.writeFile("Config.ini", content);
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI(key, section), expected);
    // A write goes where the reader looks.
    ini.WriteINI(key, "9", section);
    QCOMPARE(ini.ReadINI(key, section), QString("9"));
}

void TestIniFile::writeChangesExactlyOneLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char* name, const QByteArray& content, const QString& key, const QString& value,
                        const QString& section, const QByteArray& expected) {
        QTest::newRow(name) << content << key << value << section << expected;
    };
    const auto edited = [](const char* before, const char* after) {
        return QByteArray(HandEdited).replace(before, after);
    };
    // Chopping the last two bytes removes the final CRLF.
    QByteArray noLastLineEnd = HandEdited;
    noLastLineEnd.chop(2);

    // HandEdited holds "Com = 3" and "COM=4" in Config. Only the first one is replaced, and it
    // loses its blanks.
    row("replace the first of two keys", HandEdited, "COM", "1", "Config", edited("Com = 3\r\n", "Com=1\r\n"));
    row("replace in other case", HandEdited, "port2", QStringLiteral("Bühne"), "ROOMCONFIGURATION",
        edited("Port2 = Gro\xDF"
               "er Saal\r\n",
               "Port2=B\xFChne\r\n"));
    // A new key goes right after the section's last non-blank line, ahead of the blank line before
    // [SendMail].
    row("add at the end of a section followed by another", HandEdited, "Port3", "Flur", "RoomConfiguration",
        edited("Saal\r\n", "Saal\r\nPort3=Flur\r\n"));
    // A line without an equals sign still belongs to the section, so the new key follows it.
    row("add after a note line", HandEdited, "AutoConnect", "True", "Config",
        edited("Montag\r\n", "Montag\r\nAutoConnect=True\r\n"));
    row("add a section at the end", HandEdited, "Port1", "Licht", "Extra", HandEdited + "[Extra]\r\nPort1=Licht\r\n");
    // The missing line end is supplied before the new line is added.
    row("add a key after a last line without line end", noLastLineEnd, "StartUp", "DontMail", "SendMail",
        HandEdited + "StartUp=DontMail\r\n");
    row("add a section after a last line without line end", noLastLineEnd, "Port1", "Licht", "Extra",
        HandEdited + "[Extra]\r\nPort1=Licht\r\n");
    // A replaced last line keeps having no line end.
    row("replace a last line without line end", noLastLineEnd, "Server", "relay", "SendMail",
        QByteArray(noLastLineEnd).replace("mail.example.org", "relay"));
    row("empty file", "", "COM", "1", "Config", "[Config]\r\nCOM=1\r\n");
    // In a file whose lines end with LF, added lines end with LF too.
    row("lines end with LF", "[Config]\nCOM=1\n", "Port1", "Licht", "RoomConfiguration",
        "[Config]\nCOM=1\n[RoomConfiguration]\nPort1=Licht\n");
    row("lone CR kept, added line ends like the others", "[Custom]\r\nMine=1\r[Config]\r\nCOM=2\r\n", "Yours", "2",
        "Custom", "[Custom]\r\nMine=1\rYours=2\r\n[Config]\r\nCOM=2\r\n");
    // With only lone CRs in the file, the added line still ends with CRLF.
    row("only lone CRs", "[Config]\rCOM=1\r", "AutoHost", "True", "Config", "[Config]\rCOM=1\rAutoHost=True\r\n");
    // The header line is kept byte for byte. The replaced line keeps the file's spelling "Com" and
    // drops its blanks.
    row("header with blanks and a comment, key with blanks", "  [ Config ]  ; serial line\r\n  Com = 3  \r\n", "COM",
        "1", "Config", "  [ Config ]  ; serial line\r\nCom=1\r\n");
    row("key before any section stays", "COM=7\r\n[Config]\r\nAutoHost=True\r\n", "COM", "2", "Config",
        "COM=7\r\n[Config]\r\nAutoHost=True\r\nCOM=2\r\n");
    // The write goes into the first Config section, and the second equal section is left as it is.
    row("second equal section stays", "[Config]\r\nAutoHost=True\r\n[Other]\r\n[config]\r\nCOM=5\r\n", "COM", "2",
        "Config", "[Config]\r\nAutoHost=True\r\nCOM=2\r\n[Other]\r\n[config]\r\nCOM=5\r\n");
    // The new key goes right after the header, and the blank lines stay ahead of [Other].
    row("blank lines stay before the next section", "[Config]\r\n\r\n\r\n[Other]\r\n", "COM", "1", "Config",
        "[Config]\r\nCOM=1\r\n\r\n\r\n[Other]\r\n");
    row("header without closing bracket ends the section", "[Config]\r\nCOM=1\r\n[Other\r\nAutoHost=False\r\n",
        "AutoHost", "True", "Config", "[Config]\r\nCOM=1\r\nAutoHost=True\r\n[Other\r\nAutoHost=False\r\n");
    row("NUL bytes of other lines stay", QByteArrayLiteral("[Config]\r\nCOM=1\r\nX=\0\r\n"), "COM", "2", "Config",
        QByteArrayLiteral("[Config]\r\nCOM=2\r\nX=\0\r\n"));
}

void TestIniFile::writeChangesExactlyOneLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, section);
    QFETCH(QByteArray, expected);
    TestFolder folder;
    folder.writeFile("Config.ini", content);
    IniFile ini(folder.iniPath());
    ini.WriteINI(key, value, section);
    QCOMPARE(folder.readFile("Config.ini"), expected);
    // Each row's written value reads back as written.
    QCOMPARE(ini.ReadINI(key, section), value);
}

void TestIniFile::lineBreaksInAValueStayInItsLine()
{
    TestFolder folder;
    folder.writeFile("Config.ini", HandEdited);
    IniFile ini(folder.iniPath());
    // The value holds CRLF, LF and a lone CR. Each break becomes one blank, so a break cannot
    // start a new line that would read as a section or key.
    ini.WriteINI("Server", "relay\r\n[Config]\nCOM=9\rAutoHost=False", "SendMail");
    QCOMPARE(folder.readFile("Config.ini"),
             QByteArray(HandEdited).replace("mail.example.org", "relay [Config] COM=9 AutoHost=False"));
    // Config keeps its first COM, 3, and its AutoHost; the text in the value created neither.
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("3"));
    QCOMPARE(ini.ReadINI("AutoHost", "Config"), QString("True"));
}

void TestIniFile::keyOrSectionThatCannotBeFoundAgainWritesNothing_data()
{
    // Each would add a line that a later write could not find, or one that reads as another key or section.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    const auto row = [](const char* name, const QString& key, const QString& section) {
        QTest::newRow(name) << key << section;
    };
    row("equals sign in the key", "Co=M", "Config");
    row("blank before the key", " COM", "Config");
    row("key starting a comment", ";COM", "Config");
    row("key starting a section", "[COM]", "Config");
    row("line break in the key", "CO\nM", "Config");
    row("key without Windows-1252 code", QStringLiteral("Łódź"), "Config");
    row("bracket in the section", "COM", "Con]fig");
    row("blank after the section", "COM", "Config ");
    row("line break in the section", "COM", "Config\r\n[Other");
}

void TestIniFile::keyOrSectionThatCannotBeFoundAgainWritesNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, section);
    TestFolder folder;
    folder.writeFile("Config.ini", HandEdited);
    IniFile ini(folder.iniPath());
    // QTest::ignoreMessage also fails the test if the warning is not emitted, so it checks that
    // the refusal is reported.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("not written, key or section cannot stand in a line of their own$"));
    ini.WriteINI(key, "9", section);
    // Every refused row leaves the file byte for byte as it was.
    QCOMPARE(folder.readFile("Config.ini"), HandEdited);
}

void TestIniFile::writeKeepsPermissions()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    ini.WriteINI("COM", "1", "Config");
    const auto readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A newly created file is readable by group and others.
    QCOMPARE(QFile::permissions(folder.iniPath()) & readable, readable);
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QFile::setPermissions(folder.iniPath(), own);
    ini.WriteINI("COM", "2", "Config");
    // A rewrite keeps the owner-only permissions set in between.
    QCOMPARE(QFile::permissions(folder.iniPath()), own);
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("2"));
}

void TestIniFile::writeGoesThroughASymbolicLink_data()
{
    QTest::addColumn<QString>("linkText"); // what Config.ini points to, relative to the program folder
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to a file in another folder") << "shared/real.ini" << false << true;
    // An empty text means the link holds the absolute path of the target.
    QTest::newRow("by an absolute path") << "" << false << true;
    // Config.ini points to shared/link.ini, which in turn points to real.ini in its own folder.
    QTest::newRow("through a chain of links") << "shared/link.ini" << true << true;
    // The link dangles until the first write creates the target.
    QTest::newRow("to a file not there yet") << "shared/real.ini" << false << false;
}

void TestIniFile::writeGoesThroughASymbolicLink()
{
    QFETCH(QString, linkText);
    QFETCH(bool, throughALink);
    QFETCH(bool, targetExists);
    TestFolder folder;
    QVERIFY(QDir(folder.path()).mkdir("shared"));
    const QString real = folder.file("shared/real.ini");
    if (targetExists)
        folder.writeFile("shared/real.ini", "[Config]\r\nCOM=3\r\n");
    if (throughALink)
        QVERIFY(QFile::link("real.ini", folder.file("shared/link.ini")));
    QVERIFY(QFile::link(linkText.isEmpty() ? real : linkText, folder.iniPath()));

    IniFile ini(folder.iniPath());
    ini.WriteINI("Port1", "Saal", "RoomConfiguration");
    ini.WriteINI("COM", "2", "Config");

    // The writes go into the target, and each link stays a link.
    QVERIFY(QFileInfo(folder.iniPath()).isSymLink());
    if (throughALink)
        QVERIFY(QFileInfo(folder.file("shared/link.ini")).isSymLink());
    const QByteArray room = "[RoomConfiguration]\r\nPort1=Saal\r\n";
    const QByteArray config = "[Config]\r\nCOM=2\r\n";
    // An existing target has its Config line changed in place, with the new section appended after
    // it. A new target holds the sections in the order of the writes.
    QCOMPARE(folder.readFile("shared/real.ini"), targetExists ? config + room : room + config);
    // Later edits of the target are what the server reads.
    folder.writeFile("shared/real.ini", "[Config]\r\nCOM=4\r\n");
    // The read gives what is in the target now, not the value last written.
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("4"));
}

void TestIniFile::linkLoopIsNotWritten()
{
    TestFolder folder;
    // The two links point at each other, so neither resolves to a file.
    QVERIFY(QFile::link("other.ini", folder.iniPath()));
    QVERIFY(QFile::link("Config.ini", folder.file("other.ini")));
    WarningRecorder warnings;
    IniFile(folder.iniPath()).WriteINI("COM", "1", "Config");
    QVERIFY(QFileInfo(folder.iniPath()).isSymLink());
    QVERIFY(QFileInfo(folder.file("other.ini")).isSymLink());
    // The loop is reported with one warning, and both links stay as they were.
    QCOMPARE(warnings.warnings().size(), 1);
    QVERIFY(warnings.warnings()[0].message.contains("loop"));
}

void TestIniFile::fileOverTheSizeBoundIsNeitherReadNorWritten_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("com");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("why");
    const QString grows = "the file would grow over 1 MiB";
    const QString unread = "the file cannot be read or is over 1 MiB";
    // A file of exactly MaxFileSize bytes is still read, but the five bytes of "X=1" and its CRLF
    // would take it over the bound.
    QTest::newRow("at the bound") << IniFile::MaxFileSize << "2" << false << grows;
    // Eight bytes below the bound, the five added bytes still fit.
    QTest::newRow("room for the new line") << IniFile::MaxFileSize - 8 << "2" << true << QString();
    // One byte over the bound and the file is not read at all.
    QTest::newRow("over the bound") << IniFile::MaxFileSize + 1 << "" << false << unread;
    QTest::newRow("far over the bound") << 8 * IniFile::MaxFileSize << "" << false << unread;
}

void TestIniFile::fileOverTheSizeBoundIsNeitherReadNorWritten()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, com);
    QFETCH(bool, written);
    QFETCH(QString, why);
    QByteArray content = "[Config]\r\nCOM=2\r\n";
    // Pads the file with a comment line so it has exactly size bytes. The header and key take 17
    // bytes, so for size 100 there are 81 semicolons and a CRLF.
    content.append(QByteArray(size - content.size() - 2, ';')).append("\r\n");
    TestFolder folder;
    folder.writeFile("Config.ini", content);
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI("COM", "Config"), com);
    // A write that would make the file too large to read is refused, so nothing in it is lost.
    if (!why.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not written, " + why + '$'));
    ini.WriteINI("X", "1", "Config");
    const QByteArray after = folder.readFile("Config.ini");
    QCOMPARE(after == content, !written);
    // A write that is accepted adds exactly the five bytes of "X=1" and its CRLF.
    QCOMPARE(after.size(), written ? size + 5 : size);
}

void TestIniFile::endlessFileIsNeitherReadNorWritten()
{
    TestFolder folder;
    // /dev/zero never ends, so it cannot be read whole.
    if (!QFile::link("/dev/zero", folder.iniPath()))
        QSKIP("no /dev/zero to link to");
    IniFile ini(folder.iniPath());
    // The read stops and gives an empty value.
    QCOMPARE(ini.ReadINI("COM", "Config"), QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not written, the file cannot be read or is over 1 MiB$"));
    ini.WriteINI("COM", "1", "Config");
    // The refused write leaves the link pointing at /dev/zero.
    QCOMPARE(QFileInfo(folder.iniPath()).symLinkTarget(), QString("/dev/zero"));
}

ROOM_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
