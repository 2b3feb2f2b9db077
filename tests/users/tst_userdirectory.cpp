/*
 * Exercises UserDirectory on a store in a TestFolder: saving, reading and clearing the MAX_USERS
 * slots, listing, login and e-mail checks, finding a free slot, and deleting with later users
 * moving down. The Directory helper gives each test its own empty store and offers fill and
 * allValues to set up and snapshot every slot. Tests that need known free slots call
 * ClearUserSlots first; the others rely on unwritten slots reading as empty strings.
 */
#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"

#include <QFile>

namespace {

// Members are built in declaration order, so folder comes before ini, which takes its path, and
// store and ini come before users, which is built from both.
struct Directory
{
    TestFolder folder;
    SettingsStore store;
    IniFile ini{folder.iniPath()};
    UserDirectory users{store, ini};

    void add(int slot, const QString& name, const QString& password, const QString& eMail)
    {
        // Stores the password as ScramblePassword makes it with DefaultKeySentence, the form
        // CheckUserLogin is tested against below.
        users.SaveUser(name, *ScramblePassword(password, DefaultKeySentence()), eMail, slot);
    }
    // names[i] goes to slot i + 1: "" leaves the slot unwritten, "leer" frees it, anything else is a user.
    void fill(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i] == "leer")
                users.SaveUser("leer", "leer", "leer", i + 1);
            else if (!names[i].isEmpty())
                add(i + 1, names[i], names[i] + "pw", names[i] + "@x");
        }
    }
    // Flattens every slot into name, password and e-mail in that order, so slot s fills indices
    // 3(s-1) to 3(s-1)+2; slot 3 starts at index 6.
    QStringList allValues() const
    {
        QStringList values;
        for (int slot = 1; slot <= MAX_USERS; ++slot) {
            for (int field : {UserName, UserPassword, UserEMail})
                values.append(users.GetUserField(field, slot));
        }
        return values;
    }
    QStringList slotNames() const
    {
        QStringList names;
        for (int slot = 1; slot <= MAX_USERS; ++slot)
            names.append(users.GetUserField(UserName, slot));
        return names;
    }
};

} // namespace

class TestUserDirectory : public QObject
{
    Q_OBJECT

private slots:
    void freshStoreReadsEmpty();
    void clearWritesAllSlotsFree();
    void saveWritesTheThreeKeys();
    void listStopsAtFirstFreeSlot();
    void login_data();
    void login();
    void eMailMatch_data();
    void eMailMatch();
    void openUserList_data();
    void openUserList();
    void firstFreeSlot_data();
    void firstFreeSlot();
    void deleteMovesLaterUsersDown();
    void deleteStopsAtTheNextFreeSlot();
    void deleteOnlyUser();
    void deleteInFullDirectory();
    void damagedStoreReadsAsAbsent();
};

void TestUserDirectory::freshStoreReadsEmpty()
{
    Directory d;
    // A store never written reads as an empty string, not as the "leer" free marker.
    QCOMPARE(d.users.GetUserField(UserName, 1), QString());
    QVERIFY(d.users.LoadUserList().isEmpty());
}

void TestUserDirectory::clearWritesAllSlotsFree()
{
    Directory d;
    // Clearing writes "leer" into all three fields of every slot, and such slots list no user.
    d.users.ClearUserSlots();
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        for (int field : {UserName, UserPassword, UserEMail})
            QCOMPARE(d.users.GetUserField(field, slot), QString("leer"));
    }
    QVERIFY(d.users.LoadUserList().isEmpty());
}

void TestUserDirectory::saveWritesTheThreeKeys()
{
    Directory d;
    // Arguments go name, password, e-mail, slot; the password lands under the WindowType key of
    // group User2.
    d.users.SaveUser("Anna", "3A121102", "anna@example.org", 2);
    QCOMPARE(d.store.GetSetting("User2", "Name"), QString("Anna"));
    QCOMPARE(d.store.GetSetting("User2", "WindowType"), QString("3A121102"));
    QCOMPARE(d.store.GetSetting("User2", "eMail"), QString("anna@example.org"));
}

void TestUserDirectory::listStopsAtFirstFreeSlot()
{
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", "a", "a@x");
    d.add(2, "Bert", "b", "b@x");
    d.users.SaveUser("leer", "leer", "leer", 3);
    d.add(4, "Carl", "c", "c@x");
    // The list ends at the marker in slot 3, so the user in slot 4 is not listed.
    QCOMPARE(d.users.LoadUserList(), (QStringList{"Anna", "Bert"}));
    QVERIFY(d.users.CheckUserLogin(4, "carl", "c")); // the login still tries later slots
}

