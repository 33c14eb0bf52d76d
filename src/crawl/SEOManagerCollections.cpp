/*
 * Keeps the lists the SEO window shows and rebuilds them from the stored pages on demand. The
 * visible rows, the duplicate maps, the sitemap set and the spelling set are optionals: an empty
 * one means not built yet, the first getter call fills it, and resetting it lets a later call see
 * changed pages or filters. clear() empties them together with the base collection, while go()
 * resets the figures and leaves the pages in place. Several getters return references into these
 * caches, so such a reference must not be kept across a reset.
 */
#include "SEOManager.h"

#include "Log.h"
#include "OccurrenceTextPool.h"
#include "SEOManagerHub.h"
#include "SEORadarChart.h"
#include "UserDefaults.h"

#include <algorithm>

// ---- Emptying and resetting ----

void SEOManager::clear(QObject *sender)
{
    hsLog(2, QStringLiteral("SEOManager clear"));
    // The page lists below may hold the last references: their texts go in the same pass.
    OccurrenceTextPool::ReleaseBatch batch;
    // The base class drops its pages first. The caches below were built from those pages, so one
    // left filled would go on showing them and keep their records alive.
    twDataSource::clear(sender);
    sortedandVisibleArray.reset();
    SEOSortArray.reset();
    validatorSortArray.reset();
    sitemapSortArray.reset();
    pdfCollection = RecordList();
    clearSitemapCollection();
    clearSpellingCollection();
    dropDuplicateMaps();
    imagesCollection.reset();
    if (window) {
        window->setValue(SEOControl::highlightSelector, FilterAllPages);
        window->setValue(SEOControl::validationProgressText, QString());
    }

    hsLog(2, QStringLiteral("resetting dictionary"));
    misspelledWordDictionary = QHash<QString, RecordList>();
    misspelledWordDictionary.reserve(100);
    misspelledWordSortArray.reset();
    if (window)
        window->reloadTable(SEOTable::misspelledWordOutlineView);
    hsLog(2, QStringLiteral("reset dictionary"));

    counters = IssueCounters();
}

// Resets the validation and issue figures, then shows the start values in the window. Without a
// window the figures are still reset, which is why that part comes first.
void SEOManager::go(QObject *)
{
    numberValidated = 0;
    numberValidationWarnings = 0;
    numberValidationErrors = 0;
    nextPageToValidate = 0;

    // The counters are replaced as a whole, so a field added to IssueCounters is reset here too;
    // mixedContent alone is put back. If it was 4, it is still 4 afterwards.
    const IssueCounters kept = counters;
    counters = IssueCounters();
    counters.mixedContent = kept.mixedContent;

    if (!window)
        return;
    window->setSortDescriptors(SEOTable::SEOTableView, {});
    window->setSortDescriptors(SEOTable::sitemapTableView, {});
    window->setValue(SEOControl::tfPagesValidated, numberValidated);
    window->setValue(SEOControl::tfPagesFailingValidation, numberValidationErrors);
    window->setValue(SEOControl::tfPagesValidationWarnings, numberValidationWarnings);
    const int pages = getCount();
    window->setValue(SEOControl::tfPagesIncluded, pages);
    window->setValue(SEOControl::tfPagesIncludedInValidation, pages);
    window->setValue(SEOControl::tfPagesIncludedInSEO, pages);
    window->setValue(SEOControl::tfPagesFound, pages);
    window->setValue(SEOControl::tvSEOStats, QString());
    const QColor good = window->colour(SEOControl::colorWell2xxText);
    for (SEOControl c : {SEOControl::tfPagesValidationWarnings, SEOControl::tfPagesFailingValidation,
                         SEOControl::tfPagesValidationWarningsLabel, SEOControl::tfPagesFailingValidationLabel})
        window->setTextColour(c, good);
    for (SEORadarChart *chart : {window->seoRadarChartView(), window->scanningRadarChartView()}) {
        if (chart) {
            chart->clear();
            chart->setNeedsDisplay(true);
        }
    }
}

// ---- Visible rows and images ----

twDataSource::Item SEOManager::getnthVisibleItem(int n) const
{
    // The sorted items are walked once and the result is kept, so a table asking row by row does
    // not repeat the walk. A changed visible flag shows only after sortedandVisibleArray is reset.
    if (!sortedandVisibleArray) {
        QList<Item> rows;
        const int count = getCount();
        for (int i = 0; i < count; ++i) {
            Item item = getnthSortedItem(i);
            if (item && item->getVisible2())
                rows.append(std::move(item));
        }
        sortedandVisibleArray = std::move(rows);
    }
    if (n < 0 || n >= sortedandVisibleArray->size())
        return Item();
    return sortedandVisibleArray->at(n);
}

