#include "config/SettingsStore.h"

#include <QSettings>

namespace {

QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("RoomControl"),
                     QStringLiteral("Server"));
}

QString storeKey(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

} // namespace

QString SettingsStore::GetSetting(const QString& section, const QString& key) const
{
    const QSettings store = openStore();
    if (store.status() != QSettings::NoError)
        return {};
    return store.value(storeKey(section, key)).toString();
}

void SettingsStore::SaveSetting(const QString& section, const QString& key, const QString& value)
{
    QSettings store = openStore();
    if (store.status() != QSettings::NoError)
        return; // a store we cannot read is left as it is rather than overwritten
    store.setValue(storeKey(section, key), value);
}
