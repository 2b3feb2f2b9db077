#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// A pseudo-terminal in raw mode whose slave device is reachable under a chosen path (a symlink), so the
// server can open it like a serial port. The link is removed again when this object goes.
class PtyLink : public QObject
{
    Q_OBJECT

public:
    explicit PtyLink(QObject* parent = nullptr);
    ~PtyLink() override;

    // Returns an empty text on success, otherwise why it failed.
    QString open(const QString& linkPath);
    QString slavePath() const { return m_slavePath; }
    bool write(char byte);

Q_SIGNALS:
    void received(char byte);

private:
    void readMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_linkPath;
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
};
