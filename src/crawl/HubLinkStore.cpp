/*
 * Keeps the crawl's side tables and answers counts and searches over the crawl list. addLink has
 * serialOf turn a record into a small number and appends that to the page's packed list; the
 * per-page queries go through forEachLinkOnPage, which turns numbers back into records. The
 * numbers are positions in byPageRecords, so that vector and byPage must be filled and emptied
 * together. The searches over the crawl list are linear walks that keep no state between calls.
 */
#include "HubLinkStore.h"

#include <new>

void HubLinkStore::reset()
{
    lookupTable.reset();
    byPage.reset();
    byPageRecords.clear();
}

bool HubLinkStore::addToLookup(const Record &record, const QString &key)
{
    // The table grows as the crawl does: room reserved up front would cost megabytes on every
    // crawl, and regrowing is cheap next to fetching the pages.
    if (!lookupTable)
        lookupTable.emplace();
    if (!record)
        return false;
    try {
        lookupTable->insert(key, record);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void HubLinkStore::addLink(const Record &record, const QString &forPage)
{
    if (!byPage) {
        byPage.emplace();
        // Serials mean something only against the vector they index, so a new page table starts
        // with an empty one.
        byPageRecords.clear();
    }
    (*byPage)[forPage].append(serialOf(record));
}

void HubLinkStore::squeezePage(const QString &page)
{
    if (!byPage)
        return;
    const auto list = byPage->find(page);
    if (list != byPage->end())
        list->squeeze();
}

quint32 HubLinkStore::serialOf(const Record &record)
{
    const quint32 known = record->getOwnerSerial();
    // The number a record carries can outlast a reset, so it counts only when that slot holds this
    // very record. After a reset, a record still carrying 5 gets a new number unless slot 5 is
    // already its own again.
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

// Visits a page's links in the order they were added, once per occurrence. The reference given to
// visit points into byPageRecords, so visit must not note new links: growing the vector would move
// it.
template <typename F>
void HubLinkStore::forEachLinkOnPage(const QString &pageUrl, F &&visit) const
{
    if (!byPage)
        return;
    const auto found = byPage->constFind(pageUrl);
    if (found == byPage->cend())
        return;
    found->forEach([&](quint32 serial) { visit(byPageRecords[serial]); });
}

QList<HubLinkStore::Record> HubLinkStore::linksOnPage(const QString &pageUrl) const
{
    QList<Record> links;
    forEachLinkOnPage(pageUrl, [&](const Record &link) { links.append(link); });
    return links;
}

int HubLinkStore::numberOfLinksOnPage(const QString &pageUrl) const
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage())
            ++count;
    });
    return count;
}

int HubLinkStore::numberOfInternalLinksOnPage(const QString &pageUrl) const
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage() && link->isInternal())
            ++count;
    });
    return count;
}

int HubLinkStore::numberOfExternalLinksOnPage(const QString &pageUrl) const
{
    int count = 0;
    forEachLinkOnPage(pageUrl, [&](const Record &link) {
        if (link && !link->getIsImage() && !link->isInternal())
            ++count;
    });
    return count;
}

HubLinkStore::Record HubLinkStore::firstBadRecord() const
{
    for (const Item &item : records) {
        const Record record = asRecord(item);
        if (record && record->isInBadCollection())
            return record;
    }
    return nullptr;
}

// Counts n from zero: with three bad records, 2 gives the third and 3 gives null.
HubLinkStore::Item HubLinkStore::nthBadItem(int n) const
{
    int seen = 0;
    for (const Item &item : records) {
        const Record record = asRecord(item);
        if (record && record->isInBadCollection()) {
            if (seen == n)
                return item;
            ++seen;
        }
    }
    return nullptr;
}

HubLinkStore::Record HubLinkStore::recordWithActualUrl(const QString &url) const
{
    for (const Item &item : records) {
        const Record record = asRecord(item);
        if (record && record->getActualLinkUrl() == url)
            return record;
    }
    return nullptr;
}

int HubLinkStore::countBad() const
{
    int count = 0;
    for (const Item &item : records) {
        const Record record = asRecord(item);
        if (record && record->isInBadCollection())
            ++count;
    }
    return count;
}

int HubLinkStore::countVisible(bool badOnly) const
{
    int count = 0;
    for (const Item &item : records) {
        // Items that are not link records are counted too when badOnly is false.
        if (!item->getVisible())
            continue;
        if (badOnly) {
            const Record record = asRecord(item);
            if (!record || !record->isInBadCollection())
                continue;
        }
        ++count;
    }
    return count;
}
