#pragma once

#include <QString>

class VaraZadorirHub;

// What other windows and the report sheet ask a crawl controller about its results: counts, the short
// text summary and whether it holds data of a given site. Main thread (the page store's answers are).
class HubReportQueries {
public:
    // "%i page(s) scanned\n", the page store's SEO lines, then "%i links checked, %i bad\n".
    static QString getShortSummary(const VaraZadorirHub &hub);
    static int getCount(const VaraZadorirHub &hub);
    static int getPagesCount(const VaraZadorirHub &hub);
    static int getSitemapPagesCount(const VaraZadorirHub &hub);
    static int getBadCollectionCount(const VaraZadorirHub &hub);
    // Each answers NO for a site other than the one whose data the controller holds.
    static bool dataAvailableForLinks(const VaraZadorirHub &hub, const QString &siteID);
    static bool dataAvailableForSitemap(const VaraZadorirHub &hub, const QString &siteID);
    static bool dataAvailableForSEO(const VaraZadorirHub &hub, const QString &siteID);
    static bool dataAvailableForSpelling(const VaraZadorirHub &hub, const QString &siteID);
};
