/*
 * Tests the user window frmUser over a fresh settings store and user directory, driving it with
 * real key and mouse events and reading the results back from the directory slots. UserWindow
 * fills the directory, opens the window and infers its mode only from which controls are visible.
 * The window moves between "normal", "newuser" and "useredit": New User asks for a name, OK2
 * confirms it and switches to password and address entry, and OK3 saves. The tests fix what is
 * stored and when, which messages appear with which icon, and how deleting moves later users down
 * one slot.
 */
#include "TestFolder.h"
#include "TestMain.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "shell/MessageBox.h"
#include "users/KeyModul.h"
#include "users/UserDirectory.h"
#include "users/frmUser.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

// Stored form of a password under the default key sentence, for comparison with slot fields.
QString scrambled(const QString& password)
{
    return *ScramblePassword(password, DefaultKeySentence());
}

// A settings store with users and the user window on top of it.
struct UserWindow
{
    TestFolder folder;
    SettingsStore store;
    IniFile ini{folder.iniPath()};
    UserDirectory users{store, ini};
    // Reassigned by each open(), which destroys the previous window.
    std::unique_ptr<frmUser> window;

    // Empties the slots, then puts names[i] into slot i + 1 with the password name + "pw"
    // scrambled and an address built from the lower-case name; "Bert" in slot 2 gets
    // scrambled("Bertpw").
    void addUsers(const QStringList& names)
    {
        users.ClearUserSlots();
        for (int i = 0; i < names.size(); ++i)
            users.SaveUser(names[i], scrambled(names[i] + "pw"), names[i].toLower() + "@example.org", i + 1);
    }
    frmUser& open()
    {
        // A new window each time, so it reads the directory as it is at this moment.
        window = std::make_unique<frmUser>(users, ini);
        window->show();
        // Clicks at item rectangles need a laid-out window on screen; a timeout only warns and the
        // test goes on.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("user window not exposed");
        return *window;
    }
    // Boxes are named txtUser1 to txtUser3; in useredit boxes 1 and 2 take the password and its
    // repeat, box 3 the address.
    QLineEdit* box(int index) const { return window->findChild<QLineEdit*>(QStringLiteral("txtUser%1").arg(index)); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QListWidget* list() const { return window->findChild<QListWidget*>("lstUser"); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Scrolls the item at the 0-based position into view first, then clicks its centre inside the
    // viewport so the list selects it as a user would.
    void select(int position) const
    {
        list()->scrollToItem(list()->item(position));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(position)).center());
    }
    // Any character of the keyboard, umlauts included (QTest::keyClicks takes ASCII only).
    void type(int index, const QString& text) const
    {
        // Each character goes as a key click carrying its own text; the key code is the upper-case
        // code point, which matches Qt's letter keys for ASCII letters.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box(index), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    // Name, stored password and address of the 1-based slot number.
    QStringList slot(int number) const
    {
        return {users.GetUserField(UserName, number), users.GetUserField(UserPassword, number),
                users.GetUserField(UserEMail, number)};
    }
    QList<QStringList> allSlots() const
    {
        QList<QStringList> all;
        for (int number = 1; number <= MAX_USERS; ++number)
            all.append(slot(number));
        return all;
    }
    // The mode is nothing but the arrangement of the controls.
    QString mode() const
    {
        // A visible box with neither OK button shown matches no mode and yields "?".
        if (button("cmdOK2")->isVisible())
            return "newuser";
        if (button("cmdOK3")->isVisible())
            return "useredit";
        return box(1)->isVisible() ? "?" : "normal";
    }
    // Texts of the list entries, top to bottom.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names.append(list()->item(i)->text());
        return names;
    }
};

} // namespace

