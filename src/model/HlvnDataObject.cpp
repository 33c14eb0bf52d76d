/*
 * Supplies the answers a record gives where its class overrides nothing: each filter text passes,
 * and each key yields an empty string, zero or an invalid QVariant. Apart from the records, a
 * fixed key list decides which columns sort as numbers.
 */
#include "HlvnDataObject.h"

#include <array>

bool HlvnDataObject::contains(const QString &) const
{
    return true;
}

QString HlvnDataObject::getFieldByName(const QString &) const
{
    return QString();
}

float HlvnDataObject::getFieldAsNumberByName(const QString &) const
{
    return 0.0f;
}

QVariant HlvnDataObject::valueForKey(const QString &) const
{
    return QVariant();
}

void HlvnDataObject::releaseAll() {}

bool HlvnDataObject::isNumber(const QString &key)
{
    // "internallinkcount", "externallinkcount", "spelling" and "grammar" have numbers but sort as text.
    static const std::array<QLatin1StringView, 15> numericKeys = {
        QLatin1StringView("distancefromhome"), QLatin1StringView("responsetime"),
        QLatin1StringView("loadtime"),         QLatin1StringView("filesize"),
        QLatin1StringView("filesizecompressed"), QLatin1StringView("imageqty"),
        QLatin1StringView("imageweight"),      QLatin1StringView("totalocurrences"),
        QLatin1StringView("ocurrencesinarchive"), QLatin1StringView("validatorwarnings"),
        QLatin1StringView("validatorerrors"),  QLatin1StringView("linkcount"),
        QLatin1StringView("onpagecount"),      QLatin1StringView("wordcount"),
        QLatin1StringView("redirectcount"),
    };
    // The scan is case-sensitive: "loadtime" is found, while "loadTime" runs off the end of the
    // list and sorts as text. A new numeric column therefore needs its key here, spelt exactly as
    // the table spells it.
    for (const auto &k : numericKeys) {
        if (key == k)
            return true;
    }
    return false;
}
