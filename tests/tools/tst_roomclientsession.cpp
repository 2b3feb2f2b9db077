/*
 * Tests RoomClientSession and RoomCommand without a network by feeding server lines through
 * interpret or receive and command texts through RoomCommand::parse, then reading the state back.
 * serverLines replays earlier lines before the line under test. It then compares the returned
 * Line's text, kind and changed flag with a chosen subset of facts, which are the session's state
 * flattened to key=value strings. Other tests cover CR LF framing and the code page of received
 * bytes, the wire form of commands and login messages, parse errors, which texts fit the wire's
 * code page, and when a received port state confirms a command.
 */
#include "RoomClientSession.h"
#include "TestMain.h"

#include <QMap>

using Kind = RoomClientSession::LineKind;

// This lets QTest::addColumn<Kind> and QFETCH store the enum in data rows.
Q_DECLARE_METATYPE(RoomClientSession::LineKind)

namespace {

// What the session knows, as "key=value" facts a table row can pick from.
QMap<QString, QString> facts(const RoomClientSession& s)
{
    // The array is indexed by int(s.phase()), so these names must follow the order of the Phase
    // values, and every phase needs an entry here.
    static const char* const phases[] = {"Idle", "AwaitingLogin", "LoggedIn", "AwaitingMail", "Refused", "Ended"};
    QMap<QString, QString> f;
    f[QStringLiteral("phase")] = QString::fromLatin1(phases[int(s.phase())]);
    f[QStringLiteral("unit")] = s.unitState();
    f[QStringLiteral("error")] = s.unitError() ? QStringLiteral("yes") : QStringLiteral("no");
    // An unknown time or temperature reads "?". That keeps it distinct from a known but empty
    // value, such as "temp=" after a [TEMP] line with no value.
    f[QStringLiteral("time")] = s.timeKnown() ? s.time() : QStringLiteral("?");
    f[QStringLiteral("temp")] = s.temperatureKnown() ? s.temperature() : QStringLiteral("?");
    f[QStringLiteral("fire")] = s.fire() ? QStringLiteral("yes") : QStringLiteral("no");
    f[QStringLiteral("resets")] = QString::number(s.resets());
    f[QStringLiteral("mail")] = s.mailSent() ? QStringLiteral("sent") : QStringLiteral("no");
    f[QStringLiteral("reason")] = s.disconnectReason();
    // Ports run from 1 to RoomCommand::Ports, and each gives one state fact and one label fact,
    // for example port5 and label5.
    for (int port = 1; port <= RoomCommand::Ports; ++port) {
        f[QStringLiteral("port%1").arg(port)] = s.port(port).state;
        f[QStringLiteral("label%1").arg(port)] = s.port(port).label;
    }
    return f;
}

// Each text gets the CR LF that ends a server line, and all are joined into one chunk, so
// receive() sees what arrives over the connection.
QByteArray lines(const QStringList& texts)
{
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += text.toLatin1() + "\r\n";
    return bytes;
}

} // namespace

class TestRoomClientSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverLines_data();
    void serverLines();
    void framing_data();
    void framing();
    void commands_data();
    void commands();
    void invalidInput_data();
    void invalidInput();
    void loginMessages();
    void fitsWire_data();
    void fitsWire();
    void confirms_data();
    void confirms();
};

