/*
 * Wires the parts of a crawl controller together and gives access to its list of records. The link
 * store is built on the collection inherited from twDataSource; the scope rules and the request
 * builder work from the same user defaults and settings controls. Finished page extractions come
 * back from worker threads through a queued call and are applied on the main thread. Some row
 * getters follow the bad-links-only view, while the scheduler reads the unfiltered list. Lookup
 * and links-per-page calls go straight to the link store.
 */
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

#include <QPointer>

// Members are initialised in the order the header declares them, whatever the order written here.
// The scope rules dereference defaults and the request builder dereferences transport, so both
// pointers must stay declared before those parts.
VaraZadorirHub::VaraZadorirHub(QObject *parent)
    : twDataSource(parent)
    , transport(std::make_unique<HttpTransport>())
    , defaults(&UserDefaults::standard())
    , linkStore(getCollection())
    , scope(*this, linkStore, *defaults)
    , requests(scope, *defaults, *transport, [this] { return readsLocalFiles(); })
    , extractions([self = QPointer<VaraZadorirHub>(this)] {
        // Called on worker threads: the apply runs on the main thread, while the controller lives.
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->applyReadyExtractions();
            },
            Qt::QueuedConnection);
    })
    , scheduler([this](int n) { return getnthRecord(n); })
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
    // Workers still running may use the queue's callback, so they must end before the members are
    // destroyed.
    extractions.waitForDone();
}

void VaraZadorirHub::setControls(CrawlControls *value)
{
    controls = value;
    // The scope rules and the request builder each keep their own pointer, so a change of controls
    // has to reach them as well.
    scope.setControls(value);
    requests.setControls(value);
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
    // A setting that was never stored leaves its control as it stands. This one is compared with
    // the text "YES", unlike the boolean settings below, so a stored "1" gives state 0.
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
    // Pending pages are applied while their records are still in the collection; after the base
    // class has cleared it, they would add results to an empty list.
    drainExtractions();
    twDataSource::clear(sender);
    // go() chooses its action by this title, so a "Pause" or "Continue" left over would not start
    // a new crawl.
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
    // A starting folder that is set wins even when its text is empty; only an unset one falls back
    // to the address field.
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
    // With a limit of 500, the record that finds 499 in the list is added and the next one is
    // dropped without a message. Without controls the limit reads as 0 and nothing is added.
    if (getCount() < controlInteger(CrawlControl::linksLimitField))
        twDataSource::add(item);
}

VaraZadorirHub::Item VaraZadorirHub::getnthItem(int n) const
{
    if (controlState(CrawlControl::showHideGoodLinksCheckBox) == 1) {
        // This is the stored count, which countBadCollection refreshes; while it is 0 the link
        // store is not searched.
        if (badCollectionCount == 0)
            return nullptr;
        if (Item bad = linkStore.nthBadItem(n))
            return bad;
    }
    return twDataSource::getnthItem(n);
}

VaraZadorirHub::Item VaraZadorirHub::getnthVisibleItem(int n) const
{
    // The cached rows are served until dropVisibleItemCache is called, so whatever changes the
    // filters or the data must call it. An index outside the cache has the rows built again.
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
        // An index outside the list skips this step and caches an empty list; the next valid index
        // finds that too short and builds the rows.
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
    // The qualified call bypasses this class's getnthItem, so switching to the bad-links-only view
    // cannot change which record the scheduler gets for an index.
    return asRecord(twDataSource::getnthItem(n));
}

VaraZadorirHub::Record VaraZadorirHub::getfirstBadItem() const
{
    return linkStore.firstBadRecord();
}

VaraZadorirHub::Record VaraZadorirHub::getVaraZadorirUrlWithUrl(const QString &url) const
{
    return linkStore.recordWithActualUrl(url);
}

int VaraZadorirHub::countVisible(const QList<Item> *list) const
{
    // The lists are compared by address, not content: a copy of the crawl list is counted as the
    // bad collection.
    return linkStore.countVisible(list != &getCollection());
}

int VaraZadorirHub::countBadCollection()
{
    badCollectionCount = linkStore.countBad();
    return badCollectionCount;
}

void VaraZadorirHub::deleteGoodData(QObject *)
{
    // The loop walks its own copy, which keeps its length and order while deleteItem changes the
    // collection. Items that are not URL records are kept.
    const QList<Item> items = getCollection();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const Record record = asRecord(items.at(i));
        if (record && record->isGoodLink())
            deleteItem(items.at(i));
    }
}

// ---------------------------------------------------------------------------------------------------
// Owner: link store

void VaraZadorirHub::addToLookup(const Record &record, const QString &key)
{
    if (!linkStore.addToLookup(record, key)) {
        hsLog(1, QStringLiteral("**** unable to add %1 to lookup").arg(key));
        // The record passed here is not used: this overload of stop pauses the whole crawl.
        stop(record);
    }
}

void VaraZadorirHub::addLink(const Record &record, const QString &forPage)
{
    linkStore.addLink(record, forPage);
}

int VaraZadorirHub::numberOfLinksOnThisPage(const QString &pageUrl)
{
    return linkStore.numberOfLinksOnPage(pageUrl);
}

int VaraZadorirHub::numberOfInternalLinksOnThisPage(const QString &pageUrl)
{
    return linkStore.numberOfInternalLinksOnPage(pageUrl);
}

int VaraZadorirHub::numberOfExternalLinksOnThisPage(const QString &pageUrl)
{
    return linkStore.numberOfExternalLinksOnPage(pageUrl);
}
