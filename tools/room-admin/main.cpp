// Manages the users and the administrator of the room-control server on a machine without a desktop.

#include "AdminCommandLine.h"
#include "AdminCommands.h"
#include "ServiceAccount.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Exit status for a command line that cannot be parsed; refusals use 1.
constexpr int UsageError = 2;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("room-admin"));

    const std::variant<AdminCommand, QString> parsed = ParseAdminCommand(app.arguments());
    if (const QString* error = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "room-admin: %s (see --help)\n", qPrintable(*error));
        return UsageError;
    }
    AdminCommand command = std::get<AdminCommand>(parsed);
    if (command.kind == AdminCommand::Kind::Help) {
        std::fputs(qPrintable(AdminHelpText()), stdout);
        return 0;
    }
    // Runs after help and before any store is opened, so root has already become the service user
    // before any file is touched.
    if (const std::optional<QString> refusal = ServiceAccount::enter(command)) {
        std::fprintf(stderr, "room-admin: %s\n", qPrintable(*refusal));
        return 1;
    }
    return RunAdminCommand(command);
}
