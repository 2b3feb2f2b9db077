/*
 * Qt Test cases for the user administration window, driven through a UserWindowSetup fixture that
 * seeds the user store, opens the window and reads back the stored slots, the listed names and the
 * current mode. Before each test, init clears the shared MessageBoxRecorder and makes it answer
 * yes, so each test can check which warnings and questions appeared. The tests cover loading
 * intact stores and damaged ones, whose users do not start at slot 1 or have gaps. They also cover
 * how SetMode arranges the controls for "normal", "newuser" and "useredit", confirming a name and
 * then a password and address, the user limit, deletion that moves later users down, and Edit,
 * Delete and New User doing nothing while an entry is open.
 */
#include "MessageBoxRecorder.h"
#include "UserFixtures.h"
#include "WindowTestMain.h"

#include <QSignalSpy>

// Qt Test runs each private slot as a test, calling init before each; every *_data slot supplies
// the rows for the test of the same name.
class TestFrmUser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadReadsTheDirectory_data();
    void loadReadsTheDirectory();
    void loadLeavesADamagedStoreAlone_data();
    void loadLeavesADamagedStoreAlone();
    void damagedStoreEditActsOnTheListedSlot();
    void damagedStoreNewUsersTakeFreeSlots();
    void damagedStoreDeleteMovesOnlyTheFollowingUsers();
    void setModeArrangesTheControls_data();
    void setModeArrangesTheControls();
    void nameConfirmation_data();
    void nameConfirmation();
    void sixteenUsersAreTheLimit();
    void lockedNewUserDoesNothing();
    void editAndDeleteNeedAMarkedUser();
    void deleteMovesLaterUsersDown_data();
    void deleteMovesLaterUsersDown();
    void deleteAsksFirst();
    void editAndDeleteWaitDuringAnEntry_data();
    void editAndDeleteWaitDuringAnEntry();
    void exitDropsAnUnconfirmedName_data();
    void exitDropsAnUnconfirmedName();

private:
    // Shared by every test: it collects each message box's text, icon, title and whether it was a
    // question, and answers questions with its answer field.
    MessageBoxRecorder m_boxes;
};

void TestFrmUser::init()
{
    m_boxes.clear();
    // Deleting tests rely on this default; deleteAsksFirst sets it to false for its own run.
    m_boxes.answer = true; // "Delete user ...?"
}

void TestFrmUser::loadReadsTheDirectory_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("caption");
    // A store never written and an initialised store without users both give the bare caption with
    // no count, while three users give "User: 3".
    QTest::newRow("never initialised") << false << QStringList() << "User";
    QTest::newRow("no users") << true << QStringList() << "User";
    QTest::newRow("three users") << true << QStringList{"Anna", "Bert", "Carla"} << "User: 3";
}

void TestFrmUser::loadReadsTheDirectory()
{
    QFETCH(bool, initialised);
    QFETCH(QStringList, names);
    QFETCH(QString, caption);
    UserWindowSetup u;
    if (initialised)
        u.addUsers(names);
    UserAdminWindow& window = u.open();
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(u.listed(), names);
    QCOMPARE(u.mode(), QString("normal"));
    // Every slot after the last user, up to MAX_USERS, must read "leer" in all three fields; with
    // three users that is slot 4 onwards, and with none it is every slot.
    for (int number = names.size() + 1; number <= MAX_USERS; ++number)
        QCOMPARE(u.slot(number), (QStringList{"leer", "leer", "leer"}));
    // After loading, cmdOKUser is the dialog's default button.
    QVERIFY(u.button("cmdOKUser")->isDefault());
}

