/*
 * Makes a self-signed certificate, valid for one day and with an unencrypted elliptic-curve key,
 * by running the openssl command, and builds a client TLS configuration that trusts that
 * certificate alone. make() has to run first: the file paths are set only there, just before
 * openssl starts, so they hold their names even when openssl fails.
 */
#include "ThrowawayCertificate.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>

bool ThrowawayCertificate::make(const QString& folder, QString* error, const QString& names)
{
    // The command is looked up on PATH; without it nothing is written and the paths stay as they
    // were.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("the openssl command is not installed");
        return false;
    }
    // The file names are fixed, so a second make() into the same folder overwrites the first pair.
    m_certificateFile = QDir(folder).filePath(QStringLiteral("cert.pem"));
    m_keyFile = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess process;
    // -nodes leaves the key unencrypted so the sink can load it without a passphrase; the
    // subjectAltName carries the names a client checks.
    process.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", m_keyFile, "-out", m_certificateFile, "-days", "1", "-subj", "/CN=localhost",
                            "-addext", "subjectAltName=" + names});
    // A timeout after 20 seconds, a crash and a non-zero exit are all reported with openssl's
    // standard error.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QSslConfiguration ThrowawayCertificate::trusting() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The default CA list is replaced rather than extended, so only certificates from this file
    // are trusted.
    configuration.setCaCertificates(QSslCertificate::fromPath(m_certificateFile));
    return configuration;
}
