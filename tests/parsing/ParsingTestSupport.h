#pragma once

#include "UserDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace parsingtest {

inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(HS_FIXTURES "/parsing/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Sets user defaults for the lifetime of the object and removes them afterwards.
class ScopedDefaults {
public:
    ScopedDefaults(std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        for (const auto &v : values) {
            m_keys.append(QString::fromLatin1(v.first));
            UserDefaults::standard().setObject(v.second, m_keys.last());
        }
    }
    ~ScopedDefaults()
    {
        for (const QString &k : m_keys)
            UserDefaults::standard().removeObjectForKey(k);
    }
    ScopedDefaults(const ScopedDefaults &) = delete;
    ScopedDefaults &operator=(const ScopedDefaults &) = delete;

private:
    QStringList m_keys;
};

}  // namespace parsingtest