class TestFrmUser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { MessageBox::setTestHandler({}); }
    void loadReadsTheDirectory_data();
    void loadReadsTheDirectory();
    void setModeArrangesTheControls_data();
    void setModeArrangesTheControls();
    void typedKeysClearPromptsAndMask();
    void newUserIsStoredInTheNextSlot();
    void nameConfirmation_data();
    void nameConfirmation();
    void refusedEntriesSaveNothing_data();
    void refusedEntriesSaveNothing();
    void editingOnlyTheAddressKeepsThePassword_data();
    void editingOnlyTheAddressKeepsThePassword();
    void editingWithoutTypingSavesNothing();
    void reminderStoresLeerAndAddressFollows();
    void sixteenUsersAreTheLimit();
    void lockedNewUserDoesNothing();
    void editAndDeleteNeedAMarkedUser();
    void deleteMovesLaterUsersDown_data();
    void deleteMovesLaterUsersDown();
    void deletingTheEditedUserEndsTheEntry();
    void exitDropsAnUnconfirmedName_data();
    void exitDropsAnUnconfirmedName();

private:
    // Boxes caught by the test handler since init.
    QList<MessageBox::Shown> m_boxes;
};

void TestFrmUser::init()
{
    m_boxes.clear();
    // Collects each box instead of showing it; cleanup removes the handler because the lambda
    // captures this.
    MessageBox::setTestHandler([this](const MessageBox::Shown& box) { m_boxes.append(box); });
}

void TestFrmUser::loadReadsTheDirectory_data()
{
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("caption");
    // Even a directory never set up reads "leer" in every slot once the window has loaded, and the
    // caption has no count.
    QTest::newRow("never initialised") << false << QStringList() << "User";
    QTest::newRow("no users") << true << QStringList() << "User";
    // The caption counts the users, three giving "User: 3"; with none it stays "User".
    QTest::newRow("three users") << true << QStringList{"Anna", "Bert", "Carla"} << "User: 3";
}

void TestFrmUser::loadReadsTheDirectory()
{
    QFETCH(bool, initialised);
    QFETCH(QStringList, names);
    QFETCH(QString, caption);
    UserWindow u;
    if (initialised)
        u.addUsers(names);
    frmUser& window = u.open();
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(u.listed(), names);
    QCOMPARE(u.mode(), QString("normal"));
    // Every slot after the listed users holds "leer" in all three fields.
    for (int number = names.size() + 1; number <= MAX_USERS; ++number)
        QCOMPARE(u.slot(number), (QStringList{"leer", "leer", "leer"}));
    QVERIFY(u.button("cmdOKUser")->isDefault());
}

void TestFrmUser::setModeArrangesTheControls_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("texts"); // of the visible boxes
    QTest::addColumn<bool>("ok2");
    QTest::addColumn<bool>("ok3");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<bool>("newUserEnabled");
    QTest::newRow("newuser") << "newuser" << QStringList{"Please enter a User's name."} << true << false << false
                             << true;
    QTest::newRow("useredit") << "useredit"
                              << QStringList{"Please enter a password.", "Please repeat the password.",
                                             "Please enter email address."}
                              << false << true << false << false;
    QTest::newRow("normal") << "normal" << QStringList() << false << false << true << true;
    // A mode text other than the three known ones, here differing only in case, arranges the
    // controls as "normal".
    QTest::newRow("other text") << "Normal" << QStringList() << false << false << true << true;
}

void TestFrmUser::setModeArrangesTheControls()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, texts);
    QFETCH(bool, ok2);
    QFETCH(bool, ok3);
    QFETCH(bool, listEnabled);
    QFETCH(bool, newUserEnabled);
    UserWindow u;
    u.addUsers({"Anna"});
    frmUser& window = u.open();
    // Typing into boxes 1 and 2 in useredit switches them to password echo; the checks below then
    // show that SetMode restores the prompts and normal echo.
    window.SetMode("useredit");
    u.type(1, "x");
    u.type(2, "x");
    window.SetMode("normal");
    window.SetMode(mode);
    QStringList shown;
    // Collects the text of each visible box; every visible box must show normal echo.
    for (int i = 1; i <= 3; ++i) {
        if (u.box(i)->isVisible()) {
            shown.append(u.box(i)->text());
            QCOMPARE(u.box(i)->echoMode(), QLineEdit::Normal);
        }
    }
    QCOMPARE(shown, texts);
    QCOMPARE(u.button("cmdOK2")->isVisible(), ok2);
    QCOMPARE(u.button("cmdOK3")->isVisible(), ok3);
    QCOMPARE(u.list()->isEnabled(), listEnabled);
    QCOMPARE(u.button("cmdNewUser")->isEnabled(), newUserEnabled);
    // Whenever boxes are shown, focus goes to the first one.
    if (!texts.isEmpty())
        QCOMPARE(window.focusWidget(), u.box(1));
}

