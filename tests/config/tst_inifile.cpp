#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"

#include <QFile>
#include <QFileDevice>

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
    void writeKeepsValuesOfOtherKeys_data();
    void writeKeepsValuesOfOtherKeys();
};

void TestIniFile::readsValuesOfAHandEditedFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "COM" << "Config" << "3";
    QTest::newRow("other case of section and key") << "com" << "CONFIG" << "3";
    QTest::newRow("blanks around") << "Port1" << "RoomConfiguration" << "Ceiling light";
    QTest::newRow("double quotes") << "Port2" << "RoomConfiguration" << "  Desk ";
    QTest::newRow("single quotes") << "Port3" << "RoomConfiguration" << "Lamp";
    QTest::newRow("only one pair of quotes") << "Port4" << "RoomConfiguration" << "\"x\"";
    QTest::newRow("unbalanced quote kept") << "Port5" << "RoomConfiguration" << "\"Shutter";
    QTest::newRow("absent key") << "Port6" << "RoomConfiguration" << "";
    QTest::newRow("absent section") << "Server" << "SendMail" << "";
    QTest::newRow("empty value") << "StartUp" << "Config" << "";
}

void TestIniFile::readsValuesOfAHandEditedFile()
{
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    TestFolder folder;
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
    ini.WriteINI("Server", value, "SendMail");
    QCOMPARE(ini.ReadINI("Server", "SendMail"), value.left(254));
}

void TestIniFile::emptyKeyNeitherReadsNorWrites()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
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
    const QByteArray content = folder.readFile("Config.ini");
    QVERIFY(content.contains("[Config]\r\n"));
    QVERIFY(content.contains("COM"));
    QVERIFY(!content.contains("\n\n") || content.contains("\r\n\r\n"));
}

void TestIniFile::writeKeepsCommentsOtherKeysAndCase()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "; site notes\r\n[Config]\r\n; which port\r\nCOM=2\r\nDevice2=/dev/ttyUSB0\r\n"
                                   "[Custom]\r\nMine=keep me\r\n");
    IniFile ini(folder.iniPath());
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
    QCOMPARE(folder.readFile("Config.ini").count("com"), 1);
}

void TestIniFile::textIsWindows1252OnDisk()
{
    TestFolder folder;
    IniFile ini(folder.iniPath());
    ini.WriteINI("Port1", QStringLiteral("Küche €"), "RoomConfiguration");
    QVERIFY(folder.readFile("Config.ini").contains("K\xFC" "che \x80"));
    QCOMPARE(ini.ReadINI("Port1", "RoomConfiguration"), QStringLiteral("Küche €"));
}

void TestIniFile::unreadableFileGivesEmptyValues()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "[Config]\r\nCOM=2\r\n");
    QFile::setPermissions(folder.iniPath(), QFileDevice::Permissions());
    QFile probe(folder.iniPath());
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.ReadINI("COM", "Config"), QString());
}

void TestIniFile::failedWriteLeavesFileIntact()
{
    TestFolder folder;
    const QString sub = folder.file("locked");
    QDir().mkpath(sub);
    IniFile ini(sub + "/Config.ini");
    ini.WriteINI("COM", "2", "Config");
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(sub + "/probe");
    if (probe.open(QIODevice::WriteOnly))
        QSKIP("running with rights that write any folder");
    ini.WriteINI("COM", "3", "Config");
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("2"));
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestIniFile::writeKeepsValuesOfOtherKeys_data()
{
    // A lone CR ends a line for the reader; a section line broken by it holds no keys that can be read.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("com");
    QTest::newRow("section line broken by a lone CR") << QByteArray("; notes\r\n[config\r]\nCom = 3\r\n") << "";
    QTest::newRow("second section line broken by a lone CR")
        << QByteArray("[Config]\r\nCOM=2\r\n[Config\r]\nCOM=5\r\n") << "2";
    QTest::newRow("lone CR before the closing bracket") << QByteArray("[Config\r\r]\r\nCOM=4\r\n") << "";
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
    ini.WriteINI("Port1", "Light7", "RoomConfiguration");
    QCOMPARE(ini.ReadINI("Port1", "RoomConfiguration"), QString("Light7"));
    QCOMPARE(ini.ReadINI("COM", "Config"), com);
}

ROOM_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
