/*
 * Tests the room-admin command-line tool as a child process that runs on each test's own settings
 * store: command parsing and the rules for names, passwords and addresses, damaged or locked
 * stores, password prompts on a pseudo-terminal, the key sentence taken from a program folder, an
 * installed copy, the mail password, and a test mail sent to a local SMTP sink. Other tests run
 * the tool beside an in-process server or user window and check that both sides see each other's
 * changes. ToolProcess starts the tool and keeps the event loop running while it waits, so the
 * in-process server and windows keep working during the run.
 */
#include "MessageBoxRecorder.h"
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "SmtpSink.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"
#include "mail/MailSettings.h"
#include "platform/Windows1252.h"
#include "users/AdminAccount.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The upper bound for every wait on the tool or the server.
constexpr int Patience = 30000; // the tool may run under the sanitizers on a busy machine
const QString Tool = QStringLiteral(ROOM_TOOLS_DIR "/room-admin/room-admin");
// A key sentence other than the built-in one, for tests where the tool and the server have to
// agree on the key.
const QString OtherKey = QStringLiteral("Ein anderer Schluessel fuer diese Anlage.");

struct ToolRun
{
    // Also -1 after a crash, so a crash never matches an expected exit code.
    int exitCode = -1; // -1 when it did not end normally in time
    QByteArray output;
    QByteArray errors;
};

// The tool as a process on the test's settings store; standard input is the given bytes, or the device.
class ToolProcess
{
public:
    // XDG_CONFIG_HOME points the tool at the same settings folder that TestFolder sets for this
    // process's QSettings, so tool and test read and write one store.
    ToolProcess(const TestFolder& folder, const QStringList& arguments, const QString& program = Tool)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.file(QStringLiteral("settings")));
        m_process.setProcessEnvironment(environment);
        m_program = program;
        m_arguments = arguments;
    }
    ~ToolProcess()
    {
        // A tool still running when a test fails is killed, so it cannot go on writing into the
        // next case's folder.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void startWithInput(const QByteArray& input)
    {
        m_process.start(m_program, m_arguments);
        m_process.waitForStarted(Patience);
        // Closing standard input right after the bytes gives the tool end of input; empty input is
        // how the "no password" rows get theirs.
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    // Standard input and standard error on the terminal.
    void startOnTerminal(const QString& device)
    {
        // Standard output stays a pipe, so finish() still captures it apart from what the terminal
        // shows.
        m_process.setStandardInputFile(device);
        m_process.setStandardErrorFile(device, QIODevice::Append);
        m_process.start(m_program, m_arguments);
        m_process.waitForStarted(Patience);
    }
    qint64 processId() const { return m_process.processId(); }
    // The event loop keeps running meanwhile, so an in-process server or window goes on working.
    ToolRun finish()
    {
        // qWaitFor runs the event loop between checks, unlike QProcess::waitForFinished.
        const bool ended = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, Patience);
        ToolRun run;
        if (ended && m_process.exitStatus() == QProcess::NormalExit)
            run.exitCode = m_process.exitCode();
        run.output = m_process.readAllStandardOutput();
        run.errors = m_process.readAllStandardError();
        return run;
    }

private:
    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
};

ToolRun runTool(const TestFolder& folder, const QStringList& arguments, const QByteArray& input = {},
                const QString& program = Tool)
{
    ToolProcess process(folder, arguments, program);
    process.startWithInput(input);
    return process.finish();
}

// Every occupied slot as "slot name password address" with the password in clear, and the administrator.
QStringList storedUsers(const UserWindowSetup& u)
{
    QStringList users;
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        // Free slots are left out, so after a delete the listed slot numbers show how the
        // remaining users moved up.
        if (!u.users.isFree(slot))
            users.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(slot)
                             .arg(u.users.GetUserField(UserName, slot), u.users.passwordInClear(slot),
                                  u.users.GetUserField(UserEMail, slot)));
    }
    // The administrator's line comes last and uses the stored name as it is, "chef" after "admin
    // set Chef".
    const QString admin = u.store.GetSetting("Admin", "Name");
    if (!admin.isEmpty())
        users.append("admin " + admin + " " +
                     *UnscramblePassword(u.store.GetSetting("Admin", "Password"), DefaultKeySentence()));
    return users;
}

// Bert's address reads "leer" because addThreeUsers writes that marker into his stored address.
const QStringList ThreeUsers = {"1 Anna Annapw anna@example.org", "2 Bert Bertpw leer",
                                "3 Carla Carlapw carla@example.org"};

// Anna, Bert without an address, Carla.
void addThreeUsers(UserWindowSetup& u)
{
    // addUsers clears the slots first, so each case starts from exactly these three users.
    u.addUsers({"Anna", "Bert", "Carla"});
    // Overwrites the address that addUsers gave Bert.
    u.store.SaveSetting("User2", "eMail", "leer");
}

bool isEchoing(const QString& device)
{
    // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal; a
    // device that cannot be opened counts as not echoing.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    const bool echoing = fd >= 0 && ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ECHO);
    if (fd >= 0)
        ::close(fd);
    return echoing;
}

