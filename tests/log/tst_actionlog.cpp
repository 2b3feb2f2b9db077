/*
 * Checks the daily action log that ActionLog writes into a folder, driven by a MockClock so that
 * dates and times are fixed. Each test makes its own TestFolder, clock and log, then reads the
 * file back as raw bytes and compares it with a header, a date, a time and padded columns in
 * Windows-1252 with CR LF line ends. The date and time texts and the mapping from date text to
 * file name are also checked on their own.
 */
#include "MockClock.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "log/ActionLog.h"
#include "platform/DateTexts.h"
#include "platform/Windows1252.h"

#include <QDir>

namespace {

// Every new log file begins with these two lines: the column titles and a rule of 80 dashes, each
// ending in CR LF.
const QByteArray Header =
    "Date:       Time:      User:          Action:                 \r\n" + QByteArray(80, '-') + "\r\n";

// Sorted by name, so a test sees exactly which days got a file.
QStringList logFiles(const TestFolder& folder)
{
    return QDir(folder.path()).entryList({"*Protocol.log"}, QDir::Files, QDir::Name);
}

} // namespace

class TestProtocolLog : public QObject
{
    Q_OBJECT

private slots:
    void firstEntryCreatesFileWithHeader();
    void entryColumns_data();
    void entryColumns();
    void newDayStartsNewFile();
    void dateTextHasTenCharactersInLocaleOrder_data();
    void dateTextHasTenCharactersInLocaleOrder();
    void fileNameIsAlwaysPlainNameInFolder();
    void unwritableFolderIsSkippedQuietly();
};

void TestProtocolLog::firstEntryCreatesFileWithHeader()
{
    TestFolder folder;
    MockClock clock;
    ActionLog log(folder.path(), clock);
    log.WriteProtocol("Server", "online");
    clock.advanceSeconds(60);
    log.WriteProtocol("Unit", QStringLiteral("Küche"));
    // Both entries fall on the clock's starting day, so one file takes both; the second comes one
    // minute later, at 14:06.
    const QString name = ShortDateText(QDate(2002, 12, 4)) + "  - Protocol.log";
    QCOMPARE(logFiles(folder), QStringList{name});
    const QByteArray content = folder.readFile(name);
    const QByteArray date = ShortDateText(QDate(2002, 12, 4)).toLatin1();
    // Columns: the time, six blanks, the user padded to 15 and the action padded to 42; Küche is 5
    // characters plus 37 blanks, and its ü is written as one Windows-1252 byte.
    QCOMPARE(content, Header + date + "  14:05      Server         online" + QByteArray(36, ' ') + "\r\n" + date +
                          "  14:06      Unit           K\xFC"
                          "che" +
                          QByteArray(37, ' ') + "\r\n");
}

void TestProtocolLog::entryColumns_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("afterTime");
    // Empty user and action still fill both columns: 6 + 15 + 42 = 63 blanks after the time.
    QTest::newRow("empty user and action") << ""
                                           << "" << QByteArray(63, ' ');
    QTest::newRow("user of 15 gets no filling") << "ABCDEFGHIJKLMNO"
                                                << "x" << QByteArray(6, ' ') + "ABCDEFGHIJKLMNOx" + QByteArray(41, ' ');
    QTest::newRow("overlong user and action are whole")
        << "ABCDEFGHIJKLMNOPQ" << QString(50, u'a') << QByteArray(6, ' ') + "ABCDEFGHIJKLMNOPQ" + QByteArray(50, 'a');
    // The action is padded by its length in characters with CR LF included: Exit\r\n counts 6, so
    // 36 blanks follow it.
    QTest::newRow("action ending in CR LF") << "Server"
                                            << "Exit\r\n"
                                            << QByteArray(6, ' ') + "Server         Exit\r\n" + QByteArray(36, ' ');
}

void TestProtocolLog::entryColumns()
{
    QFETCH(QString, user);
    QFETCH(QString, action);
    QFETCH(QByteArray, afterTime);
    TestFolder folder;
    MockClock clock;
    ActionLog log(folder.path(), clock);
    log.WriteProtocol(user, action);
    const QByteArray content = folder.readFile(logFiles(folder).value(0));
    QCOMPARE(content.mid(Header.size()), ShortDateText(QDate(2002, 12, 4)).toLatin1() + "  14:05" + afterTime + "\r\n");
}

void TestProtocolLog::newDayStartsNewFile()
{
    TestFolder folder;
    // Ten seconds before midnight; twenty more seconds cross into the next day, so the second
    // entry opens that day's file, with its own header and the time 00:00.
    MockClock clock(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 50)));
    ActionLog log(folder.path(), clock);
    log.WriteProtocol("Server", "online");
    clock.advanceSeconds(20);
    log.WriteProtocol("Server", "Exit");
    const QStringList files = logFiles(folder);
    QCOMPARE(files.size(), 2);
    for (const QString& file : files)
        QVERIFY(folder.readFile(file).startsWith(Header));
    QVERIFY(folder.readFile(ShortDateText(QDate(2026, 3, 10)) + "  - Protocol.log").contains("00:00"));
}

void TestProtocolLog::dateTextHasTenCharactersInLocaleOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "04.03.2002";
    QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "03/04/2002";
    QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << "2002-03-04";
    QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "04/03/2002";
}

void TestProtocolLog::dateTextHasTenCharactersInLocaleOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // Whatever the locale's order, day and month keep two digits, so the text stays ten characters
    // long.
    QCOMPARE(ShortDateText(QDate(2002, 3, 4), locale), expected);
    // The seconds are dropped and each part is padded to two digits.
    QCOMPARE(TimeText(QTime(7, 5, 9)), QString("07:05"));
}

void TestProtocolLog::fileNameIsAlwaysPlainNameInFolder()
{
    TestFolder folder;
    MockClock clock;
    ActionLog log(folder.path(), clock);
    // Slashes in a date text become dots, so the name cannot reach into another folder; the second
    // name, which starts with a dot, also gains a leading underscore.
    QCOMPARE(log.fileNameFor("03/04/2002"), folder.path() + "/03.04.2002  - Protocol.log");
    QCOMPARE(log.fileNameFor("../../x"), folder.path() + "/_......x  - Protocol.log");
}

void TestProtocolLog::unwritableFolderIsSkippedQuietly()
{
    MockClock clock;
    // Nothing is created for the log, not even the top folder of the path.
    ActionLog log("/nonexistent/folder/for/the/log", clock);
    log.WriteProtocol("Server", "online"); // must neither crash nor create anything
    QVERIFY(!QDir("/nonexistent").exists());
}

ROOM_TEST_MAIN(TestProtocolLog)
#include "tst_actionlog.moc"
