#pragma once

#include <QLoggingCategory>

// Failures that no window, log or caller hears of go to standard error under the category of their subsystem,
// so that a service's journal shows them and QT_LOGGING_RULES can select them ("roomserver.config.warning").

// Config.ini and the settings store.
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
// The serial line to the unit.
Q_DECLARE_LOGGING_CATEGORY(lcUnit)
// The web client's port and its TLS files.
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
// What the main window would show the operator, from a server that runs without one.
Q_DECLARE_LOGGING_CATEGORY(lcOperator)
