/*
 * Answers questions about a crawl's results by reading the hub and its page store on each call,
 * keeping nothing itself. The page store may be absent: its counts then read 0, its summary lines
 * drop out and its availability checks answer false. Every availability check first compares the
 * site ID with that of the data the hub holds, so results of one site are not offered for another.
 */
#include "HubReportQueries.h"

#include "Localization.h"
#include "SEOManager.h"
#include "VaraZadorirHub.h"

namespace {

bool holdsSite(const VaraZadorirHub &hub, const QString &siteID)
{
    return hub.getDataBelongsToID() == siteID;
}

} // namespace

QString HubReportQueries::getShortSummary(const VaraZadorirHub &hub)
{
    SEOManager *store = hub.getSeoManager();
    QString text = QStringLiteral("%1 page(s) scanned\n").arg(getPagesCount(hub));
    if (store)
        text += store->getShortSummary();
    // One arg call with all four strings fills the places in a single pass, so a percent sign in a
    // translated word is not taken for a place marker.
    text += QStringLiteral("%1 %2, %3 %4\n")
                .arg(QString::number(getCount(hub)), hsHalvorn(QStringLiteral("links checked")),
                     QString::number(getBadCollectionCount(hub)), hsHalvorn(QStringLiteral("bad")));
    return text;
}

int HubReportQueries::getCount(const VaraZadorirHub &hub)
{
    return hub.getCount();
}

int HubReportQueries::getPagesCount(const VaraZadorirHub &hub)
{
    const SEOManager *store = hub.getSeoManager();
    return store ? store->getSEOCollectionCount() : 0;
}

int HubReportQueries::getSitemapPagesCount(const VaraZadorirHub &hub)
{
    SEOManager *store = hub.getSeoManager();
    return store ? static_cast<int>(store->getSitemapCollection().size()) : 0;
}

int HubReportQueries::getBadCollectionCount(const VaraZadorirHub &hub)
{
    return hub.getBadCollectionCount();
}

bool HubReportQueries::dataAvailableForLinks(const VaraZadorirHub &hub, const QString &siteID)
{
    // A matching site alone is not enough: with zero links the answer is still false.
    return holdsSite(hub, siteID) && hub.getCount() > 0;
}

bool HubReportQueries::dataAvailableForSitemap(const VaraZadorirHub &hub, const QString &siteID)
{
    SEOManager *store = hub.getSeoManager();
    return holdsSite(hub, siteID) && store && store->dataAvailableForSitemap();
}

bool HubReportQueries::dataAvailableForSEO(const VaraZadorirHub &hub, const QString &siteID)
{
    const SEOManager *store = hub.getSeoManager();
    return holdsSite(hub, siteID) && store && store->dataAvailableForSEO();
}

bool HubReportQueries::dataAvailableForSpelling(const VaraZadorirHub &hub, const QString &siteID)
{
    const SEOManager *store = hub.getSeoManager();
    return holdsSite(hub, siteID) && store && store->dataAvailableForSpelling();
}
