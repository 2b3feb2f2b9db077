/*
 * Checks which slot accounts.findUser returns for a name and a slot hint. Each row clears the
 * store, writes its names into slots 1 upward and expects the slot found, with 0 for no match.
 */
#include "TestMain.h"
#include "UserStoreSetup.h"

// Which stored user a name stands for when a program looks for it, possibly after another program moved it.
class TestUserAccounts : public QObject
{
    Q_OBJECT

private slots:
    void findUser_data();
    void findUser();
};

void TestUserAccounts::findUser_data()
{
    QTest::addColumn<QStringList>("names"); // slots 1, 2, ...; "leer" is a free slot
    QTest::addColumn<QString>("name");
    // This is the slot the name is expected in, or 0. A match there decides between duplicates,
    // while a hint pointing at a slot that holds another user is passed over.
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("slot");
    QTest::newRow("in the slot expected") << QStringList{"Anna", "Bert"} << "Bert" << 2 << 2;
    QTest::newRow("moved down") << QStringList{"Bert", "Carla"} << "Carla" << 3 << 2;
    QTest::newRow("expected slot holds another") << QStringList{"Bert", "Carla"} << "Bert" << 2 << 1;
    QTest::newRow("after a free slot") << QStringList{"Anna", "leer", "Carla"} << "Carla" << 0 << 3;
    QTest::newRow("other letter case") << QStringList{"Anna", "Bert"} << "BERT" << 0 << 2;
    QTest::newRow("gone") << QStringList{"Anna"} << "Bert" << 2 << 0;
    QTest::newRow("the empty marker is nobody") << QStringList{"Anna", "leer"} << "leer" << 2 << 0;
    // Stores from before names had to be unique.
    QTest::newRow("exact name before other case") << QStringList{"anna", "Anna"} << "Anna" << 0 << 2;
    // Two equal matches with no hint give 0 rather than either slot, and so do two that differ
    // only in letter case.
    QTest::newRow("twice the same") << QStringList{"Anna", "Anna"} << "Anna" << 0 << 0;
    QTest::newRow("twice the same, expected slot") << QStringList{"Anna", "Anna"} << "Anna" << 2 << 2;
    QTest::newRow("twice in other cases") << QStringList{"anna", "ANNA"} << "Anna" << 0 << 0;
}

void TestUserAccounts::findUser()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(int, hint);
    QFETCH(int, slot);
    UserStoreSetup u;
    u.users.ClearUserSlots();
    for (int i = 0; i < names.size(); ++i) {
        // A "leer" row is left as ClearUserSlots wrote it, so that slot stays free.
        if (names[i] != "leer")
            u.putUser(i + 1, names[i]);
    }
    QCOMPARE(u.accounts.findUser(name, hint), slot);
}

ROOM_TEST_MAIN(TestUserAccounts)
#include "tst_useraccounts.moc"
