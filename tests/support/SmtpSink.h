#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real SMTP server for a test: Debian's aiosmtpd (smtp_sink.py) on a port of a loopback address of its
// own. Every accepted message is kept; messages() reads them back with their envelope, raw data and the
// headers as Python's mail parser sees them. A secure sink serves a throwaway certificate made for its address.
class SmtpSink
{
public:
    enum class Security { None, StartTls, Tls };
    struct Options
    {
        quint16 port = 25;
        Security security = Security::None;
        QString user; // AUTH required with this account when given
        QString password;
        bool onlyLogin = false; // AUTH LOGIN offered, PLAIN not
        QString certifiedName;  // the name in the certificate, openssl's form; empty: the sink's own address
    };

    SmtpSink();
    explicit SmtpSink(const Options& options);
    ~SmtpSink();

    bool isListening() const { return !m_address.isEmpty(); }
    // Why it does not listen.
    QString errorText() const { return m_errorText; }
    QString address() const { return m_address; }
    // The PEM file of a secure sink's certificate, to be trusted as CaFile.
    QString certificateFile() const { return m_certificateFile; }

    // Every command line received since the start or the last forget(): "plain LINE" or "tls LINE" (message lines
    // not included).
    QStringList commands() const;

    struct Message
    {
        QString helo;
        QString mailFrom;
        QStringList rcptTos;
        QByteArray data;
        QJsonObject headers;
        QString date; // the Date header parsed, as ISO 8601
    };
    // The messages accepted since the start or the last forget().
    QList<Message> messages() const;
    // One sink can serve several test cases: each case starts with none.
    void forget();

private:
    bool start(const QString& address);

    Options m_options;
    QTemporaryDir m_folder;
    QString m_certificateFile;
    QProcess m_process;
    QString m_address;
    QString m_errorText;
    int m_firstNumber = 1;
    qsizetype m_commandsSeen = 0;
};
