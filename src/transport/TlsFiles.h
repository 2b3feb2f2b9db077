#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace TlsFiles {

// The server side of TLS from a PEM certificate file (the server's certificate first, then its chain) and
// an unencrypted PEM private key (RSA, EC or DSA); std::nullopt, and the reason in error, when either
// cannot be read or holds nothing usable.
std::optional<QSslConfiguration> serverConfiguration(const QString& certificateFile, const QString& keyFile,
                                                     QString* error);

} // namespace TlsFiles
