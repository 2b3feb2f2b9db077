#pragma once

#include <QString>

#include <optional>

struct AdminCommand;

// On the service's package, room-admin run by root or by the service's user works on the service's own
// program folder and settings store, as the service's user: root changes to that user first, so that the
// store stays the service's and private to it. Elsewhere, and with another program folder given, nothing
// changes.
namespace ServiceAccount {

// Takes the service's place for the command when it applies; the refusal's text when the user cannot
// be taken on.
std::optional<QString> enter(AdminCommand& command);

} // namespace ServiceAccount
