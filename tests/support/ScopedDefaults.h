#pragma once

#include "UserDefaults.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

// Sets or removes user defaults for the lifetime of the object; on destruction every key it touched
// gets back the value it had before, or its absence. A test that changes settings owns one of these,
// so that no setting outlives the test that made it.
class ScopedDefaults {
public:
    ScopedDefaults() = default;
    ScopedDefaults(std::initializer_list<std::pair<QString, QVariant>> values)
    {
        for (const auto &v : values)
            set(v.first, v.second);
    }
    ~ScopedDefaults()
    {
        // Newest first, so a key touched twice ends with its value from before the first touch.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
            UserDefaults::standard().setObject(it->second, it->first);  // an invalid value removes
    }
    ScopedDefaults(const ScopedDefaults &) = delete;
    ScopedDefaults &operator=(const ScopedDefaults &) = delete;

    void set(const QString &key, const QVariant &value)
    {
        save(key);
        UserDefaults::standard().setObject(value, key);
    }
    void remove(const QString &key)
    {
        save(key);
        UserDefaults::standard().removeObjectForKey(key);
    }

private:
    // The store reads a value of its own before a registered one and does not say which it has: with
    // the key's own value removed, what is left is the registered one. A value of its own equal to the
    // registered one reads the same as none, and is restored as none.
    void save(const QString &key)
    {
        UserDefaults &defaults = UserDefaults::standard();
        QVariant own = defaults.objectForKey(key);
        defaults.removeObjectForKey(key);
        if (own == defaults.objectForKey(key))
            own = QVariant();
        else
            defaults.setObject(own, key);
        m_saved.append({key, own});
    }

    QList<std::pair<QString, QVariant>> m_saved;
};
