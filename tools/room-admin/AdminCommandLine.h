#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One command line of room-admin, checked for its form only.
struct AdminCommand
{
    enum class Kind { Help, UserAdd, UserList, UserDelete, UserPasswd, UserEmail, AdminSet, MailPassword, MailTest };

    Kind kind = Kind::Help;
    QString name;
    std::optional<QString> address; // of "user add --email", "user email" and "mail test"
    QString programFolder;          // empty when not given
};

// The command, or the text of the usage error.
std::variant<AdminCommand, QString> ParseAdminCommand(const QStringList& arguments);
QString AdminHelpText();