void TestFrmUser::typedKeysClearPromptsAndMask()
{
    UserWindow u;
    u.addUsers({"Anna"});
    u.open();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    QCOMPARE(u.box(1)->text(), QString("Dora"));
    QCOMPARE(u.box(1)->echoMode(), QLineEdit::Normal);
    QVERIFY(u.button("cmdOK2")->isDefault());
    QTest::keyClick(u.box(1), Qt::Key_Return); // the default button confirms the name
    QCOMPARE(u.mode(), QString("useredit"));

    // In useredit the first key replaces the prompt, and boxes 1 and 2 switch to password echo
    // while box 3 stays readable.
    u.type(1, "Se");
    QCOMPARE(u.box(1)->text(), QString("Se"));
    QCOMPARE(u.box(1)->echoMode(), QLineEdit::Password);
    QVERIFY(u.button("cmdOK3")->isDefault());
    u.type(2, "S");
    QCOMPARE(u.box(2)->text(), QString("S"));
    QCOMPARE(u.box(2)->echoMode(), QLineEdit::Password);
    u.type(3, "d@x");
    QCOMPARE(u.box(3)->text(), QString("d@x"));
    QCOMPARE(u.box(3)->echoMode(), QLineEdit::Normal);
    // A second key goes on from what was typed; it does not clear again.
    u.type(2, "e");
    QCOMPARE(u.box(2)->text(), QString("Se"));
    // Enter triggers the default OK3; the new user lands in slot 2, after the one existing user.
    QTest::keyClick(u.box(3), Qt::Key_Enter);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Se"), "d@x"}));
    QVERIFY(m_boxes.isEmpty());
}

