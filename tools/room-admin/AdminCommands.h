#pragma once

#include <QString>

#include <variant>

struct AdminCommand;

// Carries out a command on the server's settings store; returns the exit status: 0 done, 1 refused,
// 128 + N ended by signal N. Refusals are one line on standard error.
int RunAdminCommand(const AdminCommand& command);

// The password of a command (see PasswordInput), or the exit status when there is none.
std::variant<QString, int> AskPassword();
