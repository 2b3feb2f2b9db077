#pragma once

#include "platform/SignalBridge.h"

#include <QObject>

// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so that a service manager or Ctrl+C ends
// the program through its normal shutdown.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);

signals:
    void terminationRequested();

private:
    SignalBridge m_term;
    SignalBridge m_interrupt;
};