void TestFrmUser::loadLeavesADamagedStoreAlone_data()
{
    QTest::addColumn<bool>("slot1Freed"); // written "leer" rather than never written
    // numbers and names pair up by index: names[i] is written into slot numbers[i].
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("names");
    // The rows are stores that were not kept packed from slot 1: an unwritten first slot, or gaps
    // between users.
    QTest::newRow("slot 1 never written, users in 2 and 3")
        << false << QList<int>{2, 3} << QStringList{"Bert", "Carla"};
    QTest::newRow("slot 1 never written, users in 3, 7 and 16")
        << false << QList<int>{3, 7, 16} << QStringList{"Carla", "Gert", "Paul"};
    QTest::newRow("slot 1 freed, users in 2 and 5") << true << QList<int>{2, 5} << QStringList{"Bert", "Emil"};
}

void TestFrmUser::loadLeavesADamagedStoreAlone()
{
    QFETCH(bool, slot1Freed);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, names);
    UserWindowSetup u;
    if (slot1Freed)
        u.users.SaveUser("leer", "leer", "leer", 1);
    for (int i = 0; i < numbers.size(); ++i)
        u.putUser(numbers[i], names[i]);
    // Both the parsed slots and the raw file bytes are taken before opening, so the test catches a
    // load that compacts or rewrites the store, even if it writes back the same values.
    const QList<QStringList> before = u.allSlots();
    const QByteArray file = u.storeFile();
    UserAdminWindow& window = u.open();
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.storeFile(), file);
    // The list shows the users in slot order with the empty slots skipped, and the caption counts
    // them, e.g. "User: 3" for the users in slots 3, 7 and 16.
    QCOMPARE(u.listed(), names);
    QCOMPARE(window.windowTitle(), QStringLiteral("User: %1").arg(names.size()));
    QCOMPARE(u.mode(), QString("normal"));
}

// Bert in slot 2, Carla in 3, Emil in 5; slots 1 and 4 never written.
static void fillDamagedStore(UserWindowSetup& u)
{
    u.putUser(2, "Bert");
    u.putUser(3, "Carla");
    u.putUser(5, "Emil");
}