// "before" is interpreted first. "expected" lists only the facts that matter for the row, so all
// other facts go unchecked. "changed" says whether the line altered what the client shows; for
// example, a repeated [PORT4]off gives false.
void TestRoomClientSession::serverLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("expected"); // facts after the line

    // A single [AUTHORIZE] after the login message puts the session into LoggedIn, and most rows
    // start from there.
    const QStringList loggedIn{"[AUTHORIZE]"};
    QTest::newRow("login accepted") << QStringList() << "[AUTHORIZE]" << Kind::LoginAccepted << true
                                    << QStringList{"phase=LoggedIn"};
    // A refusal changes the phase but counts as no change, because no displayed state moves.
    QTest::newRow("login refused") << QStringList() << "[ERROR]Unknown User or Password" << Kind::LoginRefused << false
                                   << QStringList{"phase=Refused"};
    // Only the [AUTHORIZE] that answers the login counts. A later one is classed Other.
    QTest::newRow("second authorize is no login")
        << loggedIn << "[AUTHORIZE]" << Kind::Other << false << QStringList{"phase=LoggedIn"};
    QTest::newRow("label") << loggedIn << "[LABEL_PORT5]Shutter" << Kind::Label << true
                           << QStringList{"label5=Shutter", "label1="};
    // An empty label on a port that has no label yet changes nothing.
    QTest::newRow("empty label") << loggedIn << "[LABEL_PORT3]" << Kind::Label << false << QStringList{"label3="};
    // Port 7 is outside 1 to 6, so its label is classed Other and no fact is checked.
    QTest::newRow("label of no port") << loggedIn << "[LABEL_PORT7]Door" << Kind::Other << false << QStringList();
    QTest::newRow("unit on") << loggedIn << "[STATE]UnitOn" << Kind::Status << true << QStringList{"unit=UnitOn"};
    QTest::newRow("unit on repeated") << QStringList{"[STATE]UnitOn"} << "[STATE]UnitOn" << Kind::Status << false
                                      << QStringList{"unit=UnitOn"};
    QTest::newRow("unit off") << QStringList{"[STATE]UnitOn"} << "[STATE]UnitOff" << Kind::Status << true
                              << QStringList{"unit=UnitOff"};
    QTest::newRow("switch on") << loggedIn << "[PORT1]on" << Kind::Status << true << QStringList{"port1=on", "port2="};
    QTest::newRow("switch repeated") << QStringList{"[PORT4]off"} << "[PORT4]off" << Kind::Status << false
                                     << QStringList{"port4=off"};
    QTest::newRow("switch turned off") << QStringList{"[PORT2]on"} << "[PORT2]off" << Kind::Status << true
                                       << QStringList{"port2=off"};
    QTest::newRow("motor moving") << QStringList{"[PORT5]right"} << "[PORT5]movingleft" << Kind::Status << true
                                  << QStringList{"port5=movingleft"};
    QTest::newRow("motor arrived") << QStringList{"[PORT6]movingright"} << "[PORT6]right" << Kind::Status << true
                                   << QStringList{"port6=right"};
    // Ports 1 to 4 accept only on and off. Ports 5 and 6 accept only left, right and the moving
    // forms. A word of the wrong kind is classed Other and leaves the port unknown.
    QTest::newRow("switch word for a motor")
        << loggedIn << "[PORT6]on" << Kind::Other << false << QStringList{"port6="};
    QTest::newRow("motor word for a switch")
        << loggedIn << "[PORT1]left" << Kind::Other << false << QStringList{"port1="};
    // A unit error sets the error flag but keeps the last port states. The next port line clears
    // the flag again.
    QTest::newRow("unit refusal") << QStringList{"[PORT1]on"} << "[ERROR]Error404" << Kind::Status << true
                                  << QStringList{"error=yes", "port1=on"};
    QTest::newRow("refusal repeated") << QStringList{"[ERROR]Error404"} << "[ERROR]Error404" << Kind::Status << false
                                      << QStringList{"error=yes"};
    QTest::newRow("ports again end the refusal") << QStringList{"[PORT1]on", "[ERROR]Error404"} << "[PORT1]on"
                                                 << Kind::Status << true << QStringList{"error=no", "port1=on"};
    QTest::newRow("time") << loggedIn << "[TIME]09:05" << Kind::Status << true << QStringList{"time=09:05"};
    QTest::newRow("time repeated") << QStringList{"[TIME]09:05"} << "[TIME]09:05" << Kind::Status << false
                                   << QStringList{"time=09:05"};
    QTest::newRow("time moves on") << QStringList{"[TIME]09:05"} << "[TIME]09:06" << Kind::Status << true
                                   << QStringList{"time=09:06"};
    QTest::newRow("temperature") << loggedIn << "[TEMP]21" << Kind::Status << true << QStringList{"temp=21", "fire=no"};
    // [TEMP] with nothing after it makes the temperature known but empty. Going from 21 to that,
    // or from unknown to that, counts as a change.
    QTest::newRow("temperature without answer")
        << QStringList{"[TEMP]21"} << "[TEMP]" << Kind::Status << true << QStringList{"temp="};
    QTest::newRow("first temperature without answer")
        << loggedIn << "[TEMP]" << Kind::Status << true << QStringList{"temp="};
    QTest::newRow("temperature repeated")
        << QStringList{"[TEMP]21"} << "[TEMP]21" << Kind::Status << false << QStringList{"temp=21"};
    // Fire keeps the last number. A later plain 21 clears the fire and counts as a change even
    // though the number is the same.
    QTest::newRow("fire") << QStringList{"[TEMP]21"} << "[TEMP]Fire" << Kind::Status << true
                          << QStringList{"fire=yes", "temp=21"};
    QTest::newRow("fire repeated") << QStringList{"[TEMP]Fire"} << "[TEMP]Fire" << Kind::Status << false
                                   << QStringList{"fire=yes"};
    QTest::newRow("same temperature after the fire") << QStringList{"[TEMP]21", "[TEMP]Fire"} << "[TEMP]21"
                                                     << Kind::Status << true << QStringList{"fire=no", "temp=21"};
    // Resets are counted, and each one is a change even when repeated: two Reset lines give
    // resets=2.
    QTest::newRow("reset notice") << QStringList{"[STATE]Reset"} << "[STATE]Reset" << Kind::Notice << true
                                  << QStringList{"resets=2"};
    // A STATE word other than UnitOn, UnitOff or Reset is classed Other and leaves the unit state
    // empty.
    QTest::newRow("other state") << loggedIn << "[STATE]Sleeping" << Kind::Other << false << QStringList{"unit="};
    // Mailer lines never count as a change, and only "Mail sent" sets mail=sent.
    QTest::newRow("mail under way") << QStringList() << "[MAILER]Sending mail...." << Kind::Mailer << false
                                    << QStringList{"mail=no"};
    QTest::newRow("mail sent") << QStringList() << "[MAILER]Mail sent" << Kind::Mailer << false
                               << QStringList{"mail=sent"};
    QTest::newRow("mail failed") << QStringList() << "[MAILER]An error occured while sending mail" << Kind::Mailer
                                 << false << QStringList{"mail=no"};
    // [DISCONNECT] ends the session. Any text after the tag becomes the reason, which is empty for
    // the answer to quit.
    QTest::newRow("answer to quit") << loggedIn << "[DISCONNECT]" << Kind::Disconnect << false
                                    << QStringList{"phase=Ended", "reason="};
    QTest::newRow("shutdown") << loggedIn << "[DISCONNECT]due to service work" << Kind::Disconnect << false
                              << QStringList{"phase=Ended", "reason=due to service work"};
    QTest::newRow("unknown command") << loggedIn << "Unknown Command." << Kind::Other << false << QStringList();
    // "Login first" is not a refusal, so the phase stays AwaitingLogin.
    QTest::newRow("login first") << QStringList() << "[ERROR]Unknown Command! Login first!" << Kind::Other << false
                                 << QStringList{"phase=AwaitingLogin"};
}

