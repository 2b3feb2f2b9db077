/*
 * Drives UnitModel through its byte interface using millisecond times passed in by the caller, so
 * timing is tested without a real clock. receive(byte, now) returns the bytes the model answers,
 * advance(now) lets due events happen, and nextDeadline() says when the next one falls due.
 * Table-driven rows pair a received byte string with the exact answer bytes and the port state
 * left behind. Other tests cover motor runs that end after motorMs, a reset notice sent
 * ResetNoticeDelayMs after the reset, a fire that starts after a delay, and the text command
 * interface with its rejection notes.
 */
#include "TestMain.h"
#include "UnitModel.h"

// Lets UnitOptions be a column type in QTest data rows; addColumn<UnitOptions> needs it registered
// as a metatype.
Q_DECLARE_METATYPE(UnitOptions)

namespace {

// Gives default options with the one bool member named by a pointer to member set to true, so a
// row shows the single flag it changes, e.g. with(&UnitOptions::silent).
UnitOptions with(bool UnitOptions::*flag)
{
    UnitOptions options;
    options.*flag = true;
    return options;
}

// Gives default options except for the temperature; the row "temperature option" shows '>' then
// answered with it, 200 as 0xc8.
UnitOptions withTemperature(int temperature)
{
    UnitOptions options;
    options.temperature = temperature;
    return options;
}

} // namespace

class TestUnitModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void motorRuns_data();
    void motorRuns();
    void resetNoticeComesLater_data();
    void resetNoticeComesLater();
    void fireAfterDelay();
    void commands_data();
    void commands();
};

void TestUnitModel::answers_data()
{
    QTest::addColumn<UnitOptions>("options");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<int>("portState");

    // All bytes arrive at the same moment, so motors are still running when asked.
    QTest::newRow("greeting") << UnitOptions{} << QByteArray("a") << QByteArray("B") << 0;
    QTest::newRow("refused greeting") << with(&UnitOptions::refuse) << QByteArray("a") << QByteArray("E") << 0;
    QTest::newRow("sign-off and stray bytes unanswered") << UnitOptions{} << QByteArray("<x!") << QByteArray() << 0;
    // In these rows the byte answered to '=' equals the expected portState, e.g. 0x0f and 15, 0x0a
    // and 10.
    QTest::newRow("all switches on") << UnitOptions{} << QByteArray("0246=") << QByteArray("\x0f") << 15;
    QTest::newRow("switch 3 on and off") << UnitOptions{} << QByteArray("4045=") << QByteArray("\x01") << 1;
    QTest::newRow("switches 2 and 4") << UnitOptions{} << QByteArray("26=") << QByteArray("\x0a") << 10;
    QTest::newRow("all off, then 1 on") << UnitOptions{} << QByteArray("024613570=") << QByteArray("\x01") << 1;
    QTest::newRow("motor 1 leaves for left") << UnitOptions{} << QByteArray(":=") << QByteArray("\x40") << 64;
    QTest::newRow("motor 2 leaves for right") << UnitOptions{} << QByteArray("8=") << QByteArray("\x10") << 16;
    // The explicit length 1 is needed, since QByteArray("\x00") alone stops at the null and would
    // be empty.
    QTest::newRow("motors already home") << UnitOptions{} << QByteArray(";9=") << QByteArray("\x00", 1) << 0;
    QTest::newRow("state 69 sent as it is") << UnitOptions{} << QByteArray("04:=") << QByteArray("E") << 69;
    // The 'B' answers 'a', while '=' gets 'E' although portState reads 1, so with errorState the
    // answer is not the port state.
    QTest::newRow("error state") << with(&UnitOptions::errorState) << QByteArray("0a=") << QByteArray("BE") << 1;
    QTest::newRow("temperature") << UnitOptions{} << QByteArray(">") << QByteArray("\x15") << 0;
    QTest::newRow("temperature option") << withTemperature(200) << QByteArray(">") << QByteArray("\xc8") << 0;
    // Every answer is suppressed, yet the received bytes still change the port state to 1.
    QTest::newRow("silent") << with(&UnitOptions::silent) << QByteArray("a0=>") << QByteArray() << 1;
    // The state reads 0 at once although motors were started before the reset; the reset's notice
    // is checked separately.
    QTest::newRow("reset clears at once") << UnitOptions{} << QByteArray("06:8?=") << QByteArray("\x00", 1) << 0;
}

void TestUnitModel::answers()
{
    QFETCH(UnitOptions, options);
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, answers);
    QFETCH(int, portState);

    UnitModel model(options);
    // Every byte carries time 0, so no motor run can finish between bytes; the answers are joined
    // in the order they were produced.
    QByteArray sent;
    for (char byte : received)
        sent += model.receive(byte, 0).bytes;
    QCOMPARE(sent, answers);
    QCOMPARE(int(model.portState()), portState);
}

void TestUnitModel::motorRuns_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<char>("command");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("arrived");

    QTest::newRow("motor 1 left") << QByteArray() << ':' << 64 << 192;
    QTest::newRow("motor 1 right") << QByteArray(":") << ';' << 128 << 0;
    QTest::newRow("motor 2 right") << QByteArray() << '8' << 16 << 48;
    QTest::newRow("motor 2 left") << QByteArray("8") << '9' << 32 << 0;
    QTest::newRow("motor 1 already right") << QByteArray() << ';' << 0 << 0;
    QTest::newRow("motor 2 already right") << QByteArray("8") << '8' << 48 << 48;
}