// A terminal as a person has it: lines, echo, signals.
void makeCooked(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    ::tcgetattr(fd, &settings);
    // A fresh pseudo-terminal need not be set like this; ICANON and ECHO give the tool the line
    // editing and echo it must switch off and back on, and ONLCR turns the tool's "\n" into the
    // "\r\n" the screen checks expect.
    settings.c_lflag |= ECHO | ICANON | ISIG;
    settings.c_iflag |= ICRNL;
    settings.c_oflag |= OPOST | ONLCR;
    ::tcsetattr(fd, TCSANOW, &settings);
    ::close(fd);
}

// The answer to a login on a new connection: "[AUTHORIZE]" or the refusal.
QString loginAnswer(quint16 port, const QString& name, const QString& password)
{
    // A fresh client on every call, so each login is checked against the store as it is at that
    // moment.
    TestClient client;
    // The server listens again once it has seen the last client go.
    if (!QTest::qWaitFor([&] { return client.connectTo(port); }, Patience))
        return QStringLiteral("no connection");
    // One Windows-1252 line, "[AUTHORIZE]" followed by name, comma and password.
    client.send(Windows1252::encode(QStringLiteral("[AUTHORIZE]") + name + u',' + password));
    // The first line answered, or an empty string when none came in time.
    const QString answer = client.readLines(1).value(0);
    client.close();
    // Waits until the server has seen the client go, so the next call can connect again.
    client.waitForClose();
    return answer;
}

} // namespace

class TestRoomAdmin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commandLines_data();
    void commandLines();
    void damagedStoreIsLeftUntouched_data();
    void damagedStoreIsLeftUntouched();
    void busyStoreIsLeftUntouched();
    void passwordFromATerminal_data();
    void passwordFromATerminal();
    void interruptedPromptPutsTheEchoBack();
    void changesTakeEffectAtTheNextLogin();
    void keySentenceOfTheProgramFolder_data();
    void keySentenceOfTheProgramFolder();
    void installedBesideTheServer();
    void toolAndWindowSeeTheSameStore();
    void windowKeepsTheToolsUsers();
    void windowFollowsUsersTheToolMoved();
    void windowRefusesWhatTheToolChanged();
    void mailPassword_data();
    void mailPassword();
    void mailTest_data();
    void mailTest();

private:
    // Records the message boxes that the windows show and answers them.
    MessageBoxRecorder m_boxes;
};

void TestRoomAdmin::init()
{
    m_boxes.clear();
    // Every confirmation is accepted, so a delete the window asks about goes ahead.
    m_boxes.answer = true; // "Delete user ...?"
}

