/*
 * Tests what the client displays. StatusBlock::lines turns a session's state into a header, a unit
 * line, one line per port and trailing notices. ConsoleView writes single lines and blocks to a C
 * FILE. Capture hands the view a temporary file and reads back every byte written, so exact
 * terminal control sequences can be compared. The live view redraws its block below each new line,
 * while the line view prints only single lines and writes no blocks.
 */
#include "ConsoleView.h"
#include "RoomClientSession.h"
#include "StatusBlock.h"
#include "TestMain.h"

#include <cstdio>

namespace {

// These are the six label tags a logged-in server sends, one per port.
const QStringList Labels{"[LABEL_PORT1]Light1", "[LABEL_PORT2]Light2",  "[LABEL_PORT3]Light3",
                         "[LABEL_PORT4]Light4", "[LABEL_PORT5]Shutter", "[LABEL_PORT6]Window"};

// Everything a view wrote to its file.
class Capture
{
public:
    // tmpfile opens a temporary update file that is removed when it is closed. If tmpfile fails,
    // the destructor skips fclose.
    Capture() : m_file(std::tmpfile()) {}
    ~Capture()
    {
        if (m_file)
            std::fclose(m_file);
    }
    // Copying is deleted so that the FILE is closed only once.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* file() const { return m_file; }
    QByteArray text() const
    {
        // Rewinding first lets text() read everything from the start, however far the view has
        // written.
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[1024];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            bytes.append(buffer, qsizetype(n));
        return bytes;
    }

private:
    std::FILE* m_file;
};

} // namespace

class TestRoomClientView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void block_data();
    void block();
    void stateTexts_data();
    void stateTexts();
    void liveViewRedrawsInPlace();
    void lineViewPrintsLinesOnly();
};

// Labels are padded to 15 characters; for example, "Shutter" gets eight spaces. An unknown state
// shows "?", an empty or missing label falls back to "Port n", and FIRE replaces the temperature
// number.
void TestRoomClientView::block_data()
{
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("labels only") << Labels << QStringList{"Anna at room:35400",   "Unit: ?   Time: ?   Temperature: ?",
                                                          "  1 Light1         ?", "  2 Light2         ?",
                                                          "  3 Light3         ?", "  4 Light4         ?",
                                                          "  5 Shutter        ?", "  6 Window         ?"};
    QTest::newRow("full state") << Labels + QStringList{"[STATE]UnitOn", "[PORT1]on",   "[PORT2]off",
                                                        "[PORT3]on",     "[PORT4]off",  "[PORT6]movingright",
                                                        "[PORT5]left",   "[TIME]09:05", "[TEMP]21"}
                                << QStringList{"Anna at room:35400",      "Unit: on   Time: 09:05   Temperature: 21",
                                               "  1 Light1         on",   "  2 Light2         off",
                                               "  3 Light3         on",   "  4 Light4         off",
                                               "  5 Shutter        left", "  6 Window         moving right"};
    // A fresh installation sends the tags with empty labels until its room settings are saved once.
    QTest::newRow("empty labels") << QStringList{"[LABEL_PORT1]", "[LABEL_PORT2]Desk", "[LABEL_PORT3]", "[LABEL_PORT4]",
                                                 "[LABEL_PORT5]", "[LABEL_PORT6]",     "[STATE]UnitOn", "[PORT1]on"}
                                  << QStringList{"Anna at room:35400",    "Unit: on   Time: ?   Temperature: ?",
                                                 "  1 Port 1         on", "  2 Desk           ?",
                                                 "  3 Port 3         ?",  "  4 Port 4         ?",
                                                 "  5 Port 5         ?",  "  6 Port 6         ?"};
    // Notices follow the port lines in a fixed order (fire, refusal, resets), whatever order the
    // lines came in. The refusal is still noticed here because no port line came after it.
    QTest::newRow("notices") << QStringList{"[LABEL_PORT1]Lampe Küche", "[STATE]UnitOn", "[PORT1]off",  "[STATE]Reset",
                                            "[ERROR]Error404",          "[STATE]Reset",  "[TIME]23:59", "[TEMP]Fire"}
                             << QStringList{"Anna at room:35400",
                                            "Unit: on   Time: 23:59   Temperature: FIRE",
                                            "  1 Lampe Küche    off",
                                            "  2 Port 2         ?",
                                            "  3 Port 3         ?",
                                            "  4 Port 4         ?",
                                            "  5 Port 5         ?",
                                            "  6 Port 6         ?",
                                            "Notice: FIRE reported by the unit",
                                            "Notice: the unit refused to report its ports (Error404)",
                                            "Notice: the unit reported 2 resets"};
    // One reset is worded in the singular. [TEMP] with no value reads "no answer".
    QTest::newRow("unit off, no temperature answer, one reset")
        << QStringList{"[STATE]UnitOff", "[TIME]00:00", "[TEMP]", "[STATE]Reset"}
        << QStringList{"Anna at room:35400",
                       "Unit: off   Time: 00:00   Temperature: no answer",
                       "  1 Port 1         ?",
                       "  2 Port 2         ?",
                       "  3 Port 3         ?",
                       "  4 Port 4         ?",
                       "  5 Port 5         ?",
                       "  6 Port 6         ?",
                       "Notice: the unit reported a reset"};
}

