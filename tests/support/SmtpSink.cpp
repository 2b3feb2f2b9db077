/*
 * Runs a Python SMTP script as a child process on the first loopback address where the chosen port
 * is free, waits until it announces itself, and reads back what it recorded in files of a
 * temporary folder. The constructor tries the addresses in turn and calls start(), which builds
 * the script's arguments from the options, makes a certificate first for a secure sink, and leaves
 * failure text that the constructor inspects. commands() and messages() read commands.log and the
 * numbered message-N.json files. forget() moves two cursors, a count of lines and a first file
 * number, so later reads skip what earlier test cases left behind.
 */
#include "SmtpSink.h"

#include "Loopback.h"
#include "ThrowawayCertificate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace {

// Debian's interpreter, which has python3-aiosmtpd; another python3 may come first on PATH.
const QString Python = QStringLiteral("/usr/bin/python3");
// The total time start() gives the script to print its ready word before it is killed.
constexpr int StartMs = 15000;
// The script's exit code that start() turns into "cannot listen" text; the constructor looks for
// that text to decide whether another address is worth a try.
constexpr int CannotListen = 2;

} // namespace

// Default options: plain SMTP on port 25, no authentication.
SmtpSink::SmtpSink() : SmtpSink(Options()) {}

// Takes the first candidate that both binds in-process and starts the script; when every candidate
// fails, m_address stays empty, so isListening() is false and errorText() holds the last failure.
SmtpSink::SmtpSink(const Options& options) : m_options(options)
{
    for (const QHostAddress& candidate : loopbackCandidates()) {
        {
            // Starting the interpreter costs a second; an address taken by another sink is skipped without it.
            QTcpServer probe;
            // The probe closes at the end of its inner block, so the port is free again before the
            // script binds it.
            if (!probe.listen(candidate, m_options.port))
                continue;
        }
        // Only a bind failure of the script moves on to the next address; a certificate or
        // interpreter failure stops the search.
        if (start(candidate.toString()))
            return;
        if (!m_errorText.contains(QStringLiteral("cannot listen")))
            return; // something else is wrong; another address will not help
    }
}

// Asks the script to end, and kills it if it has not ended within five seconds; the last wait lets
// the killed process be reaped.
SmtpSink::~SmtpSink()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SmtpSink::start(const QString& address)
{
    // The script gets the address, the port and the temporary folder it writes commands.log and
    // the message files into.
    QStringList arguments{QStringLiteral(ROOM_TEST_SUPPORT_DIR "/smtp_sink.py"), address,
                          QString::number(m_options.port), m_folder.path()};
    if (m_options.security != Security::None) {
        ThrowawayCertificate certificate;
        const QString name =
            m_options.certifiedName.isEmpty() ? QStringLiteral("IP:") + address : m_options.certifiedName;
        // Certificate and key go into the sink's temporary folder and vanish with it; on failure
        // m_errorText holds openssl's reason, which lacks "cannot listen".
        if (!certificate.make(m_folder.path(), &m_errorText, name))
            return false;
        m_certificateFile = certificate.certificateFile();
        // Tls gives --tls and StartTls gives --starttls; both are followed by the certificate and
        // key paths.
        arguments << (m_options.security == Security::Tls ? QStringLiteral("--tls") : QStringLiteral("--starttls"))
                  << certificate.certificateFile() << certificate.keyFile();
    }
    if (!m_options.user.isEmpty())
        arguments << QStringLiteral("--auth") << m_options.user << m_options.password;
    if (m_options.onlyLogin)
        arguments << QStringLiteral("--only-login");
    m_process.start(Python, arguments);
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray output;
    // Polls in steps of at most 200 ms, gathering standard output until "listening" shows up; a
    // script that has exited ends the wait at once instead of after StartMs.
    while (elapsed.elapsed() < StartMs) {
        // A line already buffered is taken without waiting for new data.
        if (m_process.canReadLine() || m_process.waitForReadyRead(200))
            output += m_process.readAll();
        if (output.contains("listening")) {
            m_address = address;
            return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    // Also reached on timeout; killing and waiting first makes the exit code and standard error
    // final before they are read.
    m_process.kill();
    m_process.waitForFinished(5000);
    const QByteArray errors = m_process.readAllStandardError();
    m_errorText = m_process.exitCode() == CannotListen ? QStringLiteral("cannot listen on %1: %2").arg(address, errors)
                                                       : QStringLiteral("smtp_sink.py failed: %1").arg(errors);
    return false;
}

void SmtpSink::forget()
{
    // m_commandsSeen adds up: with five lines logged and none seen, it becomes 5, and the next
    // commands() skips those five.
    m_commandsSeen += commands().size();
    // Moves past every message file already there: if message-1.json and message-2.json exist,
    // m_firstNumber becomes 3.
    while (QFile::exists(QDir(m_folder.path()).filePath(QStringLiteral("message-%1.json").arg(m_firstNumber))))
        ++m_firstNumber;
}

QStringList SmtpSink::commands() const
{
    // A missing or unreadable log gives an empty list.
    QFile file(QDir(m_folder.path()).filePath(QStringLiteral("commands.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are dropped, such as the one after the final newline, so the count that forget()
    // adds matches the lines returned.
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    lines.removeAll(QString());
    return lines.mid(m_commandsSeen);
}

QList<SmtpSink::Message> SmtpSink::messages() const
{
    QList<Message> messages;
    // Reads consecutive numbers from m_firstNumber on and stops at the first file that is missing,
    // so a gap in the numbering ends the list.
    for (int number = m_firstNumber;; ++number) {
        QFile file(QDir(m_folder.path()).filePath(QStringLiteral("message-%1.json").arg(number)));
        if (!file.open(QIODevice::ReadOnly))
            break;
        // Text that is not JSON gives an empty object, and then every field of the message stays
        // empty.
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        Message message;
        message.helo = record.value(QStringLiteral("helo")).toString();
        message.mailFrom = record.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue& rcpt : record.value(QStringLiteral("rcpt_tos")).toArray())
            message.rcptTos.append(rcpt.toString());
        // The raw message is stored as Base64 in the JSON and is decoded back to bytes here.
        message.data = QByteArray::fromBase64(record.value(QStringLiteral("data")).toString().toLatin1());
        message.headers = record.value(QStringLiteral("headers")).toObject();
        message.date = record.value(QStringLiteral("date")).toString();
        messages.append(message);
    }
    return messages;
}