void TestRoomAdmin::commandLines_data()
{
    // In the rows, exit code 2 stands for a misused command line and 1 for a command understood
    // but refused.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");  // all of standard error
    QTest::addColumn<QByteArray>("output"); // contained in standard output; empty: nothing is printed
    QTest::addColumn<QStringList>("after"); // empty: the store file is unchanged

    // 38 is the longest password the tool takes; 39 is one over it.
    const QString long38(38, u'x');
    const QString long39(39, u'x');
    const QByteArray usage = "room-admin: usage: room-admin ";

    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << QByteArray()
                          << QByteArray("  user add NAME [--email ADDRESS]") << QStringList();
    QTest::newRow("help, the rules") << QStringList{"--help"} << QByteArray() << 0 << QByteArray()
                                     << QByteArray("many characters as the key sentence (38 unless Config.ini "
                                                   "sets another), no comma, no control\n")
                                     << QStringList();
    QTest::newRow("no command") << QStringList() << QByteArray() << 2
                                << QByteArray("room-admin: no command given (see --help)\n") << QByteArray()
                                << QStringList();
    QTest::newRow("unknown command") << QStringList{"user", "rename", "Anna", "Anja"} << QByteArray() << 2
                                     << QByteArray("room-admin: unknown command \"user rename\" (see --help)\n")
                                     << QByteArray() << QStringList();
    QTest::newRow("second word missing") << QStringList{"admin"} << QByteArray() << 2
                                         << QByteArray("room-admin: \"admin\" needs one of: set (see --help)\n")
                                         << QByteArray() << QStringList();
    QTest::newRow("name missing") << QStringList{"user", "add"} << QByteArray() << 2
                                  << usage + "user add NAME [--email ADDRESS] (see --help)\n"
                                  << QByteArray() << QStringList();
    QTest::newRow("two names") << QStringList{"user", "delete", "Anna", "Bert"} << QByteArray() << 2
                               << usage + "user delete NAME (see --help)\n"
                               << QByteArray() << QStringList();
    QTest::newRow("address missing") << QStringList{"user", "email", "Anna"} << QByteArray() << 2
                                     << usage + "user email NAME ADDRESS (see --help)\n"
                                     << QByteArray() << QStringList();
    // The password comes only from standard input; a --password option is rejected as unknown
    // before anything is read.
    QTest::newRow("no password option") << QStringList{"user", "add", "Dora", "--password", "Geheim"}
                                        << QByteArray("Geheim\n") << 2
                                        << QByteArray("room-admin: Unknown option 'password'. (see --help)\n")
                                        << QByteArray() << QStringList();
    QTest::newRow("--email of another command")
        << QStringList{"user", "passwd", "Anna", "--email", "a@example.org"} << QByteArray("x\n") << 2
        << QByteArray("room-admin: --email belongs to \"user add\"; use: room-admin user email NAME ADDRESS "
                      "(see --help)\n")
        << QByteArray() << QStringList();
    QTest::newRow("--email twice") << QStringList{"user", "add", "Dora", "--email", "a@x", "--email", "b@x"}
                                   << QByteArray("x\n") << 2
                                   << QByteArray("room-admin: --email is given more than once (see --help)\n")
                                   << QByteArray() << QStringList();
    QTest::newRow("program folder that is none")
        << QStringList{"--program-folder", "/nonexistent/room", "user", "list"} << QByteArray() << 2
        << QByteArray("room-admin: the program folder /nonexistent/room is not a folder (see --help)\n") << QByteArray()
        << QStringList();

    // The listing puts tabs between slot, name and address; Bert's marker prints as an empty
    // address.
    QTest::newRow("list") << QStringList{"user", "list"} << QByteArray() << 0 << QByteArray()
                          << QByteArray("1\tAnna\tanna@example.org\n2\tBert\t\n3\tCarla\tcarla@example.org\n")
                          << QStringList();
    // Only the first input line is the password; "not this" is ignored.
    QTest::newRow("add with address") << QStringList{"user", "add", "Dora", "--email", "dora@example.org"}
                                      << QByteArray("Geheim\nnot this\n") << 0 << QByteArray()
                                      << QByteArray("user Dora added (slot 4)\n")
                                      << ThreeUsers + QStringList{"4 Dora Geheim dora@example.org"};
    QTest::newRow("add without address, CR LF")
        << QStringList{"user", "add", "Dora"} << QByteArray("Geheim\r\n") << 0 << QByteArray()
        << QByteArray("user Dora added (slot 4)\n") << ThreeUsers + QStringList{"4 Dora Geheim leer"};
    // Input without a line end is taken whole as the password.
    QTest::newRow("add, umlauts, no line end")
        << QStringList{"user", "add", QStringLiteral("Jürgen")} << QStringLiteral("Grüße").toUtf8() << 0 << QByteArray()
        << QStringLiteral("user Jürgen added (slot 4)\n").toUtf8()
        << ThreeUsers + QStringList{QStringLiteral("4 Jürgen Grüße leer")};
    // "--" ends the options, so a name that starts with "-" is taken as a name.
    QTest::newRow("add, name after --") << QStringList{"user", "add", "--", "-x-"} << QByteArray("Geheim\n") << 0
                                        << QByteArray() << QByteArray("user -x- added (slot 4)\n")
                                        << ThreeUsers + QStringList{"4 -x- Geheim leer"};
    QTest::newRow("add, password of 38") << QStringList{"user", "add", "Dora"} << (long38 + "\n").toUtf8() << 0
                                         << QByteArray() << QByteArray("user Dora added (slot 4)\n")
                                         << ThreeUsers + QStringList{"4 Dora " + long38 + " leer"};
    // Names are compared without letter case; exit code 1 and the store file left unchanged.
    QTest::newRow("name taken in another case")
        << QStringList{"user", "add", "ANNA"} << QByteArray("Geheim\n") << 1
        << QByteArray("room-admin: there is already a user named ANNA (letter case does not count)\n") << QByteArray()
        << QStringList();
    QTest::newRow("the empty marker") << QStringList{"user", "add", "leer"} << QByteArray("Geheim\n") << 1
                                      << QByteArray("room-admin: a user's name must not be empty or \"leer\"\n")
                                      << QByteArray() << QStringList();
    QTest::newRow("an empty name") << QStringList{"user", "add", ""} << QByteArray("Geheim\n") << 1
                                   << QByteArray("room-admin: a user's name must not be empty or \"leer\"\n")
                                   << QByteArray() << QStringList();
    QTest::newRow("address without @") << QStringList{"user", "add", "Dora", "--email", "dora.example.org"}
                                       << QByteArray("Geheim\n") << 1
                                       << QByteArray("room-admin: an e-mail address must contain exactly one \"@\"\n")
                                       << QByteArray() << QStringList();
    // An address with CR LF is refused as a whole.
    QTest::newRow("address with CR LF") << QStringList{"user", "add", "Dora", "--email",
                                                       "dora@example.org\r\nrcpt to:<eve@example.org>"}
                                        << QByteArray("Geheim\n") << 1
                                        << QByteArray(
                                               "room-admin: an e-mail address must not contain control characters\n")
                                        << QByteArray() << QStringList();
    QTest::newRow("name with a comma") << QStringList{"user", "add", "Do,ra"} << QByteArray("Geheim\n") << 1
                                       << QByteArray("room-admin: a name must not contain \",\"\n") << QByteArray()
                                       << QStringList();
    QTest::newRow("password outside Windows-1252")
        << QStringList{"user", "add", "Dora"} << QStringLiteral("Пароль\n").toUtf8() << 1
        << QByteArray("room-admin: a password must not contain letters outside Windows-1252\n") << QByteArray()
        << QStringList();
    QTest::newRow("password of 39") << QStringList{"user", "add", "Dora"} << (long39 + "\n").toUtf8() << 1
                                    << QByteArray("room-admin: the password must not be longer than 38 characters\n")
                                    << QByteArray() << QStringList();
    QTest::newRow("no password") << QStringList{"user", "add", "Dora"} << QByteArray() << 1
                                 << QByteArray("room-admin: no password on standard input\n") << QByteArray()
                                 << QStringList();

    // The name given in another case finds Anna, the output uses her stored spelling, and the
    // users after her move up one slot.
    QTest::newRow("delete, name in another case")
        << QStringList{"user", "delete", "anna"} << QByteArray() << 0 << QByteArray()
        << QByteArray("user Anna deleted (slot 1)\n")
        << QStringList{"1 Bert Bertpw leer", "2 Carla Carlapw carla@example.org"};
    QTest::newRow("delete an unknown user")
        << QStringList{"user", "delete", "Dora"} << QByteArray() << 1
        << QByteArray("room-admin: there is no user named Dora\n") << QByteArray() << QStringList();
    QTest::newRow("passwd") << QStringList{"user", "passwd", "BERT"} << QByteArray("Neu 1\n") << 0 << QByteArray()
                            << QByteArray("user Bert has a new password (slot 2)\n")
                            << QStringList{ThreeUsers[0], "2 Bert Neu 1 leer", ThreeUsers[2]};
    QTest::newRow("passwd of an unknown user")
        << QStringList{"user", "passwd", "Dora"} << QByteArray("Neu\n") << 1
        << QByteArray("room-admin: there is no user named Dora\n") << QByteArray() << QStringList();
    QTest::newRow("passwd too long") << QStringList{"user", "passwd", "Bert"} << (long39 + "\n").toUtf8() << 1
                                     << QByteArray("room-admin: the password must not be longer than 38 characters\n")
                                     << QByteArray() << QStringList();
    QTest::newRow("email") << QStringList{"user", "email", "Bert", "bert@example.net"} << QByteArray() << 0
                           << QByteArray() << QByteArray("user Bert has a new address (slot 2)\n")
                           << QStringList{ThreeUsers[0], "2 Bert Bertpw bert@example.net", ThreeUsers[2]};
    QTest::newRow("email without @") << QStringList{"user", "email", "Bert", "leer"} << QByteArray() << 1
                                     << QByteArray("room-admin: an e-mail address must contain exactly one \"@\"\n")
                                     << QByteArray() << QStringList();
    QTest::newRow("email of an unknown user")
        << QStringList{"user", "email", "Dora", "dora@example.org"} << QByteArray() << 1
        << QByteArray("room-admin: there is no user named Dora\n") << QByteArray() << QStringList();

    // The registered name is stored and printed in lower case, "chef" for "Chef".
    QTest::newRow("admin set") << QStringList{"admin", "set", "Chef"} << QByteArray("Geheim\n") << 0 << QByteArray()
                               << QByteArray("administrator chef registered\n")
                               << ThreeUsers + QStringList{"admin chef Geheim"};
    QTest::newRow("admin set, empty name")
        << QStringList{"admin", "set", ""} << QByteArray("Geheim\n") << 1
        << QByteArray("room-admin: the administrator's name must not be empty\n") << QByteArray() << QStringList();
    // 65 characters is one over the 64 the tool allows for a name.
    QTest::newRow("admin set, name too long")
        << QStringList{"admin", "set", QString(65, u'c')} << QByteArray("Geheim\n") << 1
        << QByteArray("room-admin: a name must not be longer than 64 characters\n") << QByteArray() << QStringList();
    QTest::newRow("admin set, password of 39")
        << QStringList{"admin", "set", "Chef"} << (long39 + "\n").toUtf8() << 1
        << QByteArray("room-admin: the password must not be longer than 38 characters\n") << QByteArray()
        << QStringList();
}