void TestRoomClientSession::serverLines()
{
    QFETCH(QStringList, before);
    QFETCH(QString, line);
    QFETCH(Kind, kind);
    QFETCH(bool, changed);
    QFETCH(QStringList, expected);

    RoomClientSession session;
    // loginMessage puts every row into AwaitingLogin before the earlier lines are replayed.
    session.loginMessage(QStringLiteral("Anna"), QStringLiteral("Secret"));
    for (const QString& earlier : std::as_const(before))
        session.interpret(earlier);
    const RoomClientSession::Line result = session.interpret(line);
    QCOMPARE(result.text, line);
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.changed, changed);
    const QMap<QString, QString> known = facts(session);
    for (const QString& fact : std::as_const(expected)) {
        // Each expected fact is split at its first "=". The key must exist in facts(), so a
        // mistyped key fails instead of comparing against an empty value.
        const QString key = fact.section(u'=', 0, 0);
        QVERIFY2(known.contains(key), qPrintable(key));
        QCOMPARE(key + u'=' + known.value(key), fact);
    }
}

// A line ends only at CR LF, even when the pair is split across pieces. A bare LF stays inside the
// line, and a partial line is held back until its end arrives. The Windows-1252 row checks that
// single bytes decode to ü and € in that code page.
void TestRoomClientSession::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("received");

    QTest::newRow("two lines at once") << QList<QByteArray>{"[STATE]UnitOn\r\n[PORT1]on\r\n"}
                                       << QStringList{"[STATE]UnitOn", "[PORT1]on"};
    QTest::newRow("line in two pieces") << QList<QByteArray>{"[PORT1]", "on\r\n"} << QStringList{"[PORT1]on"};
    QTest::newRow("line end split") << QList<QByteArray>{"[PORT1]on\r", "\n[PORT2]", "off\r\n"}
                                    << QStringList{"[PORT1]on", "[PORT2]off"};
    QTest::newRow("unfinished line waits") << QList<QByteArray>{"[TIME]12:00\r\n[TEMP]2"} << QStringList{"[TIME]12:00"};
    QTest::newRow("bare line feed is no line end") << QList<QByteArray>{"a\nb\r\n"} << QStringList{"a\nb"};
    QTest::newRow("empty line") << QList<QByteArray>{"\r\n"} << QStringList{""};
    QTest::newRow("Windows-1252") << QList<QByteArray>{"[LABEL_PORT1]K\xFC"
                                                       "che \x80\r\n"}
                                  << QStringList{QStringLiteral("[LABEL_PORT1]Küche €")};
}

