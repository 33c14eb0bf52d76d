#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnMetaRefreshReader.h"
#include "HlvnParserMetaRefreshReader.h"
#include "HlvnReportDataSource.h"
#include "HttpTransport.h"
#include "Localization.h"
#include "Log.h"
#include "SEOManager.h"
#include "UserDefaults.h"
#include "VaraZadorirHubResults.h"
#include "v7MainTabView.h"

#include <QThreadPool>
#include <new>

VaraZadorirHub::VaraZadorirHub(QObject *parent)
    : twDataSource(parent)
    , transport(std::make_unique<HttpTransport>())
    , defaults(&UserDefaults::standard())
{
    visibilityProgressIndicator.setFrameSize(QSizeF(206.0, 20.0));
    // Records read meta refreshes through the page parser, which sits above them.
    if (!HlvnMetaRefreshReader::shared())
        HlvnMetaRefreshReader::setShared(std::make_shared<HlvnParserMetaRefreshReader>());
}

VaraZadorirHub::~VaraZadorirHub()
{
    // No request and no page extraction may call back into a controller that is gone.
    abandonLiveRequests();
    if (extractionPool)
        extractionPool->waitForDone();
    pendingExtractions.clear();
}

void VaraZadorirHub::setSeoManager(SEOManager *value)
{
    seoManager = value;
    if (seoManager)
        seoManager->setHub(this);
}

