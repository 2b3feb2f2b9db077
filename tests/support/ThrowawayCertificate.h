#pragma once

#include <QSslConfiguration>
#include <QString>

// A self-signed certificate for 127.0.0.1 and localhost and its unencrypted key, PEM files made by the
// openssl command in a folder of the test.
class ThrowawayCertificate
{
public:
    // False, with the reason, when openssl is missing or fails. The names are openssl's subjectAltName text.
    bool make(const QString& folder, QString* error,
              const QString& names = QStringLiteral("IP:127.0.0.1,DNS:localhost"));

    QString certificateFile() const { return m_certificateFile; }
    QString keyFile() const { return m_keyFile; }
    // A client's configuration that trusts this certificate, and nothing else.
    QSslConfiguration trusting() const;

private:
    QString m_certificateFile;
    QString m_keyFile;
};
