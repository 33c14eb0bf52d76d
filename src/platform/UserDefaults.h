#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <memory>

class QSettings;

// The user-defaults store: persistent values over a registration domain that is never written.
// Reads coerce like the desktop store the settings keys come from: a text "YES"/"1" is true, a text
// number reads as a number, a missing key reads NO / 0 / empty.
class UserDefaults {
public:
    static UserDefaults &standard();

    // Tests: keep everything in memory and start empty (registration domain included).
    void useVolatileStore();

    void registerDefaults(const QVariantMap &defaults);

    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    int integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key) { setObject(value, key); }
    void setInteger(int value, const QString &key) { setObject(value, key); }
    void setFloat(float value, const QString &key) { setObject(value, key); }
    void removeObjectForKey(const QString &key);

    // True when the key has a value, stored or registered.
    bool objectExists(const QString &key) const;
    void synchronize();

    // "verbosity" is read on every log call; it is cached here and kept current by setObject.
    int verbosity() const { return m_verbosity; }

    static bool coerceBool(const QVariant &v);
    static int coerceInt(const QVariant &v);
    static double coerceDouble(const QVariant &v);

private:
    UserDefaults();
    void refreshVerbosity();

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;  // null in volatile mode
    QVariantMap m_volatile;
    QVariantMap m_registered;
    std::atomic<int> m_verbosity{0};
};
