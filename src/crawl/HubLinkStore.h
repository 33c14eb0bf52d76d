#pragma once

#include "HlvnDataObject.h"
#include "PackedIdList.h"
#include "VaraZadorirUrl.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// What a crawl knows of its records, beside the crawl list itself: the lookup table from normalised
// URL (or page title) to record, the links noted for each page in the order they were met, and the
// counts and searches made over the crawl list.
//
// Main thread only, like the crawl list it reads (held by reference; it belongs to the controller and
// outlives this store). Nothing here fails loudly: a lookup that finds nothing answers null, a page
// with no links answers empty or 0, and an entry that cannot be stored makes addToLookup answer false.
class HubLinkStore {
public:
    using Record = VaraZadorirUrl::Ptr;
    using Item = std::shared_ptr<HlvnDataObject>;

    explicit HubLinkStore(const QList<Item> &records) : records(records) {}

    // Forgets the lookup table and every page's links (the crawl list is the controller's to empty).
    void reset();

    // ---- Lookup table ----
    // The last record stored under the key wins. False (nothing stored) for a null record or when
    // memory runs out.
    bool addToLookup(const Record &record, const QString &key);
    Record lookup(const QString &key) const
    {
        return lookupTable ? lookupTable->value(key) : nullptr;
    }
    bool contains(const QString &key) const { return lookupTable && lookupTable->contains(key); }
    // Whether anything was ever stored since the last reset.
    bool hasLookup() const { return lookupTable.has_value(); }

    // ---- Links per page ----
    // Notes one occurrence of the record on the page.
    void addLink(const Record &record, const QString &forPage);
    // The same for a walk through one page's links: the page's list is looked up once and kept in
    // pageList (null to look it up), which adding any other page's link invalidates.
    void addLinkToPage(const Record &record, const QString &page, PackedIdList *&pageList)
    {
        if (!byPage) {
            byPage.emplace();
            byPageRecords.clear();
            pageList = nullptr;
        }
        const quint32 serial = serialOf(record);
        if (!pageList)
            pageList = &(*byPage)[page];
        pageList->append(serial);
    }
    // The page's list is whole: the room kept for its growth goes back.
    void squeezePage(const QString &page);
    // The record's number in the table of noted records, given it when it has none yet.
    quint32 serialOf(const Record &record);
    // The records noted for a page, one per occurrence, in the order they were noted.
    QList<Record> linksOnPage(const QString &pageUrl) const;
    // Occurrences on the page, images left out: all, of internal records, of external ones.
    int numberOfLinksOnPage(const QString &pageUrl) const;
    int numberOfInternalLinksOnPage(const QString &pageUrl) const;
    int numberOfExternalLinksOnPage(const QString &pageUrl) const;

    // ---- Searches over the crawl list ----
    Record firstBadRecord() const;
    // The n-th record of the bad collection; null when there are not that many.
    Item nthBadItem(int n) const;
    // The first record whose effective URL is the text.
    Record recordWithActualUrl(const QString &url) const;
    int countBad() const;
    // Visible records: all of them, or the bad ones only.
    int countVisible(bool badOnly) const;

    static Record asRecord(const Item &item) { return std::dynamic_pointer_cast<VaraZadorirUrl>(item); }

private:
    template <typename F>
    void forEachLinkOnPage(const QString &pageUrl, F &&visit) const;

    const QList<Item> &records;
    std::optional<QHash<QString, Record>> lookupTable;
    // The links of each page in the order added, as serial numbers into byPageRecords: a page lists
    // each of its links once per occurrence, so the lists are most of the table's size.
    std::optional<QHash<QString, PackedIdList>> byPage;
    std::vector<Record> byPageRecords;
};