void TestRoomClientSession::framing()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, received);
    RoomClientSession session;
    QStringList texts;
    // All pieces go in order to one session, so its buffer carries partial lines from one call to
    // the next. The texts of every returned line are collected.
    for (const QByteArray& piece : std::as_const(pieces)) {
        for (const RoomClientSession::Line& line : session.receive(piece))
            texts.append(line.text);
    }
    QCOMPARE(texts, received);
}

// Ports 1 to 4 map to SWITCH1 to SWITCH4, port 5 to MOTOR1 and port 6 to MOTOR2. Words are matched
// regardless of case and split at any run of blanks or tabs. "help" is handled by the client
// itself and sends no bytes.
void TestRoomClientSession::commands_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("switch 1 on") << "1 on" << QByteArray("[SWITCH1]on\r\n");
    QTest::newRow("switch 2 off") << "2 off" << QByteArray("[SWITCH2]off\r\n");
    QTest::newRow("switch 3, capitals and blanks") << "  3   ON " << QByteArray("[SWITCH3]on\r\n");
    QTest::newRow("switch 4 off, tab") << "4\toff" << QByteArray("[SWITCH4]off\r\n");
    QTest::newRow("port 5 is motor 1") << "5 left" << QByteArray("[MOTOR1]left\r\n");
    QTest::newRow("motor 1 right") << "5 Right" << QByteArray("[MOTOR1]right\r\n");
    QTest::newRow("port 6 is motor 2") << "6 left" << QByteArray("[MOTOR2]left\r\n");
    QTest::newRow("motor 2 right") << "6 right" << QByteArray("[MOTOR2]right\r\n");
    QTest::newRow("reset") << "RESET" << QByteArray("[RESET]\r\n");
    QTest::newRow("quit") << "quit" << QByteArray("[DISCONNECT]\r\n");
    QTest::newRow("help stays here") << "help" << QByteArray();
}

void TestRoomClientSession::commands()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, wire);
    QString error;
    const std::optional<RoomCommand> command = RoomCommand::parse(input, &error);
    // On failure, parse returns no value and writes the reason into error, which is printed if the
    // row fails.
    QVERIFY2(command, qPrintable(error));
    RoomClientSession session;
    QCOMPARE(session.commandMessage(*command), wire);
    // Only the quit command marks the session as quitting.
    QCOMPARE(session.quitRequested(), wire == "[DISCONNECT]\r\n");
    // What the client shows of a command reads back as the same command.
    QCOMPARE(RoomCommand::parse(command->text(), nullptr)->wireLine(), command->wireLine());
}

// Text that does not start with a number, or that has extra words after "reset", is an unknown
// command, quoted in the message. A number outside 1 to 6 is named in the error, negative ones
// included. After that come the word count and whether the word suits the port's kind.
void TestRoomClientSession::invalidInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << "   "
                           << "empty command";
    QTest::newRow("unknown word") << "jump"
                                  << "unknown command \"jump\" (type help)";
    QTest::newRow("word first") << "on 1"
                                << "unknown command \"on 1\" (type help)";
    QTest::newRow("reset with argument") << "reset now"
                                         << "unknown command \"reset now\" (type help)";
    QTest::newRow("port 0") << "0 on"
                            << "there is no port 0: ports are 1 to 6";
    QTest::newRow("port 7") << "7 left"
                            << "there is no port 7: ports are 1 to 6";
    QTest::newRow("negative port") << "-1 on"
                                   << "there is no port -1: ports are 1 to 6";
    QTest::newRow("switch without word") << "1"
                                         << "port 1 needs on or off";
    QTest::newRow("switch with two words") << "2 on off"
                                           << "port 2 needs on or off";
    QTest::newRow("switch moved") << "1 left"
                                  << "port 1 is a switch: use on or off";
    QTest::newRow("motor switched") << "5 on"
                                    << "port 5 is a motor: use left or right";
    // Prefixes are not accepted, so "lef" does not mean "left".
    QTest::newRow("motor half a word") << "6 lef"
                                       << "port 6 is a motor: use left or right";
}

