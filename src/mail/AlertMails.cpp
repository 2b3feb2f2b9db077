/*
 * Mails alerts for a fire report, a lost unit link and its return, each wanted only when its key
 * in section Alerts reads "True". A lost link mails only after a delay timer runs out, and the
 * back mail follows only a lost mail that went out. raise allows one mail per kind within
 * RepeatSeconds and queues the kind; sendPending sends one kind per event-loop turn and waits
 * while the mailer is busy, going on when its jobs end. Recipients come from the Recipients key,
 * or else from the users' e-mail fields.
 */
#include "mail/AlertMails.h"

#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "mail/MailSettings.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "users/UserDirectory.h"

namespace {

const QString Section = QStringLiteral("Alerts");
const QString CrLf = QStringLiteral("\r\n");

QString nameOf(AlertMails::Kind kind)
{
    switch (kind) {
    case AlertMails::Kind::Fire:
        return QStringLiteral("Fire alert");
    case AlertMails::Kind::UnitLost:
        return QStringLiteral("Unit lost alert");
    case AlertMails::Kind::UnitBack:
        return QStringLiteral("Unit back alert");
    }
    return {};
}

QString momentText(const QDateTime& moment)
{
    return TimeTextWithSeconds(moment.time()) + QStringLiteral(" on ") + ShortDateText(moment.date());
}

} // namespace

AlertMails::AlertMails(const IniFile& ini, ActionLog& protocol, Mailer& mailer, const UserDirectory& users,
                       const OwnAddress& ownAddress, const Clock& clock, QObject* parent)
    : QObject(parent), m_ini(ini), m_protocol(protocol), m_mailer(mailer), m_users(users), m_ownAddress(ownAddress),
      m_clock(clock)
{
    // The flag is set before raise, so the back mail follows even when raise holds this lost mail
    // back.
    m_lostTimer.setSingleShot(true);
    connect(&m_lostTimer, &QTimer::timeout, this, [this] {
        m_lostMailed = true;
        raise(Kind::UnitLost);
    });
    // The mail that kept an alert waiting has ended; the alert goes from the event loop.
    connect(&m_mailer, &Mailer::jobsEnded, this, &AlertMails::sendPending, Qt::QueuedConnection);
}

bool AlertMails::wanted(const QString& key) const
{
    // Case does not count: "true" and "TRUE" enable; any other text, an absent key included,
    // disables.
    return m_ini.ReadINI(key, Section).compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

void AlertMails::fireReported()
{
    if (wanted(QStringLiteral("Fire")))
        raise(Kind::Fire);
}

void AlertMails::linkLost()
{
    // Repeated link losses neither restart a running delay nor mail a second time before the link
    // is back.
    if (!wanted(QStringLiteral("UnitLost")) || m_lostTimer.isActive() || m_lostMailed)
        return;
    bool number = false;
    const int after = m_ini.ReadINI(QStringLiteral("UnitLostAfter"), Section).toInt(&number);
    // "abc" or -5 give the default, 100000 gives 86400 seconds (one day), 0 fires from the next
    // event-loop turn; the seconds are scaled by m_secondMs.
    const int seconds = number && after >= 0 ? qMin(after, 24 * 3600) : DefaultUnitLostAfter;
    m_lostAt = m_clock.now();
    m_lostTimer.start(seconds * m_secondMs);
}

void AlertMails::linkBack()
{
    m_lostTimer.stop();
    // exchange clears the flag and tells whether a lost mail went out; only then is the return
    // mailed.
    if (std::exchange(m_lostMailed, false))
        raise(Kind::UnitBack);
}

void AlertMails::raise(Kind kind)
{
    const QDateTime now = m_clock.now();
    const QDateTime last = m_lastMailed.value(kind);
    // Within RepeatSeconds of the last mail of this kind the alert is only logged, and neither
    // queued nor stamped anew.
    if (last.isValid() && last.secsTo(now) < RepeatSeconds) {
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 nameOf(kind) + QStringLiteral(" not mailed: one went out less than 10 minutes ago"));
        return;
    }
    // The moment of raising is kept for the body, so a mail sent later still names when the alert
    // arose.
    m_lastMailed.insert(kind, now);
    m_raisedAt.insert(kind, now);
    m_pending.append(kind);
    // Queued, so the mail goes from the event loop and not inside the caller.
    QMetaObject::invokeMethod(this, &AlertMails::sendPending, Qt::QueuedConnection);
}

void AlertMails::sendPending()
{
    // A running mail is waited for: its end calls again.
    if (m_pending.isEmpty() || m_mailer.busy())
        return;
    // One kind per call, oldest first; any kinds left are sent by a further queued call below.
    const Kind kind = m_pending.takeFirst();
    const QStringList to = recipients();
    if (to.isEmpty()) {
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 nameOf(kind) + QStringLiteral(" not mailed: no recipient"));
    } else {
        const MailIdentity identity = ReadMailIdentity(m_ini);
        const Mailer::Outcome outcome =
            m_mailer.SendOwnMail(nameOf(kind), body(kind), to,
                                 QStringLiteral("All User registered at Tessaro <") + identity.groupAddress + u'>');
        m_protocol.WriteProtocol(QStringLiteral("SendMail"),
                                 outcome.sent
                                     ? nameOf(kind) + QStringLiteral(" mailed to %1 recipients.").arg(to.size())
                                     : nameOf(kind) + QStringLiteral(" not mailed: ") + outcome.failure);
    }
    if (!m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &AlertMails::sendPending, Qt::QueuedConnection);
}

QStringList AlertMails::recipients() const
{
    QStringList addresses;
    const QString listed = m_ini.ReadINI(QStringLiteral("Recipients"), Section);
    if (!listed.isEmpty()) {
        // The list is comma-separated; each address is trimmed, and empty parts are skipped.
        for (const QString& address : listed.split(u',', Qt::SkipEmptyParts))
            addresses.append(address.trimmed());
    } else {
        for (int slot = 1; slot <= MAX_USERS; ++slot) {
            const QString eMail = m_users.GetUserField(UserEMail, slot);
            // Slots whose address is empty or "leer" are passed over.
            if (!eMail.isEmpty() && eMail != QStringLiteral("leer"))
                addresses.append(eMail);
        }
    }
    // Drops parts that were only blanks, such as the middle of "a@x, ,b@x", then exact duplicates;
    // differing case counts as different.
    addresses.removeAll(QString());
    addresses.removeDuplicates();
    return addresses;
}

QString AlertMails::body(Kind kind) const
{
    const QString moment = momentText(m_raisedAt.value(kind));
    const QString server = QStringLiteral("The Server currently has the IP: ") + m_ownAddress.address();
    switch (kind) {
    case Kind::Fire:
        return QStringLiteral("FIRE ALERT: the unit reported fire at ") + moment + CrLf + server + CrLf +
               QStringLiteral("Status reports have stopped.");
    case Kind::UnitLost:
        // The lost-link mail names the moment the link was reported lost, not the later moment the
        // delay ran out.
        return QStringLiteral("The link to the unit was lost at ") + momentText(m_lostAt) +
               QStringLiteral(" and is still down.") + CrLf + server;
    case Kind::UnitBack:
        return QStringLiteral("The link to the unit is back since ") + moment + u'.' + CrLf + server;
    }
    return {};
}