// Selecting a user and pressing New User clears the selection and disables the list; OK2 then
// lists the name and counts it in the caption, but slot 3 is written only by OK3.
void TestFrmUser::newUserIsStoredInTheNextSlot()
{
    UserWindow u;
    u.addUsers({"Anna", "Bert"});
    frmUser& window = u.open();
    const QList<QStringList> before = u.allSlots();
    u.select(1);
    u.click("cmdNewUser");
    QVERIFY(u.list()->selectedItems().isEmpty());
    QVERIFY(!u.list()->isEnabled());
    u.type(1, "Carla Maier");
    u.click("cmdOK2");
    QCOMPARE(window.windowTitle(), QString("User: 3"));
    QCOMPARE(u.listed().last(), QString("Carla Maier"));
    QCOMPARE(u.slot(3), before[2]); // not stored before the entry is confirmed

    // Umlauts go through type(), and the password is stored scrambled.
    u.type(1, QStringLiteral("Grüße 1"));
    u.type(2, QStringLiteral("Grüße 1"));
    u.type(3, "carla@example.org");
    u.click("cmdOK3");
    QCOMPARE(u.slot(3), (QStringList{"Carla Maier", scrambled(QStringLiteral("Grüße 1")), "carla@example.org"}));
    // CheckUserLogin accepts the lower-cased name, so names compare without case at login.
    QVERIFY(u.users.CheckUserLogin(3, "carla maier", QStringLiteral("Grüße 1")));
    // The neighbouring slots are left as they were.
    QCOMPARE(u.slot(1), before[0]);
    QCOMPARE(u.slot(2), before[1]);
    QCOMPARE(u.slot(4), before[3]);
    QCOMPARE(u.mode(), QString("normal"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::nameConfirmation_data()
{
    QTest::addColumn<QString>("typed"); // "<" stands for a backspace
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // The untouched prompt is not taken as a name: OK2 returns to normal without a message or a
    // new list entry.
    QTest::newRow("prompt unchanged") << ""
                                      << "normal"
                                      << "";
    // Typing and deleting leaves an empty box, which is refused with a warning and keeps newuser.
    QTest::newRow("name typed and removed") << "Al<<"
                                            << "newuser"
                                            << "A User's name must not be empty or \"leer\".";
    QTest::newRow("the empty marker") << "leer"
                                      << "newuser"
                                      << "A User's name must not be empty or \"leer\".";
    // Only the lower-case marker is refused; "Leer" is accepted as a name.
    QTest::newRow("marker in other case") << "Leer"
                                          << "useredit"
                                          << "";
}

void TestFrmUser::nameConfirmation()
{
    QFETCH(QString, typed);
    QFETCH(QString, mode);
    QFETCH(QString, message);
    UserWindow u;
    u.addUsers({"Anna"});
    frmUser& window = u.open();
    u.click("cmdNewUser");
    // keyClicks is enough here since every character is ASCII; '<' becomes a backspace.
    for (QChar c : typed) {
        if (c == u'<')
            QTest::keyClick(u.box(1), Qt::Key_Backspace);
        else
            QTest::keyClicks(u.box(1), QString(c));
    }
    u.click("cmdOK2");
    QCOMPARE(u.mode(), mode);
    // Only an accepted name is appended to the list and counted in the caption.
    const bool appended = mode == "useredit";
    QCOMPARE(u.list()->count(), appended ? 2 : 1);
    QCOMPARE(window.windowTitle(), appended ? QString("User: 2") : QString("User: 1"));
    if (message.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, message);
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(m_boxes[0].title, MessageBox::applicationTitle());
    }
    // OK2 alone never stores the name, so slot 2 stays empty in every row.
    QCOMPARE(u.slot(2), (QStringList{"leer", "leer", "leer"}));
}

void TestFrmUser::refusedEntriesSaveNothing_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("eMail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exclamation");
    QTest::addColumn<bool>("boxesKept"); // or back to the prompts
    // A password mismatch, even by case only, warns and keeps what was typed.
    QTest::newRow("differing passwords, valid address") << "Geheim"
                                                        << "geheim"
                                                        << "dora@example.org"
                                                        << "The passwords you typed in don't match!" << true << true;
    // The mismatch is reported ahead of the missing address, which on its own would give the eMail
    // reminder.
    QTest::newRow("differing passwords, no address") << "Geheim"
                                                     << "Geheim1"
                                                     << ""
                                                     << "The passwords you typed in don't match!" << true << true;
    // A bad address gives a box without icon, resets all boxes to their prompts and moves focus to
    // the address box.
    QTest::newRow("address without @") << "Geheim"
                                       << "Geheim"
                                       << "dora.example.org"
                                       << "Type in a correct eMail address, please." << false << false;
    // Untyped password boxes still hold their prompts; the refusal has no icon and the prompts
    // return.
    QTest::newRow("no password boxes typed") << ""
                                             << ""
                                             << "dora@example.org"
                                             << "Please fill in the password fields." << false << false;
    // 39 characters exceed the 38-character limit and warn, keeping the typed text.
    QTest::newRow("password of 39 characters") << QString(39, u'x') << QString(39, u'x') << "dora@example.org"
                                               << "The password must not be longer than 38 characters." << true << true;
}

void TestFrmUser::refusedEntriesSaveNothing()
{
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, eMail);
    QFETCH(QString, message);
    QFETCH(bool, exclamation);
    QFETCH(bool, boxesKept);
    UserWindow u;
    u.addUsers({"Anna"});
    frmUser& window = u.open();
    const QList<QStringList> before = u.allSlots();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    // Boxes left untyped keep their prompts, and typed captures those too, such as the address
    // prompt in the row without an address.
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
    // No slot changes and the window stays in useredit in every row.
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.mode(), QString("useredit"));
    const QStringList shown = {u.box(1)->text(), u.box(2)->text(), u.box(3)->text()};
    if (boxesKept)
        QCOMPARE(shown, typed);
    else
        QCOMPARE(shown, (QStringList{"Please enter a password.", "Please repeat the password.",
                                     "Please enter email address."}));
    if (message.startsWith("Type in"))
        QCOMPARE(window.focusWidget(), u.box(3));
}

