/*
 * Defines the four logging categories that the header declares.
 */
#include "platform/Diagnostics.h"

Q_LOGGING_CATEGORY(lcConfig, "roomserver.config")
Q_LOGGING_CATEGORY(lcUnit, "roomserver.unit")
Q_LOGGING_CATEGORY(lcWeb, "roomserver.web")
Q_LOGGING_CATEGORY(lcOperator, "roomserver.operator")
