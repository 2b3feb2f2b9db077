#include "PasswordInput.h"

#include "LineReader.h"
#include "Terminal.h"

#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

void writeError(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// The lines of standard input one at a time, until its end or, on a terminal, a signal that ends the program.
class InputLines
{
public:
    explicit InputLines(bool terminal) : m_reader(STDIN_FILENO)
    {
        QObject::connect(&m_reader, &LineReader::lineRead, &m_loop, [this](const QString& line) {
            m_lines.append(line);
            m_loop.quit();
        });
        QObject::connect(&m_reader, &LineReader::ended, &m_loop, [this] {
            m_ended = true;
            m_loop.quit();
        });
        // The echo must come back before the program ends, so a signal ends it in ordinary code.
        if (terminal) {
            m_signals = std::make_unique<SignalNotifier>();
            QObject::connect(m_signals.get(), &SignalNotifier::received, &m_loop, [this](int signal) {
                m_signal = signal;
                m_loop.quit();
            });
        }
    }

    std::optional<QString> next()
    {
        if (m_lines.isEmpty() && !m_ended && m_signal == 0)
            m_loop.exec();
        if (m_signal != 0 || m_lines.isEmpty())
            return std::nullopt;
        return m_lines.takeFirst();
    }
    int signal() const { return m_signal; }

private:
    QEventLoop m_loop;
    LineReader m_reader;
    std::unique_ptr<SignalNotifier> m_signals;
    QStringList m_lines;
    bool m_ended = false;
    int m_signal = 0;
};

} // namespace

PasswordInput::Result PasswordInput::read(const QString& rules)
{
    const bool terminal = Terminal::isTerminal(STDIN_FILENO);
    InputLines input(terminal);
    if (!terminal) {
        const std::optional<QString> line = input.next();
        return line ? Result{Status::Read, *line} : Result{};
    }

    EchoOff echoOff(STDIN_FILENO);
    writeError(qPrintable(rules + u'\n'));
    std::optional<QString> typed[2];
    const char* const prompts[2] = {"Password: ", "Repeat the password: "};
    for (int i = 0; i < 2; ++i) {
        writeError(prompts[i]);
        typed[i] = input.next();
        writeError("\n"); // the Enter that was not echoed
        if (!typed[i])
            return input.signal() != 0 ? Result{Status::Interrupted, {}, input.signal()} : Result{};
    }
    if (*typed[0] != *typed[1])
        return {Status::Differs, {}};
    return {Status::Read, *typed[0]};
}