void TestUnitModel::motorRuns()
{
    QFETCH(QByteArray, before);
    QFETCH(char, command);
    QFETCH(int, running);
    QFETCH(int, arrived);

    UnitOptions options;
    // With 3000 ms runs, the checks at start + 2999 and start + 3000 bracket the arrival exactly.
    options.motorMs = 3000;
    UnitModel model(options);
    for (char byte : before)
        model.receive(byte, 0);
    // Any run started by `before` at time 0 ends by 3000, so the command at 10000 starts from a
    // settled state.
    model.advance(3000);

    const qint64 start = 10000;
    QVERIFY(model.receive(command, start).bytes.isEmpty());
    QCOMPARE(int(model.portState()), running);
    // A deadline exists only when the command starts a run; rows where running equals arrived
    // (motor already there) schedule nothing.
    QCOMPARE(model.nextDeadline().has_value(), running != arrived);
    model.advance(start + 2999);
    QCOMPARE(int(model.portState()), running);
    // Arrival counts from exactly start + motorMs, inclusive.
    model.advance(start + 3000);
    QCOMPARE(int(model.portState()), arrived);
    QVERIFY(!model.nextDeadline());
}

void TestUnitModel::resetNoticeComesLater_data()
{
    QTest::addColumn<UnitOptions>("options");
    QTest::addColumn<QByteArray>("notice");
    QTest::addColumn<QByteArray>("greetingAnswer"); // to the server's "a" after the notice

    QTest::newRow("talking") << UnitOptions{} << QByteArray("N") << QByteArray("B");
    QTest::newRow("silent") << with(&UnitOptions::silent) << QByteArray() << QByteArray();
}

void TestUnitModel::resetNoticeComesLater()
{
    QFETCH(UnitOptions, options);
    QFETCH(QByteArray, notice);
    QFETCH(QByteArray, greetingAnswer);

    UnitModel model(options);
    model.receive('0', 0);
    model.receive(':', 0);
    // A reset at 1000 answers nothing at once and clears the state; its only pending event is the
    // notice.
    QVERIFY(model.receive('?', 1000).bytes.isEmpty());
    QCOMPARE(int(model.portState()), 0);
    QCOMPARE(model.nextDeadline(), std::optional<qint64>(1000 + UnitModel::ResetNoticeDelayMs));
    QVERIFY(model.advance(1000 + UnitModel::ResetNoticeDelayMs - 1).bytes.isEmpty());
    // advance returns the notice bytes due by that time: "N" normally, nothing when silent.
    QCOMPARE(model.advance(1000 + UnitModel::ResetNoticeDelayMs).bytes, notice);
    QVERIFY(!model.nextDeadline()); // the interrupted motor run does not come back
    QCOMPARE(int(model.portState()), 0);
    // After the notice the model greets again as usual, or stays quiet when silent.
    QCOMPARE(model.receive('a', 1200).bytes, greetingAnswer);
}

void TestUnitModel::fireAfterDelay()
{
    UnitOptions options;
    options.fireAfterMs = 5000;
    // The second argument is the creation time, so the fire falls due at 1000 + 5000 = 6000.
    UnitModel model(options, 1000);
    QCOMPARE(model.nextDeadline(), std::optional<qint64>(6000));
    // One millisecond early, '>' still gets the default reading 0x15, the same 21 that commands()
    // expects by default.
    QCOMPARE(model.receive('>', 5999).bytes, QByteArray("\x15"));
    // From 6000 on, the reading is "T" (84 in ASCII, the value the "fire" command row expects).
    QCOMPARE(model.receive('>', 6000).bytes, QByteArray("T"));
    model.receive('?', 7000);
    // The reset notice fell due before the request; the fire outlasts the reset.
    QCOMPARE(model.receive('>', 8000).bytes, QByteArray("NT"));
}

void TestUnitModel::commands_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("portState");
    QTest::addColumn<int>("temperatureAnswer");
    QTest::addColumn<int>("rejected");

    QTest::newRow("switch on") << QStringList{"switch 2 on"} << 2 << 21 << 0;
    QTest::newRow("switch off") << QStringList{"switch 2 on", "switch 2 off"} << 0 << 21 << 0;
    QTest::newRow("motors") << QStringList{"motor 5 left", "  motor 6   right "} << 240 << 21 << 0;
    QTest::newRow("temperature") << QStringList{"temp 30"} << 0 << 30 << 0;
    QTest::newRow("fire") << QStringList{"fire"} << 0 << 84 << 0;
    QTest::newRow("reset") << QStringList{"switch 1 on", "motor 5 left", "reset"} << 0 << 21 << 0;
    // Each of the four lines is rejected, so four notes; 84 is refused although the fire row
    // reports that value.
    QTest::newRow("bad temperatures") << QStringList{"temp 84", "temp 256", "temp -1", "temp x"} << 0 << 21 << 4;
    QTest::newRow("bad ports and words") << QStringList{"switch 5 on", "switch 1 up", "motor 4 left",
                                                        "motor 5 up",  "hello",       "fire now"}
                                         << 0 << 21 << 6;
}

void TestUnitModel::commands()
{
    QFETCH(QStringList, lines);
    QFETCH(int, portState);
    QFETCH(int, temperatureAnswer);
    QFETCH(int, rejected);

    // Default options, so advancing by the default motorMs from time 0 lets every motor command
    // finish before the state is read.
    UnitModel model;
    QStringList notes;
    for (const QString& line : lines)
        notes += model.command(line, 0).notes;
    model.advance(UnitOptions{}.motorMs);
    QCOMPARE(int(model.portState()), portState);
    QCOMPARE(int(model.temperatureAnswer()), temperatureAnswer);
    // Counts the notes that contain "unknown command"; a row expects one per rejected line.
    QCOMPARE(notes.filter(QStringLiteral("unknown command")).size(), rejected);
}

ROOM_TEST_MAIN(TestUnitModel)
#include "tst_unitmodel.moc"