void TestRoomAdmin::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, after);
    UserWindowSetup u;
    addThreeUsers(u);
    QCOMPARE(storedUsers(u), ThreeUsers);
    // Byte copy of the store file, for rows in which the tool must write nothing.
    const QByteArray before = u.storeFile();

    // Standard error is compared whole, standard output only for containing the expected text.
    const ToolRun run = runTool(u.folder, arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.errors, error);
    if (output.isEmpty())
        QCOMPARE(run.output, QByteArray());
    else
        QVERIFY2(run.output.contains(output), run.output.constData());
    if (after.isEmpty())
        QCOMPARE(u.storeFile(), before);
    else
        QCOMPARE(storedUsers(u), after);
}

void TestRoomAdmin::damagedStoreIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("arguments");
    // The store as a text file with one line that is no key.
    const QByteArray malformed = "[User1]\nName=Anna\nWindowType=\nthis line is no key\n";
    const char junk[] = "\x7f"
                        "ELF\x02\x01\x01\0\0\0[User1]\nName=x\n";
    // sizeof junk - 1 drops only the terminating zero and keeps the zero bytes inside.
    const QByteArray binary(junk, sizeof junk - 1);
    const QList<QStringList> commands = {{"user", "list"},
                                         {"user", "add", "Dora"},
                                         {"user", "delete", "Anna"},
                                         {"user", "passwd", "Anna"},
                                         {"user", "email", "Anna", "a@example.org"},
                                         {"admin", "set", "Chef"}};
    // Every command, whether it reads or writes, meets both kinds of damage: twelve rows, plus the
    // folder row.
    for (const QStringList& command : commands) {
        QTest::addRow("malformed line, %s", qPrintable(command.join(' '))) << malformed << command;
        QTest::addRow("binary junk, %s", qPrintable(command.join(' '))) << binary << command;
    }
    // Empty content stands for a folder where the store file should be.
    QTest::newRow("a folder in its place") << QByteArray() << QStringList{"user", "add", "Dora"};
}

