#pragma once

#include "UnitModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class PtyLink;
class QSocketNotifier;

// Runs the unit model on the line: bytes from the link go in, answers go out, and every byte and state
// change is printed at once, one line each, for the people and scripts watching. Standard input takes
// operator commands, one per line.
class UnitSimulator : public QObject
{
    Q_OBJECT

public:
    UnitSimulator(const UnitOptions& options, PtyLink& link, bool quiet, QObject* parent = nullptr);

    void start();

private:
    void onByte(char byte);
    void onDeadline();
    void readStandardInput();
    void deliver(const UnitOutput& output);
    void schedule();
    void print(const QString& line) const;
    void printByte(const char* direction, char byte) const;

    QElapsedTimer m_clock;
    UnitModel m_model;
    PtyLink& m_link;
    bool m_quiet;
    QTimer m_deadline;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_pendingInput;
};