void TestFrmUser::editingOnlyTheAddressKeepsThePassword_data()
{
    QTest::addColumn<QString>("storedPassword");
    QTest::newRow("a password") << scrambled(QStringLiteral("Anna-ä"));
    QTest::newRow("the empty password") << QString();
    QTest::newRow("a damaged stored text") << "3A1"; // kept as it is, not turned into an empty password
}

void TestFrmUser::editingOnlyTheAddressKeepsThePassword()
{
    QFETCH(QString, storedPassword);
    UserWindow u;
    u.addUsers({"Anna", "Bert"});
    // Overwrites slot 2's password text with the row's value as it is, without scrambling.
    u.users.SaveUser("Bert", storedPassword, "bert@example.org", 2);
    frmUser& window = u.open();
    u.select(1);
    // Edit fills box 3 with the stored address and puts focus on box 1.
    u.click("cmdEditUser");
    QCOMPARE(u.box(3)->text(), QString("bert@example.org"));
    QCOMPARE(window.focusWidget(), u.box(1));
    // End and eleven backspaces remove the 11-character domain after the @, which is then typed
    // anew.
    QTest::keyClick(u.box(3), Qt::Key_End);
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(u.box(3), Qt::Key_Backspace);
    u.type(3, "example.net");
    u.click("cmdOK3");
    // The password boxes were never typed, so the stored password text is kept exactly, whatever
    // it was.
    QCOMPARE(u.slot(2), (QStringList{"Bert", storedPassword, "bert@example.net"}));
    QCOMPARE(u.mode(), QString("normal"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::editingWithoutTypingSavesNothing()
{
    UserWindow u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    // Written after the window opened, yet Edit shows it, so the address is read when Edit is
    // pressed, with its case kept.
    u.store.SaveSetting("User1", "eMail", "Anna@Example.org");
    const QList<QStringList> before = u.allSlots();
    u.select(0);
    u.click("cmdEditUser");
    QCOMPARE(u.box(3)->text(), QString("Anna@Example.org"));
    // OK3 without any typing returns to normal and changes no slot, not even the address.
    u.click("cmdOK3");
    QCOMPARE(u.mode(), QString("normal"));
    QCOMPARE(u.allSlots(), before);
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::reminderStoresLeerAndAddressFollows()
{
    UserWindow u;
    u.addUsers({"Anna"});
    u.open();
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    u.type(1, "Geheim");
    u.type(2, "Geheim");
    // Both passwords are typed, and the address box still holds its prompt.
    u.click("cmdOK3");
    // The missing address only reminds, without an icon: name and scrambled password are already
    // saved and the address field holds "leer".
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("Please fill in the eMail field."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Geheim"), "leer"}));
    QCOMPARE(u.mode(), QString("useredit"));
    QCOMPARE(u.box(3)->text(), QString("Please enter email address."));

    // The second OK3 saves the address alone and shows no further box.
    u.type(3, "dora@example.org");
    u.click("cmdOK3");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(u.slot(2), (QStringList{"Dora", scrambled("Geheim"), "dora@example.org"}));
    QCOMPARE(u.mode(), QString("normal"));
}

void TestFrmUser::sixteenUsersAreTheLimit()
{
    UserWindow u;
    QStringList names;
    for (int i = 1; i <= MAX_USERS; ++i)
        names.append(QStringLiteral("user%1").arg(i));
    u.addUsers(names);
    u.open();
    // With all MAX_USERS slots taken, New User warns and stays in normal.
    u.click("cmdNewUser");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("No more new users."));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(u.mode(), QString("normal"));

    // One user fewer leaves room for one more.
    u.select(15);
    // Deleting the user at list position 15 frees a slot, so New User now enters newuser without a
    // second box.
    u.click("cmdDelUser");
    u.click("cmdNewUser");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(u.mode(), QString("newuser"));
}

// New User is disabled during useredit, so clicking it keeps the typed text and adds no list
// entry.
void TestFrmUser::lockedNewUserDoesNothing()
{
    UserWindow u;
    u.addUsers({"Anna"});
    u.open();
    u.select(0);
    u.click("cmdEditUser");
    u.type(1, "Neu");
    u.click("cmdNewUser");
    QCOMPARE(u.mode(), QString("useredit"));
    QCOMPARE(u.box(1)->text(), QString("Neu"));
    QCOMPARE(u.list()->count(), 1);
    QVERIFY(m_boxes.isEmpty());
}

void TestFrmUser::editAndDeleteNeedAMarkedUser()
{
    UserWindow u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    const QList<QStringList> before = u.allSlots();
    // Edit with nothing selected warns; Delete after New User warns too, since New User cleared
    // the selection.
    u.click("cmdEditUser");
    u.click("cmdNewUser"); // clears the selection, also in mode "newuser"
    u.click("cmdDelUser");
    QCOMPARE(m_boxes.size(), 2);
    for (const MessageBox::Shown& box : m_boxes) {
        QCOMPARE(box.text, QString("Please mark a user!"));
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    QCOMPARE(u.allSlots(), before);
    QCOMPARE(u.list()->count(), 2);
}

void TestFrmUser::deleteMovesLaterUsersDown_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("position");
    QTest::newRow("first of three") << 3 << 0;
    QTest::newRow("slot 3 of 16") << 16 << 2;
    QTest::newRow("the only user") << 1 << 0;
}

void TestFrmUser::deleteMovesLaterUsersDown()
{
    QFETCH(int, users);
    QFETCH(int, position);
    UserWindow u;
    QStringList names;
    for (int i = 1; i <= users; ++i)
        names.append(QStringLiteral("user%1").arg(i));
    u.addUsers(names);
    frmUser& window = u.open();
    // Drops the deleted slot and puts an empty triple at index users - 1, the slot freed at the
    // end: for 3 users deleting position 0 gives user2, user3 and then "leer" from slot 3 on; for
    // 16 users deleting position 2 moves users 4 to 16 down and empties slot 16.
    QList<QStringList> expected = u.allSlots();
    expected.removeAt(position);
    expected.insert(users - 1, {"leer", "leer", "leer"});
    u.select(position);
    u.click("cmdDelUser");
    QCOMPARE(u.allSlots(), expected);
    names.removeAt(position);
    QCOMPARE(u.listed(), names);
    // The caption counts one fewer, and no selection remains.
    QCOMPARE(window.windowTitle(), QStringLiteral("User: %1").arg(users - 1));
    QVERIFY(u.list()->selectedItems().isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

// Deleting the user being edited drops the typed passwords: the window returns to normal and the
// next user moves to slot 1 with its original password.
void TestFrmUser::deletingTheEditedUserEndsTheEntry()
{
    UserWindow u;
    u.addUsers({"Anna", "Bert"});
    u.open();
    u.select(0);
    u.click("cmdEditUser");
    u.type(1, "Neu");
    u.type(2, "Neu");
    u.click("cmdDelUser");
    QCOMPARE(u.mode(), QString("normal"));
    QCOMPARE(u.listed(), QStringList{"Bert"});
    QCOMPARE(u.slot(1), (QStringList{"Bert", scrambled("Bertpw"), "bert@example.org"}));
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
    UserWindow u;
    u.addUsers({"Anna"});
    frmUser& window = u.open();
    // frmUser is a QDialog; counting finished shows that both ways end the dialog exactly once.
    QSignalSpy finished(&window, &QDialog::finished);
    u.click("cmdNewUser");
    u.type(1, "Dora");
    u.click("cmdOK2");
    if (throughFrame)
        window.close();
    else
        u.click("cmdOKUser");
    QCOMPARE(finished.size(), 1);
    QVERIFY(!window.isVisible());
    // The name confirmed by OK2 was only listed, so leaving the window drops it and slot 2 stays
    // empty.
    QCOMPARE(u.slot(2), (QStringList{"leer", "leer", "leer"}));
}

ROOM_TEST_MAIN(TestFrmUser)
#include "tst_frmuser.moc"
