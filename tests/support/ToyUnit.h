#pragma once

#include "PseudoTerminal.h"

#include <QByteArray>

#include <atomic>

// A unit on a pseudo-terminal that carries out switch and motor commands at once (motors arrive without
// moving) and reports its port byte and a temperature of 21 when polled.
class ToyUnit
{
public:
    enum class Kind { Answering, Deaf };

    explicit ToyUnit(Kind kind = Kind::Answering) : m_deaf(kind == Kind::Deaf)
    {
        terminal.setResponder([this](char byte) { return answer(byte); });
    }

    // The command characters that arrived so far, without the greetings and polls.
    QByteArray commands()
    {
        QByteArray received = terminal.readAvailable();
        received.removeIf([](char c) { return !QByteArray("0123456789:;?").contains(c); });
        m_commands += received;
        return m_commands;
    }
    void forgetCommands()
    {
        commands();
        m_commands.clear();
    }

    PseudoTerminal terminal;

private:
    QByteArray answer(char byte)
    {
        if (byte == 'a')
            return "B";
        if (byte == '=')
            return QByteArray(1, char(m_ports.load()));
        if (byte == '>')
            return QByteArray(1, char(21));
        if (m_deaf)
            return {};
        if (byte >= '0' && byte <= '7') {
            const int bit = 1 << ((byte - '0') / 2);
            if ((byte - '0') % 2 == 0)
                m_ports |= bit;
            else
                m_ports &= ~bit;
        }
        constexpr int Motor1 = 192, Motor2 = 48; // port 5 left: both bits set; port 6 left: both clear
        if (byte == ':')
            m_ports |= Motor1;
        if (byte == ';')
            m_ports &= ~Motor1;
        if (byte == '8')
            m_ports |= Motor2;
        if (byte == '9')
            m_ports &= ~Motor2;
        return {};
    }

    bool m_deaf;
    QByteArray m_commands;
    std::atomic<int> m_ports{0};
};
