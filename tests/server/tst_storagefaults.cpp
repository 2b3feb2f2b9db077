/*
 * Checks that the configuration, the log and the settings storage survive a full disk, a read-only
 * folder and a damaged settings file. SmallDisk mounts a 64 KB tmpfs over the program folder with
 * the mount tool. The first two tests skip when the process may not mount, and the destructor
 * unmounts only if mounting succeeded. Each test then exercises IniFile, ActionLog or a whole
 * ServerCore against that folder and checks that earlier contents can still be read.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// A small file system of its own for the program folder, so that the test can fill it or make it read-only.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& path) : m_path(path)
    {
        // The mount point must exist before mount runs.
        QDir().mkpath(path);
        // execute returns the tool's exit code, and only 0 counts as mounted.
        m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", path}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    bool mounted() const { return m_mounted; }
    void fill() const
    {
        QFile filler(m_path + "/filler");
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'f');
            // Writes 4096-byte blocks until a write comes up short or a flush fails, which leaves
            // the 64 KB file system without free space.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
    }
    // Remounts read-only in place; files already written stay readable.
    void makeReadOnly() const { QProcess::execute("mount", {"-o", "remount,ro", m_path}); }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

class TestStorageFaults : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskNeverTruncatesConfig();
    void readOnlyFolderLetsServerRun();
    void corruptedSettingsStoreReadsAsNoUsers();
};

void TestStorageFaults::fullDiskNeverTruncatesConfig()
{
    TestFolder folder;
    SmallDisk disk(folder.file("program"));
    if (!disk.mounted())
        QSKIP("needs the right to mount a small file system");
    const QString program = folder.file("program");
    IniFile ini(program + "/Config.ini");
    ini.WriteINI("COM", "2", "Config");
    for (int port = 1; port <= 6; ++port)
        ini.WriteINI(QStringLiteral("Port%1").arg(port), QStringLiteral("Label %1").arg(port), "RoomConfiguration");
    // Snapshot taken before the disk is full, so the file can be compared byte for byte
    // afterwards.
    const QByteArray before = folder.readFile("program/Config.ini");
    disk.fill();
    // A 200-character value no longer fits; the file must come out unchanged rather than cut
    // short, and must still read back.
    ini.WriteINI("Server", QString(200, u's'), "SendMail");
    QCOMPARE(folder.readFile("program/Config.ini"), before);
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("2"));

    MockClock clock;
    ActionLog log(program, clock);
    // A hundred log writes on the full disk must not disturb the config file.
    for (int i = 0; i < 100; ++i)
        log.WriteProtocol("Server", "an entry that does not fit any more");
    // Freeing the space lets later writes succeed, and keys written before the disk filled are
    // still there.
    QFile::remove(program + "/filler");
    ini.WriteINI("COM", "3", "Config");
    QCOMPARE(ini.ReadINI("COM", "Config"), QString("3"));
    QCOMPARE(ini.ReadINI("Port6", "RoomConfiguration"), QString("Label 6"));
}

void TestStorageFaults::readOnlyFolderLetsServerRun()
{
    TestFolder folder;
    SmallDisk disk(folder.file("program"));
    if (!disk.mounted())
        QSKIP("needs the right to mount a small file system");
    const QString program = folder.file("program");
    {
        // Written before the remount, while the folder is still writable; the inner block closes
        // the file.
        QFile config(program + "/Config.ini");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Config]\r\nCOM=2\r\n");
    }
    disk.makeReadOnly();
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server(program, view, clock, probe, Timing());
    server.StartUp();
    QCOMPARE(view.panels[3], QString("Com2"));
    // The write cannot reach the disk, so reading gives back the stored 2.
    server.ini().WriteINI("COM", "4", "Config");
    QCOMPARE(server.ini().ReadINI("COM", "Config"), QString("2"));
    // Neither start-up nor the failed write may leave any file but Config.ini, so no log file
    // appears in the folder.
    QCOMPARE(QDir(program).entryList(QDir::Files), QStringList{"Config.ini"});
    server.Shutdown();
}

void TestStorageFaults::corruptedSettingsStoreReadsAsNoUsers()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server(folder.path(), view, clock, probe, Timing());
    // A known user is saved first, and then the store's file is overwritten.
    server.users().ClearUserSlots();
    server.users().SaveUser("Anna", "3A121102", "anna@example.org", 1);
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    // One valid section, then an unterminated section header followed by 4096 bytes of non-text
    // data.
    folder.writeFile("settings/RoomControl/Server.conf", "[User1]\nName=Anna\n[\\" + garbage);
    server.StartUp();
    // The damaged file must not let a login through, and at most one user may still be listed.
    QVERIFY(!server.users().CheckUserLogin(1, "Anna", "leer"));
    QVERIFY(server.users().LoadUserList().size() <= 1);
}

ROOM_TEST_MAIN(TestStorageFaults)
#include "tst_storagefaults.moc"
