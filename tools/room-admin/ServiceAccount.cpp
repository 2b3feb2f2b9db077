/*
 * Lets room-admin act as the installed service. When the build defines the service user and
 * folder, root or that user, working on the service folder or on none given, gets the folder
 * filled in and the settings location pointed into it. Root first drops to the service user.
 * Otherwise enter leaves everything as it is.
 */
#include "ServiceAccount.h"

#include "AdminCommandLine.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#ifdef ROOM_SERVICE_USER

namespace {

bool namesTheServiceFolder(const QString& folder)
{
    // Canonical paths resolve links and relative parts, so two spellings of the same folder
    // compare equal.
    return QFileInfo(folder).canonicalFilePath() == QFileInfo(QStringLiteral(ROOM_SERVICE_FOLDER)).canonicalFilePath();
}

// Root becomes the service's user, with its groups; the change cannot be undone.
std::optional<QString> becomeUser(const passwd& account)
{
    // Groups first, then the group id, then the user id, because once setuid gives up root the
    // others can no longer be changed. The geteuid check confirms that the change took effect.
    if (::initgroups(account.pw_name, account.pw_gid) != 0 || ::setgid(account.pw_gid) != 0 ||
        ::setuid(account.pw_uid) != 0 || ::geteuid() != account.pw_uid)
        return QStringLiteral("cannot change to the service's user %1: %2")
            .arg(QString::fromLocal8Bit(account.pw_name), QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

} // namespace

std::optional<QString> ServiceAccount::enter(AdminCommand& command)
{
    const passwd* account = ::getpwnam(ROOM_SERVICE_USER);
    const uid_t caller = ::getuid();
    // Other callers, or a system without the service user, go on unchanged.
    if (!account || (caller != 0 && caller != account->pw_uid))
        return std::nullopt;
    if (!command.programFolder.isEmpty() && !namesTheServiceFolder(command.programFolder))
        return std::nullopt;
    // Copied because getpwnam's result may be overwritten by later lookups, such as the one
    // initgroups makes.
    const passwd service = *account;
    if (caller == 0) {
        if (const std::optional<QString> refusal = becomeUser(service))
            return refusal;
    }
    command.programFolder = QStringLiteral(ROOM_SERVICE_FOLDER);
    // The service's unit sets the same place for the server's store.
    qputenv("XDG_CONFIG_HOME", QByteArrayLiteral(ROOM_SERVICE_FOLDER "/config"));
    return std::nullopt;
}

#else

std::optional<QString> ServiceAccount::enter(AdminCommand&)
{
    return std::nullopt;
}

#endif