void TestRoomAdmin::damagedStoreIsLeftUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    TestFolder folder;
    const QString path = SettingsStore::filePath();
    // For the folder row the store path itself is made a directory; otherwise only its parent is
    // made, and the damaged content is written at the store's file inside the test folder.
    QVERIFY(QDir().mkpath(content.isEmpty() ? path : QFileInfo(path).absolutePath()));
    if (!content.isEmpty())
        folder.writeFile("settings/RoomControl/Server.conf", content);

    const ToolRun run = runTool(folder, arguments, "Geheim\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors,
             "room-admin: the settings store " + path.toUtf8() + " cannot be read or written; it is left as it is\n");
    QCOMPARE(run.output, QByteArray());
    // Besides the message and exit code 1, the file's bytes, or the folder, are left exactly as
    // they were.
    if (content.isEmpty())
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(folder.readFile("settings/RoomControl/Server.conf"), content);
}

void TestRoomAdmin::busyStoreIsLeftUntouched()
{
    UserWindowSetup u;
    addThreeUsers(u);
    const QByteArray before = u.storeFile();
    // This process stands for a program in the middle of a change.
    QLockFile other(SettingsStore::filePath() + ".edit-lock");
    // tryLock(0) takes the lock without waiting, before the tool starts.
    QVERIFY(other.tryLock(0));

    const ToolRun run = runTool(u.folder, {"user", "delete", "Anna"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, "room-admin: the settings store " + SettingsStore::filePath().toUtf8() +
                             " is being changed by another program; nothing was changed\n");
    // The store is byte for byte as before the refused delete.
    QCOMPARE(u.storeFile(), before);

    // With the lock released the same command succeeds, so only the lock caused the refusal.
    other.unlock();
    QCOMPARE(runTool(u.folder, {"user", "delete", "Anna"}).exitCode, 0);
}

void TestRoomAdmin::passwordFromATerminal_data()
{
    QTest::addColumn<QByteArray>("repeat");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("after");
    // Exit code 0 needs the same password twice; a different second entry adds nobody.
    QTest::newRow("typed alike") << QByteArray("Geheim 7\n") << 0 << ThreeUsers + QStringList{"4 Dora Geheim 7 leer"};
    QTest::newRow("typed differently") << QByteArray("Geheim 8\n") << 1 << ThreeUsers;
}

void TestRoomAdmin::passwordFromATerminal()
{
    QFETCH(QByteArray, repeat);
    QFETCH(int, exitCode);
    QFETCH(QStringList, after);
    UserWindowSetup u;
    addThreeUsers(u);
    PseudoTerminal terminal;
    QVERIFY(terminal.isOpen());
    makeCooked(terminal.devicePath());

    ToolProcess tool(u.folder, {"user", "add", "Dora"});
    tool.startOnTerminal(terminal.devicePath());
    QByteArray screen;
    // The screen is gathered piece by piece until the first prompt is its last text.
    QVERIFY(QTest::qWaitFor([&] { return (screen += terminal.readAvailable()).endsWith("Password: "); }, Patience));
    terminal.send("Geheim 7\n");
    QVERIFY(QTest::qWaitFor([&] { return (screen += terminal.readAvailable()).endsWith("Repeat the password: "); },
                            Patience));
    // The password is never echoed, so the screen after the prompt shows only the line end that
    // the tool prints for Enter.
    terminal.send(repeat);
    const ToolRun run = tool.finish();
    // A last short read takes what the tool wrote just before it ended.
    screen += terminal.readAvailable(100);

    QCOMPARE(run.exitCode, exitCode);
    // Only the rules, the prompts and the line ends that stand in for the unechoed Enter reach the screen.
    const qsizetype complaint = screen.indexOf("room-admin:");
    // The screen is compared up to any complaint; the complaint is checked on its own below.
    QCOMPARE(complaint < 0 ? screen : screen.left(complaint),
             QByteArray("A password has at most 38 characters: no comma, no control characters, only characters of "
                        "Windows-1252 (Western European letters, digits and signs).\r\n"
                        "Password: \r\nRepeat the password: \r\n"));
    QCOMPARE(run.output, exitCode == 0 ? QByteArray("user Dora added (slot 4)\n") : QByteArray());
    if (exitCode != 0)
        QVERIFY(screen.endsWith("room-admin: the two passwords differ\r\n"));
    // Echo is back on whether the two passwords matched or not.
    QVERIFY(isEchoing(terminal.devicePath()));
    QCOMPARE(storedUsers(u), after);
}

void TestRoomAdmin::interruptedPromptPutsTheEchoBack()
{
    UserWindowSetup u;
    addThreeUsers(u);
    const QByteArray before = u.storeFile();
    PseudoTerminal terminal;
    makeCooked(terminal.devicePath());
    ToolProcess tool(u.folder, {"user", "passwd", "Anna"});
    tool.startOnTerminal(terminal.devicePath());
    QByteArray screen;
    QVERIFY(QTest::qWaitFor([&] { return (screen += terminal.readAvailable()).endsWith("Password: "); }, Patience));
    // While the tool waits for the password, echo is off.
    QVERIFY(!isEchoing(terminal.devicePath()));
    ::kill(pid_t(tool.processId()), SIGTERM);
    // 128 + SIGTERM is the exit code expected once the tool has handled the signal itself.
    QCOMPARE(tool.finish().exitCode, 128 + SIGTERM);
    // The tool put echo back on before it exited.
    QVERIFY(isEchoing(terminal.devicePath()));
    QCOMPARE(u.storeFile(), before);
}

void TestRoomAdmin::changesTakeEffectAtTheNextLogin()
{
    ServerFixture f;
    f.server.StartUp();
    f.startHosting();
    // Read once here, because while the server waits to listen again its socket has no port.
    const quint16 port = f.port(); // the server's socket has no port while it waits to listen again
    const QString authorized = QStringLiteral("[AUTHORIZE]");
    const QString refused = QStringLiteral("[ERROR]Unknown User or Password");

    QCOMPARE(runTool(f.folder, {"user", "add", "Dora", "--email", "dora@example.org"}, "Geheim\n").exitCode, 0);
    // "dora" in lower case is accepted for the user added as "Dora", so login names are matched
    // without letter case.
    QCOMPARE(loginAnswer(port, "dora", "Geheim"), authorized);

    QCOMPARE(runTool(f.folder, {"user", "passwd", "Dora"}, "Neu\n").exitCode, 0);
    // The running server takes the new password at the next login without being restarted; the old
    // one is refused.
    QCOMPARE(loginAnswer(port, "Dora", "Geheim"), refused);
    QCOMPARE(loginAnswer(port, "Dora", "Neu"), authorized);

    QCOMPARE(runTool(f.folder, {"user", "delete", "Dora"}).exitCode, 0);
    // A deleted user is refused at once.
    QCOMPARE(loginAnswer(port, "Dora", "Neu"), refused);
}

void TestRoomAdmin::keySentenceOfTheProgramFolder_data()
{
    QTest::addColumn<QString>("configured"); // KeySentence of Config.ini
    QTest::addColumn<bool>("folderGiven");
    QTest::addColumn<bool>("loggedIn");
    // Without --program-folder the tool uses the built-in key, which only a server with no
    // KeySentence in its Config.ini shares.
    QTest::newRow("built-in key") << QString() << false << true;
    QTest::newRow("key of the folder given") << OtherKey << true << true;
    QTest::newRow("key of a folder not given") << OtherKey << false << false;
}

void TestRoomAdmin::keySentenceOfTheProgramFolder()
{
    QFETCH(QString, configured);
    QFETCH(bool, folderGiven);
    QFETCH(bool, loggedIn);
    ServerFixture f;
    // Config.ini is written before StartUp, so the server scrambles with this key sentence.
    if (!configured.isEmpty())
        f.folder.writeFile("Config.ini", "[Config]\r\nKeySentence=" + Windows1252::encode(configured) + "\r\n");
    f.server.StartUp();
    f.startHosting();
    QStringList arguments = {"user", "add", "Dora"};
    if (folderGiven)
        arguments = QStringList{"--program-folder", f.folder.path()} + arguments;
    QCOMPARE(runTool(f.folder, arguments, "Geheim\n").exitCode, 0);
    // Login works only when the tool scrambled the password with the same key as the server.
    QCOMPARE(loginAnswer(f.port(), "Dora", "Geheim") == "[AUTHORIZE]", loggedIn);
}

void TestRoomAdmin::installedBesideTheServer()
{
    TestFolder folder;
    const QString prefix = folder.file("prefix");
    QProcess install;
    // Installs the build into a prefix inside the test folder, so the tool can be run from beside
    // an installed server.
    install.start(QStringLiteral(ROOM_CMAKE_COMMAND),
                  {"--install", QStringLiteral(ROOM_BINARY_DIR), "--prefix", prefix});
    QVERIFY(install.waitForFinished(Patience));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    const QString bin = prefix + "/bin";
    QVERIFY(QFileInfo(bin + "/roomserver").isExecutable());
    QVERIFY(QFileInfo(bin + "/room-admin").isExecutable());

    // The installed server keeps its Config.ini beside itself; the tool finds it there without being told.
    folder.writeFile("prefix/bin/Config.ini", "[Config]\r\nKeySentence=" + Windows1252::encode(OtherKey) + "\r\n");
    QCOMPARE(runTool(folder, {"user", "add", "Dora"}, "Geheim\n", bin + "/room-admin").exitCode, 0);
    SettingsStore store;
    // The store keeps the scrambled password under the key "WindowType"; it equals "Geheim"
    // scrambled with OtherKey from the Config.ini beside the installed tool.
    QCOMPARE(store.GetSetting("User1", "WindowType"), *ScramblePassword("Geheim", OtherKey));
    // The tool of the build folder has no server beside it: the built-in key.
    QCOMPARE(runTool(folder, {"user", "add", "Emil"}, "Geheim\n").exitCode, 0);
    // The same folder's store, now scrambled with the built-in key.
    QCOMPARE(store.GetSetting("User2", "WindowType"), scrambled("Geheim"));
}

void TestRoomAdmin::toolAndWindowSeeTheSameStore()
{
    UserWindowSetup u;
    QCOMPARE(runTool(u.folder, {"user", "add", "Dora", "--email", "dora@example.org"}, "Geheim\n").exitCode, 0);
    UserAdminWindow& window = u.open();
    QCOMPARE(u.listed(), QStringList{"Dora"});
    // The title shows 1 for the one user the tool added.
    QCOMPARE(window.windowTitle(), QString("User: 1"));

    // New user: name, cmdOK2, the password twice and the address, cmdOK3.
    u.click("cmdNewUser");
    u.type(1, "Emil");
    u.click("cmdOK2");
    u.type(1, "Emilpw");
    u.type(2, "Emilpw");
    u.type(3, "emil@example.org");
    u.click("cmdOK3");
    QVERIFY(m_boxes.isEmpty());
    const ToolRun run = runTool(u.folder, {"user", "list"});
    // The user the window added is stored after the tool's user, in slot 2.
    QCOMPARE(run.output, QByteArray("1\tDora\tdora@example.org\n2\tEmil\temil@example.org\n"));

    // A name the tool holds is refused by the window in any letter case.
    u.click("cmdNewUser");
    u.type(1, "DORA");
    u.click("cmdOK2");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("There is already a User named DORA."));
    QCOMPARE(u.mode(), QString("newuser"));
    // The refusal leaves the window in new-user mode with the list unchanged.
    QCOMPARE(u.listed(), (QStringList{"Dora", "Emil"}));
}

