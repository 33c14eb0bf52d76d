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
    return std::isfinite(d) ? d : fallback;
}

qint32 StoredValue::int32(const QVariant &v)
{
    const double d = number(v);
    if (d >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (d <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(d);
}

std::optional<QStringList> StoredValue::texts(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = v.toList();
    QStringList out;
    out.reserve(list.size());
    for (const QVariant &member : list)
        out.append(text(member).value_or(QString()));
    return out;
}

std::optional<QList<bool>> StoredValue::flags(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = v.toList();
    QList<bool> out;
    out.reserve(list.size());
    for (const QVariant &member : list)
        out.append(flag(member));
    return out;
}
