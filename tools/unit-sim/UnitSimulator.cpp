/*
 * Drives the model from the pseudo-terminal, standard input and a single-shot timer. Each input,
 * whether a link byte, a due deadline or an operator line, goes to the model with m_clock's
 * elapsed milliseconds, and the result goes to deliver(). deliver() prints notes, writes bytes,
 * then re-arms the timer for the model's next deadline, so the timer follows every state change.
 */
#include "UnitSimulator.h"

#include "PtyLink.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <unistd.h>

UnitSimulator::UnitSimulator(const UnitOptions& options, PtyLink& link, bool quiet, QObject* parent)
    : QObject(parent), m_model(options), m_link(link), m_quiet(quiet)
{
    m_clock.start(); // the model counts milliseconds from here
    m_deadline.setSingleShot(true);
    // Precise timing keeps motor arrivals and the reset notice near their scheduled millisecond.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &UnitSimulator::onDeadline);
    connect(&m_link, &PtyLink::received, this, &UnitSimulator::onByte);
}

void UnitSimulator::start()
{
    // Operator input is only watched from start() on; partial lines wait in m_pendingInput.
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &UnitSimulator::readStandardInput);
    onDeadline(); // a fire due at once
}

void UnitSimulator::onByte(char byte)
{
    printByte("recv", byte);
    deliver(m_model.receive(byte, m_clock.elapsed()));
}

void UnitSimulator::onDeadline()
{
    deliver(m_model.advance(m_clock.elapsed()));
}

void UnitSimulator::readStandardInput()
{
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // Interrupted or would-block reads wait for the next notification; any other error counts
        // as end of input.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        m_input->setEnabled(false); // end of input: the simulator goes on without an operator
        return;
    }
    m_pendingInput.append(buffer, n);
    qsizetype end;
    // Each complete line is cut from the buffer; a trailing fragment without a newline waits for
    // more input.
    while ((end = m_pendingInput.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pendingInput.left(end)).trimmed();
        m_pendingInput.remove(0, end + 1);
        if (!line.isEmpty())
            deliver(m_model.command(line, m_clock.elapsed()));
    }
}

void UnitSimulator::deliver(const UnitOutput& output)
{
    for (const QString& note : output.notes)
        print(note);
    for (char byte : output.bytes) {
        // A byte the link cannot write is reported as lost and not retried.
        if (m_link.write(byte))
            printByte("send", byte);
        else
            printByte("lost", byte);
    }
    schedule();
}

void UnitSimulator::schedule()
{
    const std::optional<qint64> next = m_model.nextDeadline();
    if (!next) {
        m_deadline.stop();
        return;
    }
    // Overdue deadlines clamp to 0 and far ones to the int range; restarting replaces any earlier
    // deadline.
    m_deadline.start(int(std::clamp<qint64>(*next - m_clock.elapsed(), 0, std::numeric_limits<int>::max())));
}

void UnitSimulator::print(const QString& line) const
{
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

void UnitSimulator::printByte(const char* direction, char byte) const
{
    if (m_quiet)
        return;
    const auto value = quint8(byte);
    QString line = QLatin1String(direction) + QLatin1String(" 0x") +
                   QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    // Printable ASCII also shows the character, as in "recv 0x61 'a'".
    if (value >= 0x20 && value < 0x7f)
        line += QStringLiteral(" '%1'").arg(QLatin1Char(byte));
    print(line);
}