// The stored name matches in any letter case. The password must match exactly, so a changed case
// or an added line end fails, and the "leer" name never logs in.
void TestUserDirectory::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "Anna" << QStringLiteral("Geheim,ä") << true;
    QTest::newRow("name in other case") << "ANNA" << QStringLiteral("Geheim,ä") << true;
    QTest::newRow("password in other case") << "Anna" << QStringLiteral("geheim,ä") << false;
    QTest::newRow("password with line end") << "Anna" << QStringLiteral("Geheim,ä\r\n") << false;
    QTest::newRow("leer and empty password") << "leer"
                                             << "" << false;
    QTest::newRow("empty name and password") << ""
                                             << "" << false;
}

void TestUserDirectory::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, matches);
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", QStringLiteral("Geheim,ä"), "anna@example.org");
    QCOMPARE(d.users.CheckUserLogin(1, name, password), matches);
    // Slot 2 is free after clearing, and a slot past MAX_USERS fails rather than matching
    // anything.
    QVERIFY(!d.users.CheckUserLogin(2, name, password));
    QVERIFY(!d.users.CheckUserLogin(3 + MAX_USERS, name, password));
}

void TestUserDirectory::eMailMatch_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("matches");
    // The e-mail must match exactly, case included; a stored "leer" address is never a match, even
    // when "leer" is asked for.
    QTest::newRow("exact") << "anna@example.org" << true;
    QTest::newRow("other case") << "Anna@example.org" << false;
    QTest::newRow("marker") << "leer" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUserDirectory::eMailMatch()
{
    QFETCH(QString, address);
    QFETCH(bool, matches);
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", "pw", "anna@example.org");
    d.add(2, "Bert", "pw", "leer");
    QCOMPARE(d.users.CheckUserEMail(1, address), matches);
    QVERIFY(!d.users.CheckUserEMail(2, address));
    QVERIFY(!d.users.CheckUserEMail(3, address));
}

void TestUserDirectory::openUserList_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("listed"); // slot:name
    // True when opening the list must rewrite every field of every slot to "leer", false when the
    // store must be left exactly as it was.
    QTest::addColumn<bool>("initialised");
    // If slot 1 was never written and no user follows, the store is initialised. If slot 1 holds a
    // user, users are listed up to the first free slot. If slot 1 is unwritten or freed, every
    // user slot is listed and free or unwritten slots are skipped.
    QTest::newRow("fresh store") << QStringList{} << QStringList{} << true;
    QTest::newRow("no users") << QStringList{"leer"} << QStringList{} << false;
    QTest::newRow("slot 1 never written, no user after it") << QStringList{"", "leer"} << QStringList{} << true;
    QTest::newRow("users from slot 1") << QStringList{"Anna", "Bert"} << QStringList{"1:Anna", "2:Bert"} << false;
    QTest::newRow("a free slot ends the list") << QStringList{"Anna", "leer", "Carl"} << QStringList{"1:Anna"} << false;
    QTest::newRow("slot 1 never written")
        << QStringList{"", "Bert", "Carla"} << QStringList{"2:Bert", "3:Carla"} << false;
    QTest::newRow("slot 1 freed, holes between users")
        << QStringList{"leer", "Bert", "", "leer", "Emil"} << QStringList{"2:Bert", "5:Emil"} << false;
    // MAX_USERS empty strings leave every slot unwritten except the last; the expected 16:Paul
    // assumes MAX_USERS is 16.
    QStringList last(MAX_USERS);
    last.last() = "Paul";
    QTest::newRow("only slot 16") << last << QStringList{"16:Paul"} << false;
}

void TestUserDirectory::openUserList()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, listed);
    QFETCH(bool, initialised);
    Directory d;
    d.fill(names);
    // This snapshot is taken before OpenUserList, so the comparison below can tell a rewrite from
    // an untouched store.
    const QStringList before = d.allValues();
    QStringList shown;
    const QList<ListedUser> users = d.users.OpenUserList();
    for (const ListedUser& user : users)
        shown.append(QStringLiteral("%1:%2").arg(user.slot).arg(user.name));
    QCOMPARE(shown, listed);
    QCOMPARE(d.allValues(), initialised ? QStringList(3 * MAX_USERS, "leer") : before);
}

