/*
 * Looks a key up in the stored values first and then in the registered defaults, and turns what it
 * finds into the type asked for. The stored values live in QSettings, or in a map once
 * useVolatileStore has dropped it; a null m_settings marks that mode. One mutex guards the stores,
 * and the typed getters read through objectForKey, which takes it. The mutex is not recursive, so
 * refreshVerbosity, which reads that way too, must run after the lock is released.
 */
#include "UserDefaults.h"

#include "AppIdentity.h"

#include <QSettings>
#include <QStringList>

UserDefaults &UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             AppIdentity::organizationName(), AppIdentity::applicationName()))
{
    refreshVerbosity();
}

void UserDefaults::useVolatileStore()
{
    QMutexLocker lock(&m_mutex);
    m_settings.reset();
    m_volatile.clear();
    m_registered.clear();
    // Set directly, since refreshVerbosity would wait for the mutex held here; with both maps
    // empty it would read 0 as well.
    m_verbosity = 0;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    {
        QMutexLocker lock(&m_mutex);
        // A later registration replaces the value of the same key and leaves the other keys as
        // they were.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            m_registered.insert(it.key(), it.value());
    }
    refreshVerbosity();
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    if (m_settings) {
        // value() gives an invalid QVariant for a missing key, which lets the registered default
        // show through.
        QVariant v = m_settings->value(key);
        if (v.isValid())
            return v;
    } else {
        auto it = m_volatile.constFind(key);
        if (it != m_volatile.cend())
            return *it;
    }
    return m_registered.value(key);
}

bool UserDefaults::objectExists(const QString &key) const
{
    return objectForKey(key).isValid();
}

bool UserDefaults::coerceBool(const QVariant &v)
{
    if (!v.isValid())
        return false;
    // A settings file kept as text can give back strings for booleans, so the words count here.
    // Other text that is no whole number, such as "NO" or "2.5", is false.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        // A number text is true when it is not zero ("1", "2", " 1").
        bool ok = false;
        const int n = s.toInt(&ok);
        return ok && n != 0;
    }
    return v.toBool();
}

int UserDefaults::coerceInt(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // Read as a double first so that "3.9" gives 3 and "1e3" gives 1000, which toInt would
        // refuse.
        const double d = s.toDouble(&ok);
        if (ok)
            return static_cast<int>(d);
        if (s.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        return 0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return static_cast<int>(v.toDouble());  // truncates, as the desktop store does
    return v.toInt();
}

// Text that is no number gives 0.0, words such as "YES" included; coerceInt gives 1 for that word.
double UserDefaults::coerceDouble(const QVariant &v)
{
    if (!v.isValid())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    return v.toDouble();
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (!v.isValid())
        return QString();
    if (v.canConvert<QString>())
        return v.toString();
    return QString();
}

bool UserDefaults::boolForKey(const QString &key) const { return coerceBool(objectForKey(key)); }
int UserDefaults::integerForKey(const QString &key) const { return coerceInt(objectForKey(key)); }
float UserDefaults::floatForKey(const QString &key) const { return static_cast<float>(coerceDouble(objectForKey(key))); }
double UserDefaults::doubleForKey(const QString &key) const { return coerceDouble(objectForKey(key)); }

// One item that is not a string empties the whole answer: a list of "a" and 1 gives no strings,
// not just "a".
QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            out << item.toString();
        }
        return out;
    }
    return {};
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return {};
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    // Storing an invalid value means removal, so the key falls back to its registered default, if
    // it has one.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_settings)
            m_settings->setValue(key, value);
        else
            m_volatile.insert(key, value);
    }
    if (key == QLatin1String("verbosity"))
        refreshVerbosity();
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_settings)
            m_settings->remove(key);
        else
            m_volatile.remove(key);
    }
    // The level may now come from the registered defaults, so it is read again rather than set to
    // 0.
    if (key == QLatin1String("verbosity"))
        refreshVerbosity();
}

void UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        m_settings->sync();
}

// m_verbosity is atomic so that verbosity() can read it without the mutex.
void UserDefaults::refreshVerbosity()
{
    m_verbosity = integerForKey(QStringLiteral("verbosity"));
}
