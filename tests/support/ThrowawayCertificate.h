#pragma once

#include <QSslConfiguration>
#include <QString>

// A self-signed certificate for 127.0.0.1 and a name (localhost unless told) and its unencrypted key, PEM files made by
// the openssl command in a folder of the test.
class ThrowawayCertificate
{
public:
    // False, with the reason, when openssl is missing or fails. The certificate names `name` besides
    // 127.0.0.1.
    bool make(const QString& folder, QString* error, const QString& name = QStringLiteral("localhost"));

    QString certificateFile() const { return m_certificateFile; }
    QString keyFile() const { return m_keyFile; }
    // A client's configuration that trusts this certificate, and nothing else.
    QSslConfiguration trusting() const;

private:
    QString m_certificateFile;
    QString m_keyFile;
};
