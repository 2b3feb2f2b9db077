#pragma once

#include <QString>

#include <variant>

struct AdminCommand;
class UserAccounts;

// Carries out a command on the server's settings store; returns the exit status: 0 done, 1 refused,
// 128 + N ended by signal N. Refusals are one line on standard error.
int RunAdminCommand(const AdminCommand& command);

// What a user's or the administrator's password may hold, told before it is typed at a terminal.
QString PasswordRules(const UserAccounts& accounts);
// The password of a command (see PasswordInput), or the exit status when there is none; a person at a
// terminal is told the rules first.
std::variant<QString, int> AskPassword(const QString& rules);
