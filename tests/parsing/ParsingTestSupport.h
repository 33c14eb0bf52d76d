/*
 * Reads parsing fixtures as raw bytes; a file that cannot be opened gives an empty array, just
 * like an empty file.
 */
#pragma once

#include "ScopedDefaults.h"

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

using ::ScopedDefaults;

}  // namespace parsingtest