void VaraZadorirHub::awakeFromNib()
{
    setActionWhenFinished(FinishShowResults);
    defaults = &UserDefaults::standard();
    dockIcon.setCustomIconArray(DockIconProgress::resourceFrames());
    if (!controls)
        return;
    if (defaults->objectExists(QStringLiteral("dontHighlight")))
        controls->setValue(CrawlControl::dontHighlightButton,
                           defaults->stringForKey(QStringLiteral("dontHighlight")) == u"YES" ? 1 : 0);
    if (defaults->objectExists(QStringLiteral("defaultLocalFileName")))
        controls->setValue(CrawlControl::defaultLocalFileName, defaults->stringForKey(QStringLiteral("defaultLocalFileName")));
    if (defaults->objectExists(QStringLiteral("validateAll")))
        controls->setValue(CrawlControl::validateAllButton, defaults->boolForKey(QStringLiteral("validateAll")) ? 1 : 0);
    if (defaults->objectExists(QStringLiteral("SitemapEnabled")))
        controls->setValue(CrawlControl::SitemapEnabledCheckBox,
                           defaults->boolForKey(QStringLiteral("SitemapEnabled")) ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// Outward interface

void VaraZadorirHub::clear(QObject *sender)
{
    drainExtractions();
    twDataSource::clear(sender);
    if (controls)
        controls->setValue(CrawlControl::goButton, hsHalvorn(QStringLiteral("Scan")));
    dataBelongsToID.reset();
}

QList<VaraZadorirHub::Item> VaraZadorirHub::getInternalPagesCollection() const
{
    return seoManager ? seoManager->getCollection() : QList<Item>();
}

QString VaraZadorirHub::getStartingDir() const
{
    if (startingDir)
        return *startingDir;
    if (urlField)
        return *urlField;
    return QStringLiteral("");
}

// ---------------------------------------------------------------------------------------------------
// Link store

void VaraZadorirHub::add(const Item &item)
{
    if (!item) {
        hsLog(1, QStringLiteral("*** attempt to add null link ***"));
        return;
    }
    if (getCount() < controlInteger(CrawlControl::linksLimitField))
        twDataSource::add(item);
}

VaraZadorirHub::Item VaraZadorirHub::getnthItem(int n) const
{
    if (controlState(CrawlControl::showHideGoodLinksCheckBox) == 1) {
        if (badCollectionCount == 0)
            return nullptr;
        int seen = 0;
        for (const Item &item : getCollection()) {
            const Record record = asRecord(item);
            if (record && record->isInBadCollection()) {
                if (seen == n)
                    return item;
                ++seen;
            }
        }
    }
    return twDataSource::getnthItem(n);
}

VaraZadorirHub::Item VaraZadorirHub::getnthVisibleItem(int n) const
{
    if (nthVisibleItemCache && n >= 0 && n < nthVisibleItemCache->size())
        return nthVisibleItemCache->at(n);

    QList<Item> rows;
    rows.reserve(getCount());
    const bool badOnly = controlState(CrawlControl::showHideGoodLinksCheckBox) == 1;
    if (badOnly) {
        if (badCollectionCount != 0) {
            for (const Item &item : getVisibleItemsInSortedOrder()) {
                const Record record = asRecord(item);
                if (record && record->isInBadCollection())
                    rows.append(item);
            }
        }
    } else if (n >= 0 && n < getCount()) {
        for (const Item &item : getVisibleItemsInSortedOrder())
            rows.append(item);
    }
    nthVisibleItemCache = std::move(rows);
    if (n < 0 || n >= nthVisibleItemCache->size())
        return nullptr;
    return nthVisibleItemCache->at(n);
}

VaraZadorirHub::Item VaraZadorirHub::getnthofAllItems(int n) const
{
    return twDataSource::getnthItem(n);
}

VaraZadorirHub::Record VaraZadorirHub::getnthRecord(int n) const
{
    return asRecord(twDataSource::getnthItem(n));
}

VaraZadorirHub::Record VaraZadorirHub::getfirstBadItem() const
{
    for (const Item &item : getCollection()) {
        const Record record = asRecord(item);
        if (record && record->isInBadCollection())
            return record;
    }
    return nullptr;
}

VaraZadorirHub::Record VaraZadorirHub::getVaraZadorirUrlWithUrl(const QString &url) const
{
    for (const Item &item : getCollection()) {
        const Record record = asRecord(item);
        if (record && record->getActualLinkUrl() == url)
            return record;
    }
    return nullptr;
}

int VaraZadorirHub::countVisible(const QList<Item> *list) const
{
    const bool ownList = list == &getCollection();
    int count = 0;
    for (const Item &item : getCollection()) {
        if (!item->getVisible())
            continue;
        if (!ownList) {
            const Record record = asRecord(item);
            if (!record || !record->isInBadCollection())
                continue;
        }
        ++count;
    }
    return count;
}

int VaraZadorirHub::countBadCollection()
{
    int count = 0;
    for (const Item &item : getCollection()) {
        const Record record = asRecord(item);
        if (record && record->isInBadCollection())
            ++count;
    }
    badCollectionCount = count;
    return count;
}

void VaraZadorirHub::deleteGoodData(QObject *)
{
    const QList<Item> items = getCollection();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const Record record = asRecord(items.at(i));
        if (record && record->isGoodLink())
            deleteItem(items.at(i));
    }
}

template <typename F>
void VaraZadorirHub::forEachLinkOnPage(const QString &pageUrl, F &&visit) const
{
    if (!byPageDictionary)
        return;
    const auto found = byPageDictionary->constFind(pageUrl);
    if (found == byPageDictionary->cend())
        return;
    found->forEach([&](quint32 serial) { visit(byPageRecords[serial]); });
}

QList<VaraZadorirHub::Record> VaraZadorirHub::linksOnPage(const QString &pageUrl) const
{
    QList<Record> links;
    forEachLinkOnPage(pageUrl, [&](const Record &link) { links.append(link); });
    return links;
}

// ---------------------------------------------------------------------------------------------------
// Owner: link store

void VaraZadorirHub::addToLookup(const Record &record, const QString &key)
{
    // The table grows as the crawl does: room reserved up front would cost megabytes on every
    // crawl, and regrowing is cheap next to fetching the pages.
    if (!lookupDictionary)
        lookupDictionary.emplace();
    bool stored = false;
    if (record) {
        try {
            lookupDictionary->insert(key, record);
            stored = true;
        } catch (const std::bad_alloc &) {
            stored = false;
        }
    }
    if (!stored) {
        hsLog(1, QStringLiteral("**** unable to add %1 to lookup").arg(key));
        stop(record);
    }
}

void VaraZadorirHub::addLink(const Record &record, const QString &forPage)
{
    if (!byPageDictionary) {
        byPageDictionary.emplace();
        byPageRecords.clear();
    }
    (*byPageDictionary)[forPage].append(byPageSerial(record));
}

quint32 VaraZadorirHub::byPageSerial(const Record &record)
{
    const quint32 known = record->getOwnerSerial();
    if (known < byPageRecords.size() && byPageRecords[known] == record)
        return known;
    const quint32 serial = static_cast<quint32>(byPageRecords.size());
    // The table lives as long as the crawl: grown by an eighth, not doubled.
    if (byPageRecords.size() == byPageRecords.capacity())
        byPageRecords.reserve(byPageRecords.size() + byPageRecords.size() / 8 + 64);
    byPageRecords.push_back(record);
    record->setOwnerSerial(serial);
    return serial;
}

int VaraZadorirHub::numberOfLinksOnThisPage(const QString &pageUrl)
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage())
            ++count;
    });
    return count;
}

int VaraZadorirHub::numberOfInternalLinksOnThisPage(const QString &pageUrl)
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage() && link->isInternal())
            ++count;
    });
    return count;
}

int VaraZadorirHub::numberOfExternalLinksOnThisPage(const QString &pageUrl)
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage() && !link->isInternal())
            ++count;
    });
    return count;
}
