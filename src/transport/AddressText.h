#pragma once

#include <QString>

class QHostAddress;

// A peer's address as the log and the caption show it: an IPv4 address in dotted form also when it came
// mapped into IPv6.
QString addressText(const QHostAddress& address);