// Counts through the images on each call, with no cache to go stale. For images that are visible,
// hidden, visible, n = 1 gives the third and n = 2 a null record.
SEOManager::Record SEOManager::getnthVisibleImage(int n) const
{
    if (!imagesCollection || n < 0)
        return Record();
    int seen = 0;
    for (const Record &image : *imagesCollection) {
        if (image && image->getVisible()) {
            if (seen == n)
                return image;
            ++seen;
        }
    }
    return Record();
}

// Must use the same test as getnthVisibleImage, so that each row from 0 to count - 1 finds an
// image.
int SEOManager::countVisibleImages() const
{
    if (!imagesCollection)
        return 0;
    return static_cast<int>(std::count_if(imagesCollection->cbegin(), imagesCollection->cend(),
                                          [](const Record &image) { return image && image->getVisible(); }));
}

bool SEOManager::dataAvailableForSEO() const
{
    const QList<Item> &pages = getCollection();
    return std::any_of(pages.cbegin(), pages.cend(), [](const Item &item) { return item && item->getVisible2(); });
}

// ---- Duplicate maps ----

void SEOManager::dropDuplicateMaps()
{
    duplicates.reset();
    duplicateTitles.reset();
    duplicateDescriptions.reset();
}

// Groups pages by title and keeps the map until dropDuplicateMaps(). A title used by one page has
// an entry too, so only a list of two or more means a duplicate.
const SEOManager::DuplicateMap &SEOManager::getDuplicateTitles(QObject *)
{
    if (!duplicateTitles) {
        DuplicateMap map;
        for (const Item &item : getCollection()) {
            const Record page = asRecord(item);
            if (!page)
                continue;
            const QString title = page->getLinkPageTitle();
            // Without the empty test, untitled pages would all share one key and look like
            // duplicates of each other.
            if (!title.isEmpty() && page->canonicalMatchesUrl())
                map[title].append(page);
        }
        duplicateTitles = std::move(map);
    }
    return *duplicateTitles;
}

const SEOManager::DuplicateMap &SEOManager::getDuplicateDescriptions(QObject *)
{
    if (!duplicateDescriptions) {
        DuplicateMap map;
        for (const Item &item : getCollection()) {
            const Record page = asRecord(item);
            if (!page)
                continue;
            const QString description = page->getMetaDescription();
            if (!description.isEmpty() && page->canonicalMatchesUrl())
                map[description].append(page);
        }
        duplicateDescriptions = std::move(map);
    }
    return *duplicateDescriptions;
}

// Finds likely duplicates in two passes: pages are grouped by title, then a group is kept only if
// at least two of its pages have the same size in bytes.
const SEOManager::DuplicateMap &SEOManager::getDuplicates(QObject *)
{
    if (!duplicates) {
        DuplicateMap byTitle;
        for (const Item &item : getCollection()) {
            const Record page = asRecord(item);
            if (!page || !page->canonicalMatchesUrl())
                continue;
            // Empty titles are not skipped here, unlike in getDuplicateTitles, so untitled pages
            // form one group and are compared by size.
            const QString title = page->getLinkPageTitle();
            auto it = byTitle.find(title);
            if (it == byTitle.end())
                it = byTitle.insert(title, RecordList());
            it->append(page);
        }
        DuplicateMap kept;
        for (auto it = byTitle.cbegin(); it != byTitle.cend(); ++it) {
            const RecordList &group = *it;
            if (group.size() < 2)
                continue;
            // One repeated size keeps the whole group: sizes 5000, 7200, 5000 keep all three
            // pages, while 5000 and 7200 drop both.
            QSet<int> sizes;
            bool sameSize = false;
            for (const Record &page : group) {
                if (sizes.contains(page->getFileSizeInBytes())) {
                    sameSize = true;
                    break;
                }
                sizes.insert(page->getFileSizeInBytes());
            }
            if (sameSize)
                kept.insert(it.key(), group);
        }
        duplicates = std::move(kept);
    }
    return *duplicates;
}

// ---- Sitemap set ----

void SEOManager::clearSitemapCollection()
{
    // The exclusion lists are filled in the same build as the set, so without a set there is
    // nothing to empty.
    if (!sitemapCollection)
        return;
    sitemapCollection.reset();
    excludedFromSitemapBecauseCanonical.clear();
    excludedFromSitemapBecauseNoIndex.clear();
}