void TestRoomAdmin::windowKeepsTheToolsUsers()
{
    UserWindowSetup u;
    addThreeUsers(u);
    UserAdminWindow& window = u.open();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    // Meanwhile the tool takes the slot the window's new user would have had.
    QCOMPARE(runTool(u.folder, {"user", "add", "Emil"}, "Emilpw\n").exitCode, 0);
    u.type(1, "Dorapw");
    u.type(2, "Dorapw");
    u.type(3, "dora@example.org");
    u.click("cmdOK3");
    QVERIFY(m_boxes.isEmpty());
    // The window's user lands in the next free slot, 5, and Emil stays in 4.
    QCOMPARE(storedUsers(u), ThreeUsers + QStringList({"4 Emil Emilpw leer", "5 Dora Dorapw dora@example.org"}));

    // The entry now stands for slot 5: a change of Dora goes there.
    u.select(3);
    u.click("cmdEditUser");
    u.box(3)->clear();
    u.type(3, "dora@example.net");
    u.click("cmdOK3");
    QCOMPARE(storedUsers(u).at(4), QString("5 Dora Dorapw dora@example.net"));
    // The title still shows 4 while the store holds five users.
    QCOMPARE(window.windowTitle(), QString("User: 4"));
}

void TestRoomAdmin::windowFollowsUsersTheToolMoved()
{
    UserWindowSetup u;
    addThreeUsers(u);
    u.open();
    // Bert and Carla move down one slot; the window still lists them in slots 2 and 3.
    QCOMPARE(runTool(u.folder, {"user", "delete", "Anna"}).exitCode, 0);

    // The third listed entry, Carla, who is now stored in slot 2; the edit has to reach her there
    // and not the slot she had when the window opened.
    u.select(2);
    u.click("cmdEditUser");
    u.type(1, "Carla neu");
    u.type(2, "Carla neu");
    u.click("cmdOK3");
    QVERIFY(m_boxes.isEmpty());
    // Carla's password changes, and Bert's stays as it was.
    QCOMPARE(storedUsers(u), (QStringList{"1 Bert Bertpw leer", "2 Carla Carla neu carla@example.org"}));

    u.select(1);
    u.click("cmdDelUser");
    QCOMPARE(m_boxes.size(), 1);
    // The entry still reads "Anna" in the window, but the confirmation names Bert, who now holds
    // slot 1.
    QCOMPARE(m_boxes[0].text, QString("Delete user Bert?"));
    QCOMPARE(storedUsers(u), QStringList{"1 Carla Carla neu carla@example.org"});
    // The list still shows the names it had when the window opened, except for the user deleted
    // through it.
    QCOMPARE(u.listed(), (QStringList{"Anna", "Carla"}));
}