void TestRoomClientView::block()
{
    QFETCH(QStringList, received);
    QFETCH(QStringList, expected);
    RoomClientSession session;
    for (const QString& line : std::as_const(received))
        session.interpret(line);
    // The header text is passed in and printed unchanged as the first line.
    QCOMPARE(StatusBlock::lines(session, QStringLiteral("Anna at room:35400")), expected);
}

// Moving motor states get a space between the words, an empty state reads "?", and any other state
// passes through unchanged.
void TestRoomClientView::stateTexts_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << ""
                             << "?";
    QTest::newRow("switch") << "on"
                            << "on";
    QTest::newRow("motor at rest") << "left"
                                   << "left";
    QTest::newRow("moving left") << "movingleft"
                                 << "moving left";
    QTest::newRow("moving right") << "movingright"
                                  << "moving right";
}

void TestRoomClientView::stateTexts()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QCOMPARE(StatusBlock::stateText(state), text);
}

void TestRoomClientView::liveViewRedrawsInPlace()
{
    // Each block ends with a "> " prompt. To redraw, the view goes to the start of the line, moves
    // up over the block's lines with ESC [nA, clears below with ESC [J, prints the new line and
    // then repeats the block. After an echoed input line, the two block lines become three lines
    // to move up. finish redraws without the prompt.
    Capture out;
    ConsoleView view(out.file(), true);
    view.print(QStringLiteral("before any block"));
    view.showBlock({QStringLiteral("a"), QStringLiteral("b")});
    view.print(QStringLiteral("[MAILER]x"));
    view.inputLineEchoed(); // the operator typed a command under the prompt
    view.showBlock({QStringLiteral("c")});
    view.finish();
    QCOMPARE(out.text(), QByteArray("before any block\n"
                                    "a\nb\n> "
                                    "\r\x1b[2A\x1b[J[MAILER]x\na\nb\n> "
                                    "\r\x1b[3A\x1b[Jc\n> "
                                    "\r\x1b[1A\x1b[Jc\n"));
}

void TestRoomClientView::lineViewPrintsLinesOnly()
{
    Capture out;
    // With false, showBlock and inputLineEchoed write nothing. print writes each line with a line
    // end in the local 8-bit encoding, which is why the comparison decodes with fromLocal8Bit.
    ConsoleView view(out.file(), false);
    view.showBlock({QStringLiteral("a"), QStringLiteral("b")});
    view.print(QStringLiteral("[PORT1]on"));
    view.inputLineEchoed();
    view.print(QStringLiteral("[LABEL_PORT1]Küche"));
    view.finish();
    QCOMPARE(QString::fromLocal8Bit(out.text()), QStringLiteral("[PORT1]on\n[LABEL_PORT1]Küche\n"));
}

ROOM_TEST_MAIN(TestRoomClientView)
#include "tst_roomclientview.moc"