void TestFrmUser::damagedStoreEditActsOnTheListedSlot()
{
    UserWindowSetup u;
    fillDamagedStore(u);
    u.open();
    QList<QStringList> expected = u.allSlots();
    // List row 1 is the second listed user, who lives in slot 3, not slot 2; the edit must reach
    // slot 3.
    u.select(1);
    u.click("cmdEditUser");
    // The address box opens filled with the stored address, which putUser evidently derives from
    // the name.
    QCOMPARE(u.box(3)->text(), QString("carla@example.org"));
    u.type(1, "neu");
    u.type(2, "neu");
    // cmdOK3 confirms both passwords and the address; the password is stored scrambled and the
    // address left as it was.
    u.click("cmdOK3");
    // Index 2 of allSlots is slot 3, the slot behind list row 1.
    expected[2] = QStringList{"Carla", scrambled("neu"), "carla@example.org"};
    QCOMPARE(u.allSlots(), expected);
    // List row 2 is the user in slot 5, so the change must land at index 4.
    u.select(2);
    u.click("cmdEditUser");
    QCOMPARE(u.box(3)->text(), QString("emil@example.org"));
    // The box opens with the old address, so it is emptied before the new one is typed.
    u.box(3)->clear();
    u.type(3, "e@x");
    u.click("cmdOK3");
    expected[4][2] = "e@x";
    QCOMPARE(u.allSlots(), expected);
    // Neither edit raises a warning.
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::damagedStoreNewUsersTakeFreeSlots()
{
    UserWindowSetup u;
    fillDamagedStore(u);
    UserAdminWindow& window = u.open();
    QList<QStringList> expected = u.allSlots();
    const auto enterPasswordAndAddress = [&u](const QString& name) {
        u.type(1, name + "pw");
        u.type(2, name + "pw");
        u.type(3, name + "@x");
        u.click("cmdOK3");
    };

    u.click("cmdNewUser");
    u.type(1, "Dora");
    // cmdOK2 accepts the name and moves on to the password and address entry.
    u.click("cmdOK2");
    // A slot never written holds no password, as a freed one does.
    u.click("cmdOK3");
    // Empty password fields are refused with one warning; the window stays in useredit and nothing
    // is written.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Please fill in the password fields."));
    QCOMPARE(u.mode(), QString("useredit"));
    QCOMPARE(u.allSlots(), expected);
    enterPasswordAndAddress("Dora");
    // The first new user goes to slot 1, the first free slot, even though the listed users start
    // at slot 2.
    expected[0] = QStringList{"Dora", scrambled("Dorapw"), "Dora@x"};
    QCOMPARE(u.allSlots(), expected);

    // Four users listed, but slot 5 is Emil's.
    u.click("cmdNewUser");
    u.type(1, "Fritz");
    u.click("cmdOK2");
    enterPasswordAndAddress("Fritz");
    // The second goes to slot 4, the next free slot; slot 5, one past the four listed users,
    // already holds a user and is left alone.
    expected[3] = QStringList{"Fritz", scrambled("Fritzpw"), "Fritz@x"};
    QCOMPARE(u.allSlots(), expected);
    // New names are appended to the end of the list, not sorted into slot order, although they sit
    // in slots 1 and 4.
    QCOMPARE(u.listed(), (QStringList{"Bert", "Carla", "Emil", "Dora", "Fritz"}));
    QCOMPARE(window.windowTitle(), QString("User: 5"));
    QCOMPARE(u.mode(), QString("normal"));
    // Only the warning about the empty passwords was shown in the whole test.
    QCOMPARE(m_boxes.size(), 1);
}

void TestFrmUser::damagedStoreDeleteMovesOnlyTheFollowingUsers()
{
    UserWindowSetup u;
    fillDamagedStore(u);
    UserAdminWindow& window = u.open();
    QList<QStringList> expected = u.allSlots();
    // Row 0 is the user in slot 2.
    u.select(0);
    u.click("cmdDelUser");
    expected[1] = expected[2]; // Carla moves down to slot 2
    // Only the user in the slot right after moves down; the unwritten slot 4 and the user in slot
    // 5 stay where they were, and the moved user's old slot becomes "leer".
    expected[2] = QStringList{"leer", "leer", "leer"};
    QCOMPARE(u.allSlots(), expected);
    QCOMPARE(u.listed(), (QStringList{"Carla", "Emil"}));
    QCOMPARE(window.windowTitle(), QString("User: 2"));

    // The remaining entries still stand for their users.
    u.select(0);
    u.click("cmdEditUser");
    // After the shift, row 0 now reaches slot 2, where that user moved to.
    QCOMPARE(u.box(3)->text(), QString("carla@example.org"));
    u.click("cmdOK3"); // nothing changed
    QCOMPARE(u.allSlots(), expected);
    u.select(1);
    u.click("cmdEditUser");
    // Row 1 still reaches slot 5.
    QCOMPARE(u.box(3)->text(), QString("emil@example.org"));
    // The window is opened again while that edit is still open and unconfirmed; the row 0 it then
    // lists is the user deleted next, as the second question shows.
    u.open();
    u.select(0);
    u.click("cmdDelUser");
    // Slot 2 is cleared; slot 3 after it is already empty, so nothing moves.
    expected[1] = QStringList{"leer", "leer", "leer"};
    QCOMPARE(u.allSlots(), expected);
    QCOMPARE(u.listed(), QStringList{"Emil"});
    // One confirmation per deletion, each naming the user to be deleted.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes[0].text, QString("Delete user Bert?"));
    QCOMPARE(m_boxes[1].text, QString("Delete user Carla?"));
}

void TestFrmUser::setModeArrangesTheControls_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("prompts"); // of the visible boxes, all of them empty
    QTest::addColumn<QList<int>>("masked");   // the visible boxes that show "*" for every character
    // The remaining columns give, for the mode, whether cmdOK2 and cmdOK3 are visible and whether
    // the list, New User, and both Edit and Delete are enabled.
    QTest::addColumn<bool>("ok2");
    QTest::addColumn<bool>("ok3");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<bool>("newUserEnabled");
    QTest::addColumn<bool>("editAndDeleteEnabled");
    // newuser shows one unmasked box with OK2 and keeps New User enabled while the list, Edit and
    // Delete are disabled.
    QTest::newRow("newuser") << "newuser" << QStringList{"Please enter a User's name."} << QList<int>() << true << false
                             << false << true << false;
    // useredit shows three boxes, masks the two password boxes, shows OK3, and disables the list
    // and all three user buttons.
    QTest::newRow("useredit") << "useredit"
                              << QStringList{"Please enter a password.", "Please repeat the password.",
                                             "Please enter email address."}
                              << QList<int>{1, 2} << false << true << false << false << false;
    QTest::newRow("normal") << "normal" << QStringList() << QList<int>() << false << false << true << true << true;
    // Text that is not an exact mode name, here a different case, arranges the controls as
    // "normal" does.
    QTest::newRow("other text") << "Normal" << QStringList() << QList<int>() << false << false << true << true << true;
}