void TestRoomAdmin::windowRefusesWhatTheToolChanged()
{
    UserWindowSetup u;
    addThreeUsers(u);
    u.open();

    // A user the tool deleted is not written back.
    u.select(1);
    u.click("cmdEditUser");
    u.type(1, "Bert neu");
    u.type(2, "Bert neu");
    // The tool deletes Bert while his edit is open in the window.
    QCOMPARE(runTool(u.folder, {"user", "delete", "Bert"}).exitCode, 0);
    QByteArray before = u.storeFile();
    u.click("cmdOK3");
    QCOMPARE(m_boxes.size(), 1);
    // The window sees that Bert is gone, warns, and writes nothing.
    QCOMPARE(m_boxes[0].text, QString("The user Bert is no longer there. Please open the window again."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(u.mode(), QString("useredit"));
    // Leaves edit mode by hand, so the list can be used again.
    u.window->SetMode("normal");
    u.select(1);
    u.click("cmdDelUser");
    // A delete of the missing Bert is confirmed by the recorded answer and then refused with the
    // same warning, so three boxes in all.
    QCOMPARE(m_boxes.size(), 3);
    QCOMPARE(m_boxes[1].text, QString("Delete user Bert?"));
    QCOMPARE(m_boxes[2].text, m_boxes[0].text);
    QCOMPARE(u.storeFile(), before);

    // A new user whose name the tool took meanwhile is refused, and the tool's user stays.
    u.open();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    // After Bert's delete the tool's "dora" takes slot 3; its lower case still clashes with the
    // window's "Dora".
    QCOMPARE(runTool(u.folder, {"user", "add", "dora"}, "vomTool\n").exitCode, 0);
    before = u.storeFile();
    u.type(1, "Dorapw");
    u.type(2, "Dorapw");
    u.click("cmdOK3");
    QCOMPARE(m_boxes.size(), 4);
    // The window's check catches the name at cmdOK3, after the tool took it.
    QCOMPARE(m_boxes[3].text, QString("There is already a User named Dora."));
    QCOMPARE(u.storeFile(), before);
    // The tool's user stays in slot 3 with its own password.
    QCOMPARE(storedUsers(u).last(), QString("3 dora vomTool leer"));
}

void TestRoomAdmin::mailPassword_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stored");
    // 250 + 6 = 256 characters, with umlauts counted as one each.
    const QString key256 = QString(250, u'k') + QStringLiteral("-äöü-x");
    QTest::newRow("a provider's key of 256 characters") << (key256.toUtf8() + "\n") << 0 << key256;
    // One over the limit; the stored password remains "before".
    QTest::newRow("257 characters") << QByteArray(257, 'k') + "\n" << 1 << "before";
    QTest::newRow("no input") << QByteArray() << 1 << "before";
}

void TestRoomAdmin::mailPassword()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, stored);
    UserStoreSetup u;
    u.ini.WriteINI("Server", "relay.example.org", "SendMail");
    QVERIFY(SaveMailPassword(u.store, u.ini, "before"));
    // The mail password is kept under the program folder's settings.
    const ToolRun run = runTool(u.folder, {"--program-folder", u.folder.path(), "mail", "password"}, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(ReadMailPassword(u.store, u.ini), stored);
    // Neither the password nor any part of it shows up in what the tool prints.
    QVERIFY(!run.output.contains("kkk") && !run.errors.contains("kkk"));
    // The password goes into the settings store, not into Config.ini.
    QVERIFY(!u.folder.readFile("Config.ini").contains("Password"));
    if (exitCode == 0)
        QCOMPARE(run.output, QByteArray("mail password stored\n"));
    else
        QVERIFY(run.errors.startsWith("room-admin: "));
}

