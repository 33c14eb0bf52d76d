#include "HlvnOnPage.h"

#include "VaraZadorirUrl.h"

namespace {

QString entryAt(const QStringList &list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : QString(QLatin1String(""));
}

}  // namespace

int HlvnOnPage::getColour() const
{
    return lcurl ? lcurl->getColour() : 0;
}

QString HlvnOnPage::getFieldByName(const QString &key) const
{
    if (!lcurl)
        return QString(QLatin1String(""));
    if (key == QLatin1String("onpageurl"))
        return entryAt(lcurl->getOnPageUrlArray(), index);
    if (key == QLatin1String("linktext"))
        return entryAt(lcurl->getOnPageLinkTextArray(), index);
    if (key == QLatin1String("onpagename"))
        return entryAt(lcurl->getOnPageNameArray(), index);
    if (key == QLatin1String("nofollow")) {
        const QList<bool> &flags = lcurl->getNofollowArray();
        if (index < 0 || index >= flags.size())
            return QString(QLatin1String(""));
        return flags.at(index) ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    return lcurl->getFieldByName(key);
}