void TestUserDirectory::firstFreeSlot_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("slot");
    // An unwritten slot counts as free just as a freed one does, so an unwritten slot 1 wins over
    // later slots; 0 means all slots hold users.
    QTest::newRow("fresh store") << QStringList{} << 1;
    QTest::newRow("after the users") << QStringList{"Anna", "Bert"} << 3;
    QTest::newRow("slot 1 never written") << QStringList{"", "Bert"} << 1;
    QTest::newRow("a freed slot between users") << QStringList{"Anna", "leer", "Carl"} << 2;
    QStringList full;
    for (int slot = 1; slot <= MAX_USERS; ++slot)
        full.append(QStringLiteral("user%1").arg(slot));
    QTest::newRow("full") << full << 0;
}

void TestUserDirectory::firstFreeSlot()
{
    QFETCH(QStringList, names);
    QFETCH(int, slot);
    Directory d;
    d.fill(names);
    QCOMPARE(d.users.FirstFreeSlot(), slot);
}

void TestUserDirectory::deleteMovesLaterUsersDown()
{
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", "a", "a@x");
    d.add(2, "Bert", "b", "b@x");
    d.add(3, "Carl", "c", "c@x");
    const QString bertPassword = d.users.GetUserField(UserPassword, 2);
    // Deleting slot 1 of three moves each later record down one slot whole, password and e-mail
    // included. It frees slot 3 and returns 3, the slot left free.
    QCOMPARE(d.users.DeleteUser(1), 3);
    QCOMPARE(d.users.LoadUserList(), (QStringList{"Bert", "Carl"}));
    QCOMPARE(d.users.GetUserField(UserPassword, 1), bertPassword);
    QCOMPARE(d.users.GetUserField(UserEMail, 2), QString("c@x"));
    QCOMPARE(d.users.GetUserField(UserName, 3), QString("leer"));
    QCOMPARE(d.users.GetUserField(UserPassword, 3), QString("leer"));
}

void TestUserDirectory::deleteStopsAtTheNextFreeSlot()
{
    Directory d;
    // Slots 1 and 4 stay unwritten. Deleting slot 2 copies slot 3 down and stops at unwritten slot
    // 4, so the user in slot 5 keeps its place.
    d.fill({"", "Bert", "Carla", "", "Emil"});
    QStringList expected = d.allValues();
    // These are the three values of slot 3, indices 6 to 8 in the allValues order.
    const QStringList carla = expected.mid(6, 3);
    QCOMPARE(d.users.DeleteUser(2), 3);
    for (int i = 0; i < 3; ++i) {
        expected[3 + i] = carla[i];
        expected[6 + i] = "leer";
    }
    QCOMPARE(d.allValues(), expected);
}

void TestUserDirectory::deleteOnlyUser()
{
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", "a", "a@x");
    // With no later user, the deleted slot itself is freed and returned.
    QCOMPARE(d.users.DeleteUser(1), 1);
    QVERIFY(d.users.LoadUserList().isEmpty());
    QCOMPARE(d.users.GetUserField(UserEMail, 1), QString("leer"));
}

void TestUserDirectory::deleteInFullDirectory()
{
    Directory d;
    QStringList names;
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        names.append(QStringLiteral("user%1").arg(slot));
        d.add(slot, names.last(), "pw", names.last() + "@x");
    }
    // Deleting slot 3 of a full directory shifts slots 4 onward down and frees the last slot,
    // which is returned as MAX_USERS; the 16 and 15 below assume MAX_USERS is 16.
    QCOMPARE(d.users.DeleteUser(3), MAX_USERS);
    names.removeAt(2);
    QCOMPARE(d.users.LoadUserList(), names);
    QCOMPARE(d.users.GetUserField(UserName, 16), QString("leer"));
    QCOMPARE(d.users.GetUserField(UserEMail, 15), QString("user16@x"));
}

void TestUserDirectory::damagedStoreReadsAsAbsent()
{
    Directory d;
    d.users.ClearUserSlots();
    d.add(1, "Anna", "a", "a@x");
    const QString path = d.folder.file("settings/RoomControl/Server.conf");
    // Confirms that saving created this file, so the overwrite replaces what the directory reads.
    QVERIFY(QFile::exists(path));
    // After this malformed content the directory must show no listed user and refuse the login
    // rather than yield partial values.
    d.folder.writeFile("settings/RoomControl/Server.conf", QByteArray("[User1\nName=\"\x01\xff\nWindowType=\\\n"));
    QVERIFY(d.users.LoadUserList().isEmpty());
    QVERIFY(!d.users.CheckUserLogin(1, "Anna", "a"));
}

ROOM_TEST_MAIN(TestUserDirectory)
#include "tst_userdirectory.moc"
