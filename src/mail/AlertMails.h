#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ActionLog;
class Clock;
class IniFile;
class Mailer;
class OwnAddress;
class UserDirectory;

// The alert mails that operators ask for in section Alerts of Config.ini: Fire=True mails when the unit reports
// fire; UnitLost=True mails when the unit link has been lost for UnitLostAfter seconds (default 60) and again
// when it is back. Recipients (comma-separated) names who gets them, by default every user with an address. At
// most one mail of each kind in RepeatSeconds; an alert that finds another mail running waits for it. Without
// the section nothing is mailed.
class AlertMails : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Fire, UnitLost, UnitBack };

    AlertMails(const IniFile& ini, ActionLog& protocol, Mailer& mailer, const UserDirectory& users,
               const OwnAddress& ownAddress, const Clock& clock, QObject* parent = nullptr);

    static constexpr qint64 RepeatSeconds = 10 * 60;
    static constexpr int DefaultUnitLostAfter = 60;
    // Tests count UnitLostAfter in shorter seconds.
    void setSecondMs(int milliseconds) { m_secondMs = milliseconds; }

    // The unit's signals. Each mail goes out from the event loop, never inside the signal.
    void fireReported();
    void linkLost();
    void linkBack();

private:
    bool wanted(const QString& key) const;
    void raise(Kind kind);
    void sendPending();
    QStringList recipients() const;
    QString body(Kind kind) const;

    const IniFile& m_ini;
    ActionLog& m_protocol;
    Mailer& m_mailer;
    const UserDirectory& m_users;
    const OwnAddress& m_ownAddress;
    const Clock& m_clock;
    int m_secondMs = 1000;
    QTimer m_lostTimer;
    bool m_lostMailed = false;
    QDateTime m_lostAt;
    QList<Kind> m_pending;
    QMap<Kind, QDateTime> m_lastMailed;
    QMap<Kind, QDateTime> m_raisedAt;
};
