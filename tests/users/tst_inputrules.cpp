/*
 * Table-driven QtTest slots check what may be stored as a name, a password or an e-mail address:
 * each _data slot declares columns and rows, and QtTest then runs the matching slot once per row,
 * with QFETCH reading that row's values. rules() checks the InputRules functions directly. The
 * other slots check that UserAccounts, AdminAccount, ConfirmUserEntry and UserWindowText report
 * the same refusals and store nothing. Each slot builds its own UserStoreSetup and adds the users
 * it needs.
 */
#include "TestMain.h"
#include "UserStoreSetup.h"
#include "users/AdminAccount.h"
#include "users/InputRules.h"
#include "users/UserEntry.h"

// What may be stored as a name, a password or an address, and the rule a refusal names: the same for the user
// window, the administrator registration and room-admin.
class TestInputRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void accountsRefuseByTheRules_data();
    void accountsRefuseByTheRules();
    void adminRegistrationKeepsTheRules_data();
    void adminRegistrationKeepsTheRules();
    void userWindowNamesTheRule_data();
    void userWindowNamesTheRule();
    void storedAddressBreakingTheRulesIsShownNeverMailed();
};

namespace {

// Picks which InputRules check brokenRule runs, so a single data table can mix rows for all three
// kinds of input.
enum class Field { Address, Name, Password };

// Returns the text of the rule that text breaks, or an empty string when it keeps them all; the
// trailing return is reached only for a value outside the three enumerators.
QString brokenRule(Field field, const QString& text)
{
    switch (field) {
    case Field::Address:
        return InputRules::brokenAddressRule(text);
    case Field::Name:
        return InputRules::brokenNameRule(text);
    case Field::Password:
        return InputRules::brokenPasswordRule(text);
    }
    return {};
}

// Shared rule endings; rules() puts "an e-mail address", "a name" or "a password" in front, so one
// constant serves every field.
const QString ControlCharacters = QStringLiteral("must not contain control characters");
const QString OutsideWindows1252 = QStringLiteral("must not contain letters outside Windows-1252");
const QString Comma = QStringLiteral("must not contain \",\"");

} // namespace

void TestInputRules::rules_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rule"); // the end of the rule named; empty when the text keeps them all
    // 242 'a' characters plus the 12 characters of "@example.org" give 254, the longest accepted
    // address; one more leading "a" makes 255 and breaks the length rule.
    const QString at254 = QString(254 - 12, u'a') + "@example.org";
    QTest::newRow("address") << Field::Address << "anna@example.org"
                             << "";
    QTest::newRow("address of 254") << Field::Address << at254 << "";
    QTest::newRow("address of 255") << Field::Address << "a" + at254 << "must not be longer than 254 characters";
    // This text also holds a blank, angle brackets and two "@", yet the expected rule is the
    // control-character one, so that check is reported before the others.
    QTest::newRow("address with CR LF") << Field::Address << "anna@example.org\r\nrcpt to:<eve@example.org>"
                                        << ControlCharacters;
    QTest::newRow("address with NUL") << Field::Address << QString("anna@example.org") + QChar(0) << ControlCharacters;
    QTest::newRow("address with DEL") << Field::Address << "anna\x7f@example.org" << ControlCharacters;
    // U+0085 counts as a control character and U+00A0 as a blank, so these checks reach past
    // ASCII.
    QTest::newRow("address with a C1 control")
        << Field::Address << QString("anna\u0085@example.org") << ControlCharacters;
    QTest::newRow("address with a blank") << Field::Address << "anna @example.org"
                                          << "must not contain blanks";
    QTest::newRow("address with a no-break space")
        << Field::Address << QString("anna\u00a0@example.org") << "must not contain blanks";
    QTest::newRow("address with <") << Field::Address << "<anna@example.org"
                                    << "must not contain \"<\" or \">\"";
    QTest::newRow("address with >") << Field::Address << "anna@example.org>"
                                    << "must not contain \"<\" or \">\"";
    QTest::newRow("address without @") << Field::Address << "anna.example.org"
                                       << "must contain exactly one \"@\"";
    QTest::newRow("address with two @") << Field::Address << "anna@eve@example.org"
                                        << "must contain exactly one \"@\"";

    QTest::newRow("name") << Field::Name << "Anna"
                          << "";
    // Umlauts and the euro sign lie inside Windows-1252 and pass, while "Ł" and the emoji, a
    // surrogate pair, do not.
    QTest::newRow("name with umlauts and euro") << Field::Name << QString("Jürgen €") << "";
    QTest::newRow("name of 64") << Field::Name << QString(64, u'n') << "";
    QTest::newRow("name of 65") << Field::Name << QString(65, u'n') << "must not be longer than 64 characters";
    // A very long name gets the same length rule as 65 characters.
    QTest::newRow("name of 100,000") << Field::Name << QString(100000, u'n') << "must not be longer than 64 characters";
    QTest::newRow("name with a comma") << Field::Name << "Anna,Bert" << Comma;
    QTest::newRow("name with a tab") << Field::Name << "An\tna" << ControlCharacters;
    QTest::newRow("name outside Windows-1252") << Field::Name << QString("Łukasz") << OutsideWindows1252;
    QTest::newRow("name with an emoji") << Field::Name << QString("Anna \U0001F600") << OutsideWindows1252;

    QTest::newRow("password") << Field::Password << "Secret?"
                              << "";
    QTest::newRow("password with a comma") << Field::Password << "Sec,ret" << Comma;
    QTest::newRow("password with LF") << Field::Password << "Secret\n" << ControlCharacters;
    QTest::newRow("password outside Windows-1252") << Field::Password << QString("Пароль") << OutsideWindows1252;
}

