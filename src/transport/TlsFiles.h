#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace TlsFiles {

// The server side of TLS from a PEM certificate file (the server's certificate first, then its chain) and
// an unencrypted PEM private key (RSA, EC or DSA); std::nullopt, and the reason in error, when either
// cannot be read or holds nothing usable.
std::optional<QSslConfiguration> serverConfiguration(const QString& certificateFile, const QString& keyFile,
                                                     QString* error);

// The names a browser may use for a server with this configuration's certificate: its DNS names and
// common name.
QStringList certificateNames(const QSslConfiguration& configuration);

} // namespace TlsFiles

// Tells when the certificate or key file may have changed: when either file or its folder changes (a
// renewal often replaces the file), shortly after the changes settle, and every retry interval, for files
// that did not load or a change that was missed.
class TlsFileWatch : public QObject
{
    Q_OBJECT

public:
    TlsFileWatch(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr);

    void setIntervals(int retryMs, int settleMs);
    void start();
    void stop();

signals:
    void changed();

private:
    void watchAgain();

    QStringList m_files;
    QFileSystemWatcher m_watcher;
    QTimer m_retry;
    QTimer m_settle;
};
