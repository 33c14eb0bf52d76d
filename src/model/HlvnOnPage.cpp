/*
 * Answers a child row's column keys by passing its index to the record's occurrence lists, and
 * leaves other keys to the record itself.
 */
#include "HlvnOnPage.h"

#include "VaraZadorirUrl.h"

int HlvnOnPage::getColour() const
{
    return lcurl ? lcurl->getColour() : 0;
}

QString HlvnOnPage::getFieldByName(const QString &key) const
{
    if (!lcurl)
        return QString(QLatin1String(""));
    if (key == QLatin1String("onpageurl"))
        return lcurl->onPageUrlAt(index);
    if (key == QLatin1String("linktext"))
        return lcurl->onPageLinkTextAt(index);
    if (key == QLatin1String("onpagename"))
        return lcurl->onPageNameAt(index);
    if (key == QLatin1String("nofollow")) {
        // Three outcomes: a missing flag gives an empty cell, so that it does not read as "No".
        const std::optional<bool> flag = lcurl->nofollowAt(index);
        if (!flag)
            return QString(QLatin1String(""));
        return *flag ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    return lcurl->getFieldByName(key);
}
