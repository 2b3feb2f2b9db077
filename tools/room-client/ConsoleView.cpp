/*
 * Keeps the live status block at the bottom of the screen by erasing and redrawing it. erase moves
 * the cursor up m_rowsBelowTop lines and clears to the end of the screen. print writes the message
 * where the block was and then draws the block again, and draw records how far below its top the
 * cursor ends. inputLineEchoed must follow every echoed line, or the next erase starts one line
 * too low.
 */
#include "ConsoleView.h"

namespace {

const QString Prompt = QStringLiteral("> ");

} // namespace

void ConsoleView::print(const QString& line)
{
    if (!m_live) {
        write(line + u'\n');
        return;
    }
    erase();
    write(line + u'\n');
    draw();
}

void ConsoleView::showBlock(const QStringList& block)
{
    if (!m_live)
        return;
    m_block = block;
    erase();
    draw();
}

void ConsoleView::inputLineEchoed()
{
    if (m_drawn)
        ++m_rowsBelowTop;
}

void ConsoleView::finish()
{
    if (!m_live || !m_drawn)
        return;
    erase();
    // Rewrites the block without the prompt so that the shell continues on a clean line.
    write(m_block.join(u'\n') + u'\n');
}

void ConsoleView::erase()
{
    if (!m_drawn)
        return;
    // Back to the first line of the block, then clear to the end of the screen.
    QString text = QStringLiteral("\r");
    if (m_rowsBelowTop > 0)
        text += QStringLiteral("\x1b[%1A").arg(m_rowsBelowTop);
    write(text + QStringLiteral("\x1b[J"));
    m_drawn = false;
}

void ConsoleView::draw()
{
    if (m_block.isEmpty())
        return;
    write(m_block.join(u'\n') + u'\n' + Prompt);
    // The prompt sits on the line after the block, so the cursor is block-size lines below the
    // top, for example 3 for a three-line block.
    m_rowsBelowTop = int(m_block.size());
    m_drawn = true;
}

void ConsoleView::write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fflush(m_out);
}
