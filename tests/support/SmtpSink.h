#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real SMTP server for a test: Debian's aiosmtpd (smtp_sink.py) on port 25 of a loopback address of its
// own. Every accepted message is kept; messages() reads them back with their envelope, raw data and the
// headers as Python's mail parser sees them.
class SmtpSink
{
public:
    SmtpSink();
    ~SmtpSink();

    bool isListening() const { return !m_address.isEmpty(); }
    // Why it does not listen.
    QString errorText() const { return m_errorText; }
    QString address() const { return m_address; }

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

    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_address;
    QString m_errorText;
    int m_firstNumber = 1;
};
