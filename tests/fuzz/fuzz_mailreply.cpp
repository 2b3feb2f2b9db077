// SMTP replies of any content: the reply wait's judgement of a reply that begins with the awaited code,
// and the mail window's rows for any text of any line kind. One row and one List1 entry per line; no row
// holds a line break; a judged reply empties the reply buffer.
#include "FakeNetworkProbe.h"
#include "FuzzApplication.h"
#include "MockClock.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "mail/MailProgress.h"
#include "mail/Mailer.h"
#include "platform/Timing.h"
#include "platform/Windows1252.h"
#include "server/ServerCore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

const char* const Codes[] = {"220", "250", "354", "221"};

// Rows a text gives: one per CR LF-ended line, and one for a last piece without its line end.
qsizetype expectedRows(const QString& text)
{
    const qsizetype ends = text.count(QStringLiteral("\r\n"));
    return ends + (text.isEmpty() || text.endsWith(QStringLiteral("\r\n")) ? 0 : 1);
}

void checkRows(const MailProgress& window, qsizetype before, const QString& text, int kind)
{
    FUZZ_CHECK(window.rows().size() - before == expectedRows(text));
    for (qsizetype i = before; i < window.rows().size(); ++i) {
        FUZZ_CHECK(!window.rows()[i].text.contains(QStringLiteral("\r\n")));
        FUZZ_CHECK(window.rows()[i].kind == kind);
    }
    FUZZ_CHECK(window.List1().size() == window.rows().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    static TestFolder folder;
    static MockClock clock;
    static FakeNetworkProbe probe;
    static RecordingView view;
    static ServerCore server(folder.path(), view, clock, probe, Timing());
    Mailer& mail = server.mail();

    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, 4);
    const QString code = QString::fromLatin1(Codes[input.ConsumeIntegralInRange(0, 3)]);
    const QString text = Windows1252::decode(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));

    // The window is used without running events, so its start timer never gets to send anything.
    MailProgress& window = mail.LoadMailWindow();
    window.clearGrid();
    window.clearList();

    qsizetype before = window.rows().size();
    mail.ShowMailProgress(text, kind);
    checkRows(window, before, text, kind);

    // A reply that begins with the awaited code is judged at once, before any event runs.
    mail.ReplyBuffer = code + text;
    before = window.rows().size();
    FUZZ_CHECK(mail.WaitForReply(code));
    FUZZ_CHECK(mail.ReplyBuffer.isEmpty());
    checkRows(window, before, QStringLiteral("Receiving: ") + code + text, 1);
    window.clearGrid();
    window.clearList();
    return 0;
}