void TestRoomAdmin::mailTest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("programFolder");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("lastAnswer");
    QTest::addColumn<QByteArray>("error");
    // "221" is the last answer after a delivery; with the wrong password the relay ends with "535
    // 5.7.8".
    QTest::newRow("delivered") << "provider key" << true << 0 << QByteArray("221") << QByteArray();
    QTest::newRow("wrong password") << "not the key" << true << 1 << QByteArray("535 5.7.8")
                                    << QByteArray("room-admin: test mail not sent: account room@provider.example "
                                                  "refused: 535");
    // Without the program folder there is no Config.ini with mail settings, and the tool stops
    // before it connects.
    QTest::newRow("no program folder") << "provider key" << false << 1 << QByteArray()
                                       << QByteArray("room-admin: mail test needs the server's Config.ini");
}

void TestRoomAdmin::mailTest()
{
    QFETCH(QString, password);
    QFETCH(bool, programFolder);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, lastAnswer);
    QFETCH(QByteArray, error);
    // A STARTTLS sink on port 10587 that needs this account, offers PLAIN as well as LOGIN, and
    // has a certificate for its own address.
    SmtpSink sink({10587, SmtpSink::Security::StartTls, "room@provider.example", "provider key", false, {}});
    QVERIFY2(sink.isListening(), qPrintable(sink.errorText()));
    UserStoreSetup u;
    // The relay settings point at the sink and trust its certificate file.
    u.ini.WriteINI("Server", sink.address(), "SendMail");
    u.ini.WriteINI("Security", "STARTTLS", "SendMail");
    u.ini.WriteINI("Port", "10587", "SendMail");
    u.ini.WriteINI("User", "room@provider.example", "SendMail");
    u.ini.WriteINI("CaFile", sink.certificateFile(), "SendMail");
    QVERIFY(SaveMailPassword(u.store, u.ini, password));
    QStringList arguments{"mail", "test", "ops@example.org"};
    if (programFolder)
        arguments = QStringList{"--program-folder", u.folder.path()} + arguments;

    // The tool gets no standard input; everything it needs comes from Config.ini and the store.
    const ToolRun run = runTool(u.folder, arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.startsWith(error), run.errors.constData());
    // A refused login delivers nothing.
    QCOMPARE(sink.messages().size(), exitCode == 0 ? 1 : 0);
    // The steps below are printed only once the tool has read Config.ini.
    if (!programFolder)
        return;
    QVERIFY2(run.output.contains("Connecting to " + sink.address().toUtf8() + ":10587 ...\n"), run.output.constData());
    QVERIFY(run.output.contains("  Sending: STARTTLS\n"));
    QVERIFY(run.output.contains("Logging in as room@provider.example ...\n"));
    QVERIFY(run.output.contains("\nLast answer of the relay: " + lastAnswer));
    // The password never shows up in the tool's output.
    QVERIFY(!run.output.contains(password.toUtf8()));
    if (exitCode == 0) {
        QCOMPARE(sink.messages()[0].rcptTos, QStringList{"ops@example.org"});
        QCOMPARE(sink.messages()[0].headers["Subject"].toString(), QString("Test mail"));
        QVERIFY(run.output.endsWith("test mail to ops@example.org sent\n"));
    }
    // The test mail is logged in the program folder's protocol file, delivered or not.
    QVERIFY(u.folder.readFile(QDir(u.folder.path()).entryList({"*Protocol.log"}).value(0))
                .contains("SendMail       Test mail to ops@example.org"));
}

ROOM_WINDOW_TEST_MAIN(TestRoomAdmin)
#include "tst_roomadmin.moc"
