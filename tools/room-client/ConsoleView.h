#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// Where the client writes what it receives. On a terminal ("live") a status block stays at the bottom and
// is redrawn in place, with messages scrolling above it and a prompt below; elsewhere every message is
// one line and the block is never drawn.
class ConsoleView
{
public:
    ConsoleView(std::FILE* out, bool live) : m_out(out), m_live(live) {}

    bool live() const { return m_live; }
    void print(const QString& line);
    // Live: replaces the block on the screen; otherwise nothing.
    void showBlock(const QStringList& block);
    // The terminal echoed a typed line below the block, so the block now starts one line higher.
    void inputLineEchoed();
    // Leaves the last block on the screen without its prompt.
    void finish();

private:
    void erase();
    void draw();
    void write(const QString& text);

    std::FILE* m_out;
    bool m_live;
    QStringList m_block;
    bool m_drawn = false;
    int m_rowsBelowTop = 0; // from the first line of the block down to the cursor
};
