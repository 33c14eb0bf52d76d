/*
 * Reads numbers from QVariants by stored type rather than by convertibility, so a string such as
 * "12" gives the fallback.
 */
#include "StoredValue.h"

#include <cmath>
#include <limits>

bool StoredValue::isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double StoredValue::number(const QVariant &v, double fallback)
{
    if (!isNumber(v))
        return fallback;
    const double d = v.toDouble();
    // NaN and the infinities count as unusable too.
    return std::isfinite(d) ? d : fallback;
}

qint32 StoredValue::int32(const QVariant &v)
{
    const double d = number(v);
    // Clamped before the cast, which is undefined for doubles out of range: 3e9 gives 2147483647,
    // while 2.9 truncates to 2.
    if (d >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (d <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(d);
}
