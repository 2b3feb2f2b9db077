/*
 * Merges SIGTERM and SIGINT, each caught by its own SignalBridge, into one terminationRequested
 * signal.
 */
#include "platform/TerminationSignals.h"

#include <csignal>

// The bridges are members, so both handlers are set up with this object and given back when it is
// destroyed.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent), m_term(SIGTERM), m_interrupt(SIGINT)
{
    connect(&m_term, &SignalBridge::raised, this, &TerminationSignals::terminationRequested);
    connect(&m_interrupt, &SignalBridge::raised, this, &TerminationSignals::terminationRequested);
}