void TestFrmUser::setModeArrangesTheControls()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, prompts);
    QFETCH(QList<int>, masked);
    QFETCH(bool, ok2);
    QFETCH(bool, ok3);
    QFETCH(bool, listEnabled);
    QFETCH(bool, newUserEnabled);
    QFETCH(bool, editAndDeleteEnabled);
    UserWindowSetup u;
    u.addUsers({"Anna"});
    UserAdminWindow& window = u.open();
    // The window first goes through useredit with text typed into both password boxes, so each row
    // also checks that SetMode drops leftover text and masking.
    window.SetMode("useredit");
    u.type(1, "x");
    u.type(2, "x");
    window.SetMode("normal");
    window.SetMode(mode);
    QStringList shown;
    for (int i = 1; i <= 3; ++i) {
        if (u.box(i)->isVisible()) {
            // The prompt is no content: a grey placeholder that the first character replaces.
            QVERIFY(u.box(i)->text().isEmpty());
            shown.append(u.box(i)->placeholderText());
            // A visible box is masked exactly when its number is in the row's masked list.
            QCOMPARE(u.box(i)->echoMode(), masked.contains(i) ? QLineEdit::Password : QLineEdit::Normal);
        }
    }
    // The prompts are collected in box order 1 to 3, so this also checks their order.
    QCOMPARE(shown, prompts);
    QCOMPARE(u.button("cmdOK2")->isVisible(), ok2);
    QCOMPARE(u.button("cmdOK3")->isVisible(), ok3);
    QCOMPARE(u.list()->isEnabled(), listEnabled);
    QCOMPARE(u.button("cmdNewUser")->isEnabled(), newUserEnabled);
    for (const char* name : {"cmdEditUser", "cmdDelUser"}) {
        QCOMPARE(u.button(name)->isEnabled(), editAndDeleteEnabled);
        // A greyed button says why.
        QCOMPARE(u.button(name)->toolTip().isEmpty(), editAndDeleteEnabled);
    }
    // Whenever a mode shows entry boxes, the keyboard focus starts in box 1.
    if (!prompts.isEmpty())
        QCOMPARE(window.focusWidget(), u.box(1));
}

void TestFrmUser::nameConfirmation_data()
{
    QTest::addColumn<QString>("typed"); // "<" stands for a backspace
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // Confirming the untouched prompt is taken as giving up: back to normal with no warning.
    QTest::newRow("prompt unchanged") << ""
                                      << "normal"
                                      << "";
    // A name typed and then erased is refused, as is the exact marker "leer"; both warn and stay
    // in newuser.
    QTest::newRow("name typed and removed") << "Al<<"
                                            << "newuser"
                                            << "A User's name must not be empty or \"leer\".";
    QTest::newRow("the empty marker") << "leer"
                                      << "newuser"
                                      << "A User's name must not be empty or \"leer\".";
    // The check is case-sensitive: "Leer" is accepted as a name and the entry moves on to
    // useredit.
    QTest::newRow("marker in other case") << "Leer"
                                          << "useredit"
                                          << "";
}

