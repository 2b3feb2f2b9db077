#include "PtyLink.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyLink::PtyLink(QObject* parent) : QObject(parent) {}

PtyLink::~PtyLink()
{
    // Only remove the link if nobody has pointed it elsewhere in the meantime.
    if (!m_linkPath.isEmpty() && QFile::symLinkTarget(m_linkPath) == m_slavePath)
        ::unlink(QFile::encodeName(m_linkPath).constData());
    delete m_notifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

QString PtyLink::open(const QString& linkPath)
{
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat st = {};
    if (::lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
        return QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(linkPath);

    // Our own slave descriptor stays open: without it the master reads EIO whenever the server closes the
    // port, and the line would have to be rebuilt for the next open.
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        return systemError("openpty");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    termios raw{};
    if (::tcgetattr(m_slave, &raw) != 0)
        return systemError("tcgetattr");
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_slave, TCSANOW, &raw) != 0)
        return systemError("tcsetattr");

    char name[128] = {};
    if (::ttyname_r(m_slave, name, sizeof name) != 0)
        return systemError("ttyname");
    m_slavePath = QString::fromLocal8Bit(name);

    if (S_ISLNK(st.st_mode))
        ::unlink(link.constData());
    if (::symlink(name, link.constData()) != 0)
        return systemError("symlink");
    m_linkPath = linkPath;

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLink::readMaster);
    return {};
}

bool PtyLink::write(char byte)
{
    return m_master >= 0 && ::write(m_master, &byte, 1) == 1;
}

void PtyLink::readMaster()
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Q_EMIT received(buffer[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            // Should not happen while we hold the slave open; back off instead of spinning on the error.
            m_notifier->setEnabled(false);
            QTimer::singleShot(200, this, [this] { m_notifier->setEnabled(true); });
        }
        return;
    }
}