void TestRoomClientSession::invalidInput()
{
    QFETCH(QString, input);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!RoomCommand::parse(input, &why));
    QCOMPARE(why, error);
}

void TestRoomClientSession::loginMessages()
{
    RoomClientSession session;
    // A new session is Idle. loginMessage moves it to AwaitingLogin and loginDataRequest moves it
    // to AwaitingMail.
    QCOMPARE(session.phase(), RoomClientSession::Phase::Idle);
    // No line end: the server would take it as part of the password.
    QCOMPARE(session.loginMessage(QStringLiteral("Jürgen"), QStringLiteral("Geheim€")),
             QByteArray("[AUTHORIZE]J\xFCrgen,Geheim\x80"));
    QCOMPARE(session.phase(), RoomClientSession::Phase::AwaitingLogin);

    RoomClientSession mail;
    // The request sends the address alone after [AUTHORIZE], with no comma and no password.
    QCOMPARE(mail.loginDataRequest(QStringLiteral("anna@example.org")), QByteArray("[AUTHORIZE]anna@example.org"));
    QCOMPARE(mail.phase(), RoomClientSession::Phase::AwaitingMail);
    // value(0) avoids indexing past the end if receive returned no line. A refusal of a mail
    // request also ends in Refused.
    QCOMPARE(mail.receive(lines({"[ERROR]Unknown User or Password"})).value(0).kind, Kind::LoginRefused);
    QCOMPARE(mail.phase(), RoomClientSession::Phase::Refused);
}

// A text fits when every character exists in the wire's code page. A literal "?" must count as
// fitting, so a "?" in the text is never taken for a character that failed to encode.
void TestRoomClientSession::fitsWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("plain") << "Anna" << true;
    QTest::newRow("umlauts and euro") << QStringLiteral("Küche €") << true;
    QTest::newRow("question mark itself") << "what?" << true;
    QTest::newRow("outside the code page") << QStringLiteral("Ωmega") << false;
}

void TestRoomClientSession::fitsWire()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(RoomClientSession::fitsWire(text), fits);
}

// A switch is confirmed only when its own port reports the word that was asked for. A motor is
// also confirmed by the moving form in the same direction. Without any state nothing is confirmed
// except reset, which needs none.
void TestRoomClientSession::confirms_data()
{
    QTest::addColumn<QStringList>("state");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("switch on") << QStringList{"[PORT1]on"} << "1 on" << true;
    QTest::newRow("switch still off") << QStringList{"[PORT1]off"} << "1 on" << false;
    // Port 3 reports off here, and port 2's "on" does not count for port 3.
    QTest::newRow("other port on") << QStringList{"[PORT2]on", "[PORT3]off"} << "3 on" << false;
    QTest::newRow("switch turned off") << QStringList{"[PORT4]on", "[PORT4]off"} << "4 off" << true;
    QTest::newRow("no state yet") << QStringList() << "2 off" << false;
    QTest::newRow("motor on its way") << QStringList{"[PORT5]movingleft"} << "5 left" << true;
    QTest::newRow("motor arrived") << QStringList{"[PORT6]right"} << "6 right" << true;
    QTest::newRow("motor the other way") << QStringList{"[PORT5]movingright"} << "5 left" << false;
    QTest::newRow("reset needs no state") << QStringList() << "reset" << true;
}

void TestRoomClientSession::confirms()
{
    QFETCH(QStringList, state);
    QFETCH(QString, command);
    QFETCH(bool, confirmed);
    RoomClientSession session;
    // The state arrives as one CR LF chunk through receive, just as a live connection would
    // deliver it.
    session.receive(lines(state));
    QCOMPARE(session.confirms(*RoomCommand::parse(command, nullptr)), confirmed);
}

ROOM_TEST_MAIN(TestRoomClientSession)
#include "tst_roomclientsession.moc"
