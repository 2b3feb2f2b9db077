/*
 * Builds the server side of TLS from a PEM certificate file and an unencrypted PEM key, and lists
 * the names the certificate answers to. TlsFileWatch watches both files and their folders with a
 * QFileSystemWatcher. Any change restarts a single-shot settle timer that ends in one changed(). A
 * repeating retry timer also emits changed(), and both timers first call watchAgain so that
 * replaced or newly created paths are watched again. Callers reload on changed() and call start()
 * before any signal comes.
 */
#include "transport/TlsFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>

namespace TlsFiles {

namespace {

// On failure the path and Qt's description of the error go into error, so the message names the
// file that was tried.
std::optional<QByteArray> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

std::optional<QSslConfiguration> serverConfiguration(const QString& certificateFile, const QString& keyFile,
                                                     QString* error)
{
    QString reason;
    const std::optional<QByteArray> certificates = readFile(certificateFile, &reason);
    // The key file is read only after the certificate file was read, so reason holds the first
    // failure and one empty result covers both.
    const std::optional<QByteArray> keyText = certificates ? readFile(keyFile, &reason) : std::nullopt;
    if (!keyText) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificates, QSsl::Pem);
    // The first certificate is the server's own; an empty list or a null first entry means the
    // file held no PEM certificate.
    if (chain.isEmpty() || chain.first().isNull()) {
        if (error)
            *error = certificateFile + QStringLiteral(": no PEM certificate");
        return std::nullopt;
    }
    QSslKey key;
    // The PEM text does not tell QSslKey the algorithm, so RSA, EC and DSA are tried in turn and
    // the first non-null key is kept. No passphrase is given, so an encrypted key fails all three.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(*keyText, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        if (error)
            *error = keyFile + QStringLiteral(": no unencrypted PEM private key");
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // browsers bring no certificate
    return configuration;
}

QStringList certificateNames(const QSslConfiguration& configuration)
{
    const QSslCertificate certificate = configuration.localCertificate();
    // DNS entries come first, then every common name; a name found in both appears twice.
    QStringList names = certificate.subjectAlternativeNames().values(QSsl::DnsEntry);
    names += certificate.subjectInfo(QSslCertificate::CommonName);
    return names;
}

} // namespace TlsFiles

TlsFileWatch::TlsFileWatch(const QString& certificateFile, const QString& keyFile, QObject* parent)
    : QObject(parent), m_files{certificateFile, keyFile}
{
    // Single-shot, so a burst of events keeps restarting it and yields one changed(): with a 1000
    // ms settle, three events 200 ms apart emit once, 1000 ms after the last.
    m_settle.setSingleShot(true);
    setIntervals(60000, 1000);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watchAgain();
        emit changed();
    });
    // The retry timer repeats, so changed() also comes every retry interval with no file event at
    // all.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        watchAgain();
        emit changed();
    });
}

void TlsFileWatch::setIntervals(int retryMs, int settleMs)
{
    m_retry.setInterval(retryMs);
    m_settle.setInterval(settleMs);
}

void TlsFileWatch::start()
{
    // Paths that exist are watched at once; the first changed() waits for a change or the first
    // retry.
    watchAgain();
    m_retry.start();
}

void TlsFileWatch::stop()
{
    m_retry.stop();
    m_settle.stop();
    // Both lists are emptied, so a later start() adds every existing path afresh.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
}

void TlsFileWatch::watchAgain()
{
    // A file replaced by another is no longer watched; whatever exists now is.
    for (const QString& file : std::as_const(m_files)) {
        // The folder catches a file replaced by a rename, whose own path drops off the watch list.
        // The contains checks keep a path from being added twice. A path that does not exist yet
        // is tried again at the next retry.
        for (const QString& path : {file, QFileInfo(file).absolutePath()}) {
            if (QFileInfo::exists(path) && !m_watcher.files().contains(path) && !m_watcher.directories().contains(path))
                m_watcher.addPath(path);
        }
    }
}
