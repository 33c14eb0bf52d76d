/*
 * Translates link key numbers to their texts and back. The first lookup builds one shared table,
 * filling names_ and index_ in a single pass, and later lookups just read it. A text's position in
 * kLinkKeyNames is its number, so that list and the Link enum must change together and in the same
 * order.
 */
#include "CrawlDataKeys.h"

namespace {

// clang-format off
const char *const kLinkKeyNames[CrawlDataKeys::LinkKeyCount] = {
    "onPageName", "onPageUrl", "onPageLinkText", "linkedImages", "nofollow", "linkText", "linkPageTitle", "linkUrl",
    "status", "redir", "metaRefresh", "redirectCount", "actualLinkUrl", "changeFrequency", "metaDescription",
    "canonical", "headings", "keywords", "validatorStatus", "targetLastModified", "timestamp", "fileSizeBytes",
    "fileSize", "fileSizeCompressed", "distanceFromHome", "wordCount", "spellingCount", "grammarCount",
    "validatorErrors", "validatorWarnings", "responseTimeInterval", "loadTimeInterval", "isHTML", "isImage",
    "isStartingPoint", "isInternal", "isBlacklisted", "isInBadCollection", "headContainsNoIndex",
    "headContainsNoFollow", "isKeywordStuffed", "isInSEOManagersCollection"};
// clang-format on

}  // namespace

// Built during static initialisation, so static objects in other files cannot count on these being
// ready.
const QString CrawlDataKeys::misspelledWordDictionary = QStringLiteral("misspelledWordDictionary");
const QString CrawlDataKeys::varazadorirUrls = QStringLiteral("varazadorirUrls");
const QString CrawlDataKeys::orphanCollection = QStringLiteral("orphanCollection");
const QString CrawlDataKeys::insecureList = QStringLiteral("insecureList");
const QString CrawlDataKeys::selectedSiteID = QStringLiteral("selectedSiteID");
const QString CrawlDataKeys::selectedSiteName = QStringLiteral("selectedSiteName");
const QString CrawlDataKeys::insecureType = QStringLiteral("type");
const QString CrawlDataKeys::insecureUrl = QStringLiteral("url");
const QString CrawlDataKeys::insecureArray = QStringLiteral("array");

CrawlDataKeys::CrawlDataKeys()
{
    // The texts must be distinct: a repeated one would keep only its last number in index_.
    for (int k = 0; k < LinkKeyCount; ++k) {
        names_[k] = QLatin1String(kLinkKeyNames[k]);
        index_.insert(names_[k], k);
    }
}

const CrawlDataKeys &CrawlDataKeys::table()
{
    // A local static is initialised once, even when several threads arrive here together.
    static const CrawlDataKeys keys;
    return keys;
}

const QString &CrawlDataKeys::linkKey(Link key)
{
    // The index is not checked, and LinkKeyCount itself lies past the end.
    return table().names_[key];
}

int CrawlDataKeys::linkKeyOf(const QString &text)
{
    return table().index_.value(text, -1);
}