// Puts each page either in the set or on at least one exclusion list. The filter switches and the
// table's sort descriptors are read at this moment, so later changes need a clear and a new build.
void SEOManager::buildSitemapCollection()
{
    excludedFromSitemapBecauseCanonical = RecordList();
    excludedFromSitemapBecauseCanonical.reserve(6);
    excludedFromSitemapBecauseNoIndex = RecordList();
    excludedFromSitemapBecauseNoIndex.reserve(6);
    RecordList set;

    const bool observeNoIndex = hub && hub->geObserveRobotsTag();
    const bool search = hub && hub->getActionWhenFinished() == searchFinishAction;
    for (const Item &item : getCollection()) {
        const Record page = asRecord(item);
        if (!page)
            continue;
        const bool canonicalOk = page->canonicalMatchesUrl();
        const bool noIndex = page->getHeadContainsNoIndex();
        if ((canonicalOk && (!noIndex || !observeNoIndex)) || search) {
            set.append(page);
            continue;
        }
        // The two reasons are tested separately. A page with a differing canonical and an observed
        // noindex lands on both lists, so their counts can add up to more than the pages left out.
        if (!canonicalOk) {
            excludedFromSitemapBecauseCanonical.append(page);
            if (hsLogEnabled(3))
                hsLog(3, QStringLiteral("%1 excluded because of canonical - canonical is '%2'")
                             .arg(page->getActualLinkUrl(), page->getCanonical()));
        }
        if (noIndex && observeNoIndex) {
            excludedFromSitemapBecauseNoIndex.append(page);
            if (hsLogEnabled(3))
                hsLog(3, QStringLiteral("%1 excluded because head contains noindex").arg(page->getActualLinkUrl()));
        }
    }
    // PDFs join without the canonical and noindex tests, and before the sort so that they take
    // their place among the pages.
    set.append(pdfCollection);
    sortRecords(set, sortDescriptorsOf(SEOTable::sitemapTableView));
    sitemapCollection = std::move(set);
}

const SEOManager::RecordList &SEOManager::getSitemapCollection()
{
    if (!sitemapCollection)
        buildSitemapCollection();
    return *sitemapCollection;
}

int SEOManager::getSitemapCollectionCount(QObject *)
{
    return static_cast<int>(getSitemapCollection().size());
}

int SEOManager::getExcludedFromSitemapBecauseCanonical()
{
    // Called for its side effect: the exclusion list is filled while the set is built and would be
    // empty before that.
    getSitemapCollection();
    return static_cast<int>(excludedFromSitemapBecauseCanonical.size());
}

int SEOManager::getExcludedFromSitemapBecauseNoIndex()
{
    getSitemapCollection();
    return static_cast<int>(excludedFromSitemapBecauseNoIndex.size());
}

// Ignores canonicals, and leaves out noindex pages even when the controller does not observe that
// tag. The list is made anew on each call, unsorted and without the PDFs.
SEOManager::RecordList SEOManager::getSitemapCollectionIncludingCanonicals() const
{
    RecordList pages;
    for (const Item &item : getCollection()) {
        const Record page = asRecord(item);
        if (page && !page->getHeadContainsNoIndex())
            pages.append(page);
    }
    return pages;
}

bool SEOManager::dataAvailableForSitemap()
{
    return !getSitemapCollection().isEmpty();
}

// ---- Spelling set ----

const SEOManager::RecordList &SEOManager::getSpellingCollection()
{
    if (!spellingCollection) {
        // The two page counts are by-products of this build and start again from 0 with it. The
        // filter tag is read here as well, so a new choice needs clearSpellingCollection() to take
        // effect.
        spellingPagesCount = 0;
        grammarPagesCount = 0;
        const int tag = controlTag(SEOControl::spellingFilter);
        RecordList set;
        for (const Item &item : getCollection()) {
            const Record page = asRecord(item);
            if (!page)
                continue;
            const int spelling = page->getSpellingCount();
            const int grammar = page->getGrammarCount();
            // A reviewed page stays out of the list but is still counted below, whatever the
            // filter tag: with 3 misspellings it adds 1 to spellingPagesCount.
            if (!page->spellingReviewed()) {
                const bool joins = tag == SpellingAllPages || (tag == SpellingIssues && spelling > 0)
                                   || (tag == GrammarIssues && grammar > 0);
                if (joins)
                    set.append(page);
            }
            if (spelling > 0)
                spellingPagesCount += 1;
            if (grammar > 0)
                grammarPagesCount += 1;
        }
        spellingCollection = std::move(set);
    }
    // Sorting happens on every call, so a new column order applies without a rebuild. It reorders
    // the cached list itself, which also moves rows seen through an earlier reference.
    sortRecords(*spellingCollection, sortDescriptorsOf(SEOTable::spellingTableView));
    return *spellingCollection;
}