void TestFrmUser::nameConfirmation()
{
    QFETCH(QString, typed);
    QFETCH(QString, mode);
    QFETCH(QString, message);
    UserWindowSetup u;
    u.addUsers({"Anna"});
    UserAdminWindow& window = u.open();
    u.click("cmdNewUser");
    // Each character of the row is typed as a key click, and each "<" as one Backspace.
    for (QChar c : typed) {
        if (c == u'<')
            QTest::keyClick(u.box(1), Qt::Key_Backspace);
        else
            QTest::keyClicks(u.box(1), QString(c));
    }
    u.click("cmdOK2");
    QCOMPARE(u.mode(), mode);
    // Only an accepted name is appended to the list, which then counts 2 entries and the caption
    // "User: 2".
    const bool appended = mode == "useredit";
    QCOMPARE(u.list()->count(), appended ? 2 : 1);
    QCOMPARE(window.windowTitle(), appended ? QString("User: 2") : QString("User: 1"));
    if (message.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, message);
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        // The warning carries the application's title.
        QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
    }
    // In every row slot 2 stays empty: confirming a name alone writes nothing to the store.
    QCOMPARE(u.slot(2), (QStringList{"leer", "leer", "leer"}));
}

void TestFrmUser::sixteenUsersAreTheLimit()
{
    UserWindowSetup u;
    QStringList names;
    // Every slot up to MAX_USERS is filled, so no slot is free.
    for (int i = 1; i <= MAX_USERS; ++i)
        names.append(QStringLiteral("user%1").arg(i));
    u.addUsers(names);
    u.open();
    u.click("cmdNewUser");
    // New User with every slot taken warns and stays in normal mode.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("No more new users."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(u.mode(), QString("normal"));

    // One user fewer leaves room for one more.
    u.select(15);
    u.click("cmdDelUser");
    u.click("cmdNewUser");
    // The second box is the delete question, answered yes by init's default; New User then raises
    // no warning and enters newuser.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes[1].text, QString("Delete user user16?"));
    QCOMPARE(u.mode(), QString("newuser"));
}

void TestFrmUser::lockedNewUserDoesNothing()
{
    UserWindowSetup u;
    u.addUsers({"Anna"});
    u.open();
    u.select(0);
    u.click("cmdEditUser");
    u.type(1, "Neu");
    // During a password entry New User does nothing: the mode, the typed text and the list are
    // unchanged and no box appears.
    u.click("cmdNewUser");
    QCOMPARE(u.mode(), QString("useredit"));
    QCOMPARE(u.box(1)->text(), QString("Neu"));
    QCOMPARE(u.list()->count(), 1);
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::editAndDeleteNeedAMarkedUser()
{
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    const QList<QStringList> before = u.allSlots();
    // Edit with nothing marked gives the first warning.
    u.click("cmdEditUser");
    u.select(1);
    u.click("cmdNewUser"); // clears the selection
    // Back to normal directly, so Delete is enabled again but no row is marked.
    u.window->SetMode("normal");
    u.click("cmdDelUser");
    // Both clicks gave the same warning and changed no slot.
    QCOMPARE(m_boxes.size(), 2);
    for (const MessageBox::Shown& box : m_boxes) {
        QCOMPARE(box.text, QString("Please mark a user!"));
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    QCOMPARE(u.allSlots(), before);
}

void TestFrmUser::deleteMovesLaterUsersDown_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("position");
    QTest::newRow("first of three") << 3 << 0;
    // Rows: the first of three users, a middle user of sixteen, and the only user.
    QTest::newRow("slot 3 of 16") << 16 << 2;
    QTest::newRow("the only user") << 1 << 0;
}

void TestFrmUser::deleteMovesLaterUsersDown()
{
    QFETCH(int, users);
    QFETCH(int, position);
    UserWindowSetup u;
    QStringList names;
    for (int i = 1; i <= users; ++i)
        names.append(QStringLiteral("user%1").arg(i));
    u.addUsers(names);
    UserAdminWindow& window = u.open();
    QList<QStringList> expected = u.allSlots();
    // The expected slots: drop the deleted one, then put an empty slot at the last used index to
    // keep the length, e.g. 3 users at position 0 give users 2, 3, "leer", "leer" and so on.
    expected.removeAt(position);
    expected.insert(users - 1, {"leer", "leer", "leer"});
    u.select(position);
    u.click("cmdDelUser");
    QCOMPARE(u.allSlots(), expected);
    names.removeAt(position);
    QCOMPARE(u.listed(), names);
    QCOMPARE(window.windowTitle(), QStringLiteral("User: %1").arg(users - 1));
    // The deletion leaves no row selected.
    QVERIFY(u.list()->selectedItems().isEmpty());
    QCOMPARE(m_boxes.size(), 1);
    // The question names the user at the position, e.g. position 2 gives "user3".
    QCOMPARE(m_boxes[0].text, QStringLiteral("Delete user user%1?").arg(position + 1));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Question);
    QVERIFY(m_boxes[0].question);
    QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
}

