#include "PseudoTerminal.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

PseudoTerminal::PseudoTerminal()
{
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    char name[128] = {};
    if (::ttyname_r(m_slave, name, sizeof name) == 0)
        m_devicePath = QString::fromLocal8Bit(name);
    // m_slave stays open, so the master reads no hang-up while the code under test has its port closed.

    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, &m_context);
            QObject::connect(m_notifier, &QSocketNotifier::activated, &m_context, [this] { readMaster(); });
        },
        Qt::BlockingQueuedConnection);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    m_thread.quit();
    m_thread.wait();
}

QByteArray PseudoTerminal::readAvailable(int waitMs)
{
    waitForBytes(1, waitMs);
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_received, {});
}

bool PseudoTerminal::waitForBytes(int count, int timeoutMs)
{
    // qWaitFor sleeps between its rounds of the event loop, so waiting costs no CPU.
    return waiting() >= count || QTest::qWaitFor([&] { return waiting() >= count; }, timeoutMs);
}

void PseudoTerminal::send(const QByteArray& bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    // A pty takes a few bytes without blocking; a short write would only mean the test floods the line.
    [[maybe_unused]] const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
}

void PseudoTerminal::setResponder(std::function<QByteArray(char)> responder)
{
    QMutexLocker lock(&m_mutex);
    m_responder = std::move(responder);
}

void PseudoTerminal::closeMaster()
{
    if (m_master < 0)
        return;
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(
            &m_context, [this] { delete std::exchange(m_notifier, nullptr); }, Qt::BlockingQueuedConnection);
    ::close(std::exchange(m_master, -1));
    ::close(std::exchange(m_slave, -1));
}

void PseudoTerminal::readMaster()
{
    char buffer[256];
    ssize_t n;
    while ((n = ::read(m_master, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            QMutexLocker lock(&m_mutex);
            m_received.append(buffer[i]);
            const std::function<QByteArray(char)> responder = m_responder;
            lock.unlock();
            if (responder)
                send(responder(buffer[i]));
        }
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        m_notifier->setEnabled(false); // a broken line would otherwise wake us forever
}

qsizetype PseudoTerminal::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_received.size();
}