// ---- Issue filter ----

bool SEOManager::shouldDisplayBasedOnFilterButton(const Record &page)
{
    return shouldDisplayBasedOnFilterButton(page, controlTag(SEOControl::highlightSelector));
}

// Takes the tag as an argument, so a filter can be tested without touching the pop-up. A null page
// fails even FilterAllPages.
bool SEOManager::shouldDisplayBasedOnFilterButton(const Record &page, int tag)
{
    if (!page)
        return false;
    switch (tag) {
    case FilterAllPages:
        return true;
    case FilterNoTitle:
        return page->getLinkPageTitle().isEmpty();
    case FilterPossibleDuplicate:
        return hasPossibleDuplicate(page);
    case FilterNofollow:
        return page->getHeadContainsNoFollow();
    case FilterTooManyLinks:
        return isAboveLimit(page->getLinkCount(), "tooManyLinks");
    case FilterDescriptionLength:
        return descriptionLengthIsBad(static_cast<int>(page->getMetaDescription().length()));
    case FilterDuplicateTitle:
        return hasDuplicateTitle(page);
    case FilterNoDescription:
        return page->getMetaDescription().isEmpty();
    case FilterLongTitle:
        return isAboveLimit(page->getLinkPageTitle().length(), "metaTitleMax");
    case FilterDuplicateDescription:
        return hasDuplicateDescription(page);
    case FilterKeywordStuffing:
        return page->isKeywordStuffed();
    case FilterThinContent:
        return isThin(page->getWordCount(), thinContentThreshold());
    case FilterImagesWithoutAlt:
        // This tag is about images, which shouldDisplayImageBasedOnFilterButton tests; no page row
        // matches it.
        return false;
    case FilterDeepPage: {
        const QString key = QStringLiteral("minDeepContent");
        // objectExists tells a setting that is absent from one stored as 0. The comparison is
        // strict: with a setting of 5, a page at distance 5 does not match and one at 6 does.
        const int deep = defaults->objectExists(key) ? defaults->integerForKey(key) : defaultDeepContent;
        return page->getDistanceFromHome() > deep;
    }
    case FilterMixedContent:
        return page->getHasMixedContent();
    case FilterRedirectChain:
        return page->getRedirectCount() > redirectChainLength;
    default:
        return false;
    }
}

bool SEOManager::shouldDisplayImageBasedOnFilterButton(const Record &image) const
{
    if (controlTag(SEOControl::highlightSelector) != FilterImagesWithoutAlt)
        return true;
    return image && image->getLinkText().length() < minimumAltTextLength;
}

// ---- Sorting by descriptors ----

void SEOManager::sortRecords(RecordList &records, const QList<SEOSortDescriptor> &descriptors)
{
    if (descriptors.isEmpty() || records.size() < 2)
        return;
    // Answers negative, zero or positive, so one result serves both directions. Number keys are
    // compared as numbers because as text "10" would sort before "9".
    const auto compareKey = [](const Record &a, const Record &b, const QString &key) -> int {
        if (HlvnDataObject::isNumber(key)) {
            const float va = a->getFieldAsNumberByName(key);
            const float vb = b->getFieldAsNumberByName(key);
            return va < vb ? -1 : (vb < va ? 1 : 0);
        }
        QVariant va = a->valueForKey(key);
        QVariant vb = b->valueForKey(key);
        const QString ta = va.isValid() ? va.toString() : a->getFieldByName(key);
        const QString tb = vb.isValid() ? vb.toString() : b->getFieldByName(key);
        return ta.compare(tb);
    };
    // A later descriptor counts only when the earlier ones tie. Records equal under every
    // descriptor keep their former order, because the sort is stable.
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) {
        // Null records go last in either direction, and two nulls count as equal, which keeps the
        // strict ordering std::stable_sort requires.
        if (!a || !b)
            return static_cast<bool>(a) && !b;
        for (const SEOSortDescriptor &d : descriptors) {
            const int c = compareKey(a, b, d.key);
            if (c != 0)
                return d.ascending ? c < 0 : c > 0;
        }
        return false;
    });
}
