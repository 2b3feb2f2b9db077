#include "transport/TlsFiles.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace TlsFiles {

namespace {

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
    const std::optional<QByteArray> keyText = certificates ? readFile(keyFile, &reason) : std::nullopt;
    if (!keyText) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificates, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        if (error)
            *error = certificateFile + QStringLiteral(": no PEM certificate");
        return std::nullopt;
    }
    QSslKey key;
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

} // namespace TlsFiles
