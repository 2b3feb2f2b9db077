/*
 * Tests entering and editing users in the user admin window through UserWindowSetup, which adds
 * users, opens the window, types into its three boxes and reads each user slot back as name,
 * scrambled password and address. An entry runs in two steps in "useredit" mode. First cmdOK2
 * confirms the name typed in box 1; then box 1 and box 2 take the password and its repeat and box
 * 3 the address, and cmdOK3 confirms them and returns to "normal" mode. Refusals show one message
 * box, recorded in m_boxes, and leave the stored slots as they were.
 */
#include "MessageBoxRecorder.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"

class TestFrmUserEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void promptsArePlaceholdersAndEnterMovesOn();
    void newUserIsStoredInTheNextSlot();
    void refusedEntriesSaveNothing_data();
    void refusedEntriesSaveNothing();
    void editingOnlyTheAddressKeepsThePassword_data();
    void editingOnlyTheAddressKeepsThePassword();
    void editingWithoutTypingSavesNothing();
    void reminderStoresLeerAndAddressFollows();

private:
    // Cleared in init(), which runs before each test function and each data row, so sizes count
    // only the current run.
    MessageBoxRecorder m_boxes;
};

void TestFrmUserEntry::init()
{
    m_boxes.clear();
}

// The prompts are placeholders: a box holds only what was typed, and a password box shows it masked from the
// first key. Enter moves on through the boxes of an entry and confirms it in the last one.
void TestFrmUserEntry::promptsArePlaceholdersAndEnterMovesOn()
{
    UserWindowSetup u;
    u.addUsers({"Anna"});
    u.open();
    u.click("cmdNewUser");
    QVERIFY(u.box(1)->text().isEmpty());
    QCOMPARE(u.box(1)->placeholderText(), QString("Please enter a User's name."));
    u.type(1, "Dora");
    QCOMPARE(u.box(1)->text(), QString("Dora"));
    QCOMPARE(u.box(1)->echoMode(), QLineEdit::Normal);
    QVERIFY(u.button("cmdOK2")->isDefault());
    QTest::keyClick(u.box(1), Qt::Key_Return); // the name is an entry of one box
    QCOMPARE(u.mode(), QString("useredit"));

    // Once the name is confirmed, the same first box becomes the password box, empty again and
    // masked.
    QVERIFY(u.box(1)->text().isEmpty());
    QCOMPARE(u.box(1)->placeholderText(), QString("Please enter a password."));
    QCOMPARE(u.box(1)->echoMode(), QLineEdit::Password);
    u.type(1, "Se");
    QCOMPARE(u.box(1)->text(), QString("Se"));
    QVERIFY(u.button("cmdOK3")->isDefault());
    QTest::keyClick(u.box(1), Qt::Key_Return);
    QCOMPARE(u.window->focusWidget(), u.box(2));
    QCOMPARE(u.box(2)->echoMode(), QLineEdit::Password);
    u.type(2, "S");
    QCOMPARE(u.box(2)->text(), QString("S"));
    QTest::keyClick(u.box(2), Qt::Key_Enter);
    QCOMPARE(u.window->focusWidget(), u.box(3));
    // Moving between boxes with Enter stores nothing, so the new slot still reads "leer" in all
    // three fields.
    QCOMPARE(u.slot(2), (QStringList{"leer", "leer", "leer"})); // nothing confirmed yet
    u.type(3, "d@x");
    QCOMPARE(u.box(3)->text(), QString("d@x"));
    QCOMPARE(u.box(3)->echoMode(), QLineEdit::Normal);
    // Typing into box 2 again appends, giving "Se" to match the password; Enter in the address box
    // then stores the whole entry with the password scrambled.
    u.type(2, "e");
    QCOMPARE(u.box(2)->text(), QString("Se"));
    QTest::keyClick(u.box(3), Qt::Key_Enter);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Se"), "d@x"}));
    QCOMPARE(u.mode(), QString("normal"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUserEntry::newUserIsStoredInTheNextSlot()
{
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    UserAdminWindow& window = u.open();
    const QList<QStringList> before = u.allSlots();
    u.select(1);
    u.click("cmdNewUser");
    // Starting a new user clears the selection and disables the list until the entry ends.
    QVERIFY(u.list()->selectedItems().isEmpty());
    QVERIFY(!u.list()->isEnabled());
    u.type(1, "Carla Maier");
    u.click("cmdOK2");
    // Two users exist, so the new one gets slot 3 and appears at the end of the list as soon as
    // the name is confirmed.
    QCOMPARE(window.windowTitle(), QString("User: 3"));
    QCOMPARE(u.listed().last(), QString("Carla Maier"));
    QCOMPARE(u.slot(3), before[2]); // not stored before the entry is confirmed

    u.type(1, QStringLiteral("Grüße 1"));
    u.type(2, QStringLiteral("Grüße 1"));
    u.type(3, "carla@example.org");
    u.click("cmdOK3");
    QCOMPARE(u.slot(3), (QStringList{"Carla Maier", scrambled(QStringLiteral("Grüße 1")), "carla@example.org"}));
    // The login check accepts the name in lower case and a password with non-ASCII letters.
    QVERIFY(u.users.CheckUserLogin(3, "carla maier", QStringLiteral("Grüße 1")));
    // Comparing slots 1, 2 and 4 with the snapshot shows the entry touched slot 3 only.
    QCOMPARE(u.slot(1), before[0]);
    QCOMPARE(u.slot(2), before[1]);
    QCOMPARE(u.slot(4), before[3]);
    QCOMPARE(u.mode(), QString("normal"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUserEntry::refusedEntriesSaveNothing_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("eMail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exclamation");
    QTest::addColumn<bool>("boxesKept"); // or emptied, back to their prompts
    QTest::newRow("differing passwords, valid address") << "Geheim"
                                                        << "geheim"
                                                        << "dora@example.org"
                                                        << "The passwords you typed in don't match!" << true << true;
    // The password check comes first: differing passwords are reported even when the address is
    // empty.
    QTest::newRow("differing passwords, no address") << "Geheim"
                                                     << "Geheim1"
                                                     << ""
                                                     << "The passwords you typed in don't match!" << true << true;
    QTest::newRow("address without @") << "Geheim"
                                       << "Geheim"
                                       << "dora.example.org"
                                       << "Type in a correct eMail address, please." << false << true;
    // Only when no password box was typed are all three boxes emptied back to their prompts; every
    // other refusal keeps what was typed.
    QTest::newRow("no password boxes typed") << ""
                                             << ""
                                             << "dora@example.org"
                                             << "Please fill in the password fields." << false << false;
    // The limit is 38 characters, so 39 are refused with a warning.
    QTest::newRow("password of 39 characters") << QString(39, u'x') << QString(39, u'x') << "dora@example.org"
                                               << "The password must not be longer than 38 characters." << true << true;
}

void TestFrmUserEntry::refusedEntriesSaveNothing()
{
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, eMail);
    QFETCH(QString, message);
    QFETCH(bool, exclamation);
    QFETCH(bool, boxesKept);
    UserWindowSetup u;
    u.addUsers({"Anna"});
    UserAdminWindow& window = u.open();
    const QList<QStringList> before = u.allSlots();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    // Empty values are not typed at all, so those boxes stay empty.
    if (!password.isEmpty())
        u.type(1, password);
    if (!repeat.isEmpty())
        u.type(2, repeat);
    if (!eMail.isEmpty())
        u.type(3, eMail);
    const QStringList typed = {u.box(1)->text(), u.box(2)->text(), u.box(3)->text()};
    u.click("cmdOK3");

    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, message);
    QCOMPARE(m_boxes[0].icon, exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.mode(), QString("useredit"));
    const QStringList shown = {u.box(1)->text(), u.box(2)->text(), u.box(3)->text()};
    QCOMPARE(shown, boxesKept ? typed : (QStringList{"", "", ""}));
    // A refused address also puts the focus into the address box.
    if (message.startsWith("Type in"))
        QCOMPARE(window.focusWidget(), u.box(3));
}

void TestFrmUserEntry::editingOnlyTheAddressKeepsThePassword_data()
{
    QTest::addColumn<QString>("storedPassword");
    QTest::newRow("a password") << scrambled(QStringLiteral("Anna-ä"));
    QTest::newRow("the empty password") << QString();
    QTest::newRow("a damaged stored text") << "3A1"; // kept as it is, not turned into an empty password
}

void TestFrmUserEntry::editingOnlyTheAddressKeepsThePassword()
{
    QFETCH(QString, storedPassword);
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    u.users.SaveUser("Bert", storedPassword, "bert@example.org", 2);
    UserAdminWindow& window = u.open();
    u.select(1);
    u.click("cmdEditUser");
    QCOMPARE(u.box(3)->text(), QString("bert@example.org"));
    // Editing starts with the focus on the first box, although only the address is changed here.
    QCOMPARE(window.focusWidget(), u.box(1));
    QTest::keyClick(u.box(3), Qt::Key_End);
    // Eleven backspaces from the end remove the eleven characters after the @, so the typed domain
    // takes their place.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(u.box(3), Qt::Key_Backspace);
    u.type(3, "example.net");
    u.click("cmdOK3");
    // The stored password text is kept exactly, whether scrambled, empty or damaged, because the
    // password boxes were left untyped.
    QCOMPARE(u.slot(2), (QStringList{"Bert", storedPassword, "bert@example.net"}));
    QCOMPARE(u.mode(), QString("normal"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUserEntry::editingWithoutTypingSavesNothing()
{
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    // Stored after the window opens; the address box shows it once cmdEditUser is pressed.
    u.store.SaveSetting("User1", "eMail", "Anna@Example.org");
    const QList<QStringList> before = u.allSlots();
    u.select(0);
    u.click("cmdEditUser");
    QCOMPARE(u.box(3)->text(), QString("Anna@Example.org"));
    // Confirming without typing anything writes nothing, so every slot equals the snapshot.
    u.click("cmdOK3");
    QCOMPARE(u.mode(), QString("normal"));
    QCOMPARE(u.allSlots(), before);
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUserEntry::reminderStoresLeerAndAddressFollows()
{
    UserWindowSetup u;
    u.addUsers({"Anna"});
    u.open();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    u.type(1, "Geheim");
    u.type(2, "Geheim");
    u.click("cmdOK3");
    QCOMPARE(m_boxes.size(), 1);
    // A missing address only brings a reminder without an icon: the name and scrambled password
    // are stored at once, the address stays "leer", and the mode stays "useredit" with an empty
    // address box.
    QCOMPARE(m_boxes[0].text, QString("Please fill in the eMail field."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Geheim"), "leer"}));
    QCOMPARE(u.mode(), QString("useredit"));
    QVERIFY(u.box(3)->text().isEmpty());

    u.type(3, "dora@example.org");
    u.click("cmdOK3");
    // The second confirm adds no message box, so the count stays at the one from the reminder.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Geheim"), "dora@example.org"}));
    QCOMPARE(u.mode(), QString("normal"));
}

ROOM_WINDOW_TEST_MAIN(TestFrmUserEntry)
#include "tst_useradminentry.moc"
