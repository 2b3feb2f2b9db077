/*
 * Checks that the settings store and its folder are kept owner-only (0600 and 0700), that server
 * start-up tightens looser modes and warns, and that an already private mode is left unchanged. It
 * also checks that a value that cannot be saved produces exactly one warning and stores nothing,
 * and that a store whose content does not parse is never overwritten. Each test makes a TestFolder
 * before it touches the store.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "WarningRecorder.h"
#include "config/SettingsStore.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// Returns the permission bits, or -1 when stat fails; the 07777 mask drops the file-type bits, so
// a regular file with mode 0100600 yields 0600.
int modeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

// The store holds the passwords: nobody but its owner may read it.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void newStoreIsPrivate();
    void startUpTightensAnExistingStore();
    void privateStoreIsLeftAlone();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void damagedStoreIsNeverWritten_data();
    void damagedStoreIsNeverWritten();
};

void TestSettingsStore::newStoreIsPrivate()
{
    TestFolder folder;
    SettingsStore store;
    // Constructing the store writes nothing, so the modes checked below belong to the file that
    // the first save created.
    QVERIFY(!QFileInfo::exists(SettingsStore::filePath()));
    store.SaveSetting("Admin", "Name", "admin");
    QCOMPARE(store.GetSetting("Admin", "Name"), QString("admin"));
    QCOMPARE(modeOf(SettingsStore::filePath()), 0600);
    QCOMPARE(modeOf(folderOf(SettingsStore::filePath())), 0700);
}

void TestSettingsStore::startUpTightensAnExistingStore()
{
    TestFolder folder;
    const QString path = SettingsStore::filePath();
    QVERIFY(QDir().mkpath(folderOf(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Admin]\nName=admin\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(folderOf(path)).constData(), 0755);

    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server(folder.path(), view, clock, probe, Timing());
    // The tightening warning is expected: ignoreMessage also fails the test if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("made private"));
    server.StartUp();
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(folderOf(path)), 0700);
    // A fresh store still reads the old value, so tightening the modes kept the content.
    QCOMPARE(SettingsStore().GetSetting("Admin", "Name"), QString("admin"));
}

void TestSettingsStore::privateStoreIsLeftAlone()
{
    TestFolder folder;
    SettingsStore().SaveSetting("Admin", "Name", "admin");
    ::chmod(QFile::encodeName(SettingsStore::filePath()).constData(), 0400);
    // Mode 0400 already grants nothing beyond the owner, so makePrivate reports that it changed
    // nothing.
    QVERIFY(!SettingsStore::makePrivate());
    QCOMPARE(modeOf(SettingsStore::filePath()), 0400);
}

void TestSettingsStore::failedWriteIsReported_data()
{
    QTest::addColumn<bool>("storeIsFolder");
    QTest::addColumn<QString>("why");
    QTest::newRow("a file in the folder's place") << false << "the store cannot be written";
    QTest::newRow("a folder in the store's place") << true << "the store is unreadable or damaged";
}

// A value that does not reach the store is said on standard error, under the configuration's category.
void TestSettingsStore::failedWriteIsReported()
{
    QFETCH(bool, storeIsFolder);
    QFETCH(QString, why);
    TestFolder folder;
    const QString path = SettingsStore::filePath();
    // A folder at the store's path makes the store unreadable; a plain file at the folder's path
    // keeps the folder from being created, so the store cannot be written.
    if (storeIsFolder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile blocker(folderOf(path));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    WarningRecorder recorder;
    SettingsStore().SaveSetting("User1", "Name", "anna");
    QCOMPARE(recorder.warnings().size(), 1);
    QCOMPARE(recorder.warnings()[0].category, QString("roomserver.config"));
    QCOMPARE(recorder.warnings()[0].message, "settings store \"" + path + "\": \"User1/Name\" not written, " + why);
    // The failed value was not kept anywhere: a new store reads back an empty string.
    QCOMPARE(SettingsStore().GetSetting("User1", "Name"), QString());
}

void TestSettingsStore::damagedStoreIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("sections, keys, comments, blank lines")
        << QByteArray("; by hand\n\n[User1]\nName = Anna\n  \n[Admin]\r\nName=chef\r\n") << true;
    QTest::newRow("a line that is no key") << QByteArray("[User1]\nName=Anna\nWindowType\n") << false;
    QTest::newRow("a cut section line") << QByteArray("[User1]\nName=Anna\n[Us") << false;
    QTest::newRow("# is no comment to the store") << QByteArray("[User1]\n# Anna\nName=Anna\n") << false;
    const char junk[] = "[User1]\nName=A\0\x01=\n";
    // Subtracting one drops only the terminating NUL; the embedded \0 stays, whereas the plain
    // char* constructor would stop at it.
    QTest::newRow("binary junk") << QByteArray(junk, sizeof junk - 1) << false;
}

void TestSettingsStore::damagedStoreIsNeverWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    TestFolder folder;
    SettingsStore store;
    QVERIFY(QDir().mkpath(folderOf(SettingsStore::filePath())));
    folder.writeFile("settings/RoomControl/Server.conf", content);
    // Readability is decided from the content already on disk, before any save.
    QCOMPARE(store.isReadable(), readable);
    if (!readable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not written, the store is unreadable or damaged$"));
    store.SaveSetting("User2", "Name", "Bert");
    if (readable)
        QCOMPARE(store.GetSetting("User2", "Name"), QString("Bert"));
    else
        QCOMPARE(folder.readFile("settings/RoomControl/Server.conf"), content);
}

ROOM_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