void TestFrmUser::deleteAsksFirst()
{
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    UserAdminWindow& window = u.open();
    const QList<QStringList> before = u.allSlots();
    // Answering No to the question must leave everything as it was.
    m_boxes.answer = false;
    u.select(0);
    u.click("cmdDelUser");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Delete user Anna?"));
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.listed(), (QStringList{"Anna", "Bert"}));
    QCOMPARE(window.windowTitle(), QString("User: 2"));
}

void TestFrmUser::editAndDeleteWaitDuringAnEntry_data()
{
    QTest::addColumn<QString>("entry");
    // The row names the button that starts the entry.
    QTest::newRow("a new user's name") << "cmdNewUser";
    QTest::newRow("a user's password and address") << "cmdEditUser";
}

// The entry belongs to one user: another user's edit or deletion would end it or write another slot.
void TestFrmUser::editAndDeleteWaitDuringAnEntry()
{
    QFETCH(QString, entry);
    UserWindowSetup u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    const QList<QStringList> before = u.allSlots();
    // A user is marked before the entry starts, so Delete and Edit would have a target if they
    // acted.
    u.select(0);
    u.click(entry.toLatin1());
    u.type(1, "Neu");
    u.click("cmdDelUser");
    u.click("cmdEditUser");
    // During either entry, Delete and Edit do nothing at all: no question or warning, no slot
    // written, the typed text kept and the mode unchanged.
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.box(1)->text(), QString("Neu"));
    QCOMPARE(u.mode(), entry == "cmdNewUser" ? QString("newuser") : QString("useredit"));
    QCOMPARE(u.listed(), (QStringList{"Anna", "Bert"}));
}

void TestFrmUser::exitDropsAnUnconfirmedName_data()
{
    QTest::addColumn<bool>("throughFrame");
    QTest::newRow("Exit") << false;
    QTest::newRow("closing the frame") << true;
}

void TestFrmUser::exitDropsAnUnconfirmedName()
{
    QFETCH(bool, throughFrame);
    UserWindowSetup u;
    u.addUsers({"Anna"});
    UserAdminWindow& window = u.open();
    // Counts QDialog::finished, which both ways of leaving must emit once.
    QSignalSpy finished(&window, &QDialog::finished);
    u.click("cmdNewUser");
    u.type(1, "Dora");
    // The name is accepted, so the window is in useredit with a name listed but not yet stored.
    u.click("cmdOK2");
    if (throughFrame)
        window.close();
    else
        u.click("cmdOKUser");
    QCOMPARE(finished.size(), 1);
    QVERIFY(!window.isVisible());
    // Leaving either way drops the accepted name: slot 2 was never written.
    QCOMPARE(u.slot(2), (QStringList{"leer", "leer", "leer"}));
}

ROOM_WINDOW_TEST_MAIN(TestFrmUser)
#include "tst_useradminwindow.moc"