void TestInputRules::rules()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QString, rule);
    // With an empty expected rule, the result must be an empty QString; otherwise it is the
    // field's phrase, a space and the rule ending, e.g. Name with Comma gives "a name must not
    // contain \",\"".
    const QString broken = brokenRule(field, text);
    if (rule.isEmpty()) {
        QCOMPARE(broken, QString());
        return;
    }
    const QString what = field == Field::Address ? "an e-mail address" : field == Field::Name ? "a name" : "a password";
    QCOMPARE(broken, what + ' ' + rule);
}

void TestInputRules::accountsRefuseByTheRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("eMail");
    QTest::addColumn<QString>("rule");
    // Each row breaks one field while the other two hold values that the other rows accept, so the
    // refusal has to name that field.
    QTest::newRow("name") << "Do,ra"
                          << "Geheim"
                          << "dora@example.org"
                          << "a name must not contain \",\"";
    // U+0131, the dotless i, is outside Windows-1252.
    QTest::newRow("password") << "Dora" << QString("Gehe\u0131m") << "dora@example.org"
                              << "a password must not contain letters outside Windows-1252";
    QTest::newRow("address") << "Dora"
                             << "Geheim"
                             << "dora@example.org\r\nrcpt to:<eve@example.org>"
                             << "an e-mail address must not contain control characters";
}

void TestInputRules::accountsRefuseByTheRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, eMail);
    QFETCH(QString, rule);
    UserStoreSetup u;
    u.addUsers({"Anna"});
    // Snapshot of the store file's bytes, compared at the end to show that no refused call wrote
    // anything.
    const QByteArray before = u.storeFile();
    const UserAccounts::Outcome added = u.accounts.addUser(name, password, eMail);
    QCOMPARE(added.result, UserAccounts::Result::BrokenRule);
    QCOMPARE(added.rule, rule);
    // A change of a stored user keeps the same rules for what it changes.
    if (name == "Dora") {
        const UserAccounts::Outcome changed =
            u.accounts.changeUser("Anna", 1, password == "Geheim" ? std::nullopt : std::optional(password),
                                  eMail == "dora@example.org" ? std::nullopt : std::optional(eMail));
        QCOMPARE(changed.result, UserAccounts::Result::BrokenRule);
        QCOMPARE(changed.rule, rule);
    }
    QCOMPARE(u.storeFile(), before);
}

void TestInputRules::adminRegistrationKeepsTheRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("name with a comma") << "chef,in"
                                       << "Geheim";
    QTest::newRow("name of 65") << QString(65, u'c') << "Geheim";
    QTest::newRow("password with a control character") << "chef"
                                                       << "Geh\x1bim";
    QTest::newRow("password outside Windows-1252") << "chef" << QString("Ге");
}

void TestInputRules::adminRegistrationKeepsTheRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    UserStoreSetup u;
    AdminAccount admin(u.store, u.ini);
    // The password is given as both the entry and its repetition, so only the rules can make the
    // registration fail.
    QCOMPARE(admin.Register(name, password, password), AdminAccount::Registration::BrokenRule);
    // The static rule text is the name rule followed by the password rule; each row breaks just
    // one, so one part is empty.
    QCOMPARE(AdminAccount::brokenRule(name, password),
             InputRules::brokenNameRule(name) + InputRules::brokenPasswordRule(password));
    // An empty admin name in the store shows that the refused registration saved nothing.
    QCOMPARE(u.store.GetSetting("Admin", "Name"), QString());
}

void TestInputRules::userWindowNamesTheRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("eMail");
    QTest::addColumn<QString>("message");
    // A missing "@" yields only the general request, while a blank adds the rule text and a full
    // stop; a password rule is shown capitalised, with a full stop and nothing before it.
    QTest::newRow("address without @") << "Geheim"
                                       << "dora.example.org"
                                       << "Type in a correct eMail address, please.";
    QTest::newRow("address with a blank") << "Geheim"
                                          << "dora @example.org"
                                          << "Type in a correct eMail address, please: an e-mail address must not "
                                             "contain blanks.";
    QTest::newRow("password with a comma") << "Geh,eim"
                                           << "dora@example.org"
                                           << "A password must not contain \",\".";
}

void TestInputRules::userWindowNamesTheRule()
{
    QFETCH(QString, password);
    QFETCH(QString, eMail);
    QFETCH(QString, message);
    UserStoreSetup u;
    u.addUsers({"Anna"});
    UserEntry entry;
    entry.name = "Dora";
    entry.password = entry.repeat = password;
    entry.eMail = eMail;
    // All typed flags are set so that ConfirmUserEntry treats the password, its repetition and the
    // address as entered.
    entry.passwordTyped = entry.repeatTyped = entry.eMailTyped = true;
    const EntryOutcome outcome = ConfirmUserEntry(u.users, u.accounts, entry);
    QCOMPARE(outcome.message, message);
    QVERIFY(!outcome.saved);
    // Slot 2 stays free: the refused entry did not take the slot after the one stored user.
    QVERIFY(u.users.isFree(2));
    // The name is checked when it is confirmed, before the entry.
    QCOMPARE(UserWindowText(u.accounts.checkNewName("Do,ra"), "Do,ra", u.accounts),
             QString("A name must not contain \",\"."));
}

void TestInputRules::storedAddressBreakingTheRulesIsShownNeverMailed()
{
    UserStoreSetup u;
    u.addUsers({"Anna", "Bert"});
    const QString forged = "anna@example.org\r\nrcpt to:<eve@example.org>";
    // The forged address is stored through SaveUser, and list() must return it unchanged for
    // display, yet CheckUserEMail turns it down for user 1 while accepting a plain address for
    // user 2.
    u.users.SaveUser("Anna", scrambled("Annapw"), forged, 1);
    QCOMPARE(u.accounts.list().value(0).eMail, forged);
    QVERIFY(!u.users.CheckUserEMail(1, forged));
    QVERIFY(u.users.CheckUserEMail(2, "bert@example.org"));
}

ROOM_TEST_MAIN(TestInputRules)
#include "tst_inputrules.moc"
