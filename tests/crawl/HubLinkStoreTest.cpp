/*
 * Exercises the link store twice: through the hub that HubFixture wires to a set of controls, and
 * as a bare HubLinkStore built over a plain list of records. The crawl list, the lookup by key and
 * the per-page lists are filled by separate calls, so a record can be in one and absent from the
 * others. Bad and visible marks live on the records themselves, so the hub tests change the marks
 * first, then recount or drop the cached rows, and only then ask for rows again.
 */
#include "CrawlTestSupport.h"
#include "HubLinkStore.h"
#include "Localization.h"
#include "ScopedDefaults.h"

#include <gtest/gtest.h>

namespace {

// The cast down from the base item is unchecked, so the list may hold nothing but non-null
// VaraZadorirUrl records. Order is kept, which lets callers check the order of a list as well as
// its content.
QStringList urlsOf(const QList<twDataSource::Item> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << std::static_pointer_cast<VaraZadorirUrl>(item)->getLinkUrl();
    return out;
}

TEST(HubLinkStoreTest, AppendStopsAtTheLinksLimit)
{
    HubFixture f;
    // With a limit of 3, the records for i = 0, 1 and 2 are stored and the one for i = 3 leaves no
    // trace.
    f.controls.setValue(CrawlControl::linksLimitField, QStringLiteral("3"));
    for (int i = 0; i < 4; ++i)
        f.addRecord(QStringLiteral("http://h/%1").arg(i));
    EXPECT_EQ(urlsOf(f.hub.getLinksCollection()),
              (QStringList{QStringLiteral("http://h/0"), QStringLiteral("http://h/1"), QStringLiteral("http://h/2")}));
    // An empty item must not be counted either; the list is already full at this point.
    f.hub.add(twDataSource::Item());
    EXPECT_EQ(f.hub.getCount(), 3);

    HubFixture none;  // an absent limit field reads 0: nothing is stored
    none.controls.remove(CrawlControl::linksLimitField);
    none.addRecord(QStringLiteral("http://h/"));
    EXPECT_EQ(none.hub.getCount(), 0);
}

TEST(HubLinkStoreTest, LookupKeepsTheLastRecordPerKeyAndPagesKeepEveryOccurrence)
{
    HubFixture f;
    const auto first = VaraZadorirUrl::create();
    const auto second = VaraZadorirUrl::create();
    // Both records go in under one key, and the comparison is by pointer: the second record itself
    // must come back, not merely one that looks like it.
    f.hub.addToLookup(first, QStringLiteral("http://h/p"));
    f.hub.addToLookup(second, QStringLiteral("http://h/p"));
    EXPECT_EQ(f.hub.lcurlForUrl(QStringLiteral("http://h/p")), second);

    const auto link = f.addRecord(QStringLiteral("http://h/l"));
    const auto image = f.addRecord(QStringLiteral("http://h/i.png"));
    image->setIsImage(true);
    const auto external = f.addRecord(QStringLiteral("http://x/"), QString(), false);
    // The same link is noted twice on purpose. All four occurrences are listed, but the image is
    // left out of the counts, giving 3 links: 2 internal (one record met twice) and 1 external.
    for (const auto &r : {link, link, image, external})
        f.hub.addLink(r, QStringLiteral("http://h/page"));
    EXPECT_EQ(f.hub.linksOnPage(QStringLiteral("http://h/page")).size(), 4);
    EXPECT_EQ(f.hub.numberOfLinksOnThisPage(QStringLiteral("http://h/page")), 3);
    EXPECT_EQ(f.hub.numberOfInternalLinksOnThisPage(QStringLiteral("http://h/page")), 2);
    EXPECT_EQ(f.hub.numberOfExternalLinksOnThisPage(QStringLiteral("http://h/page")), 1);
    EXPECT_EQ(f.hub.numberOfLinksOnThisPage(QStringLiteral("http://h/none")), 0);
    // The record asks its owner for its own page's counts.
    EXPECT_EQ(VaraZadorirUrl::initWithOwner(&f.hub)->getLinkCount(), 0);
}

// The status text and the bad mark are set separately, so the constructor keeps them in agreement:
// 404 with the mark, 200 without it.
struct BadFixture : HubFixture {
    // Ten records; those at 3 and 7 are bad.
    BadFixture()
    {
        for (int i = 0; i < 10; ++i) {
            const bool bad = i == 3 || i == 7;
            const auto r = addRecord(QStringLiteral("http://h/%1").arg(i), bad ? u"404 Not Found"_qs : u"200 OK"_qs);
            r->setIsInBadCollection(bad);
        }
        // The marks were changed on the records after they were added, so the hub recounts once
        // all ten are in place.
        hub.countBadCollection();
    }
};

TEST(HubLinkStoreTest, NthItemWithTheBadLinksOnlyView)
{
    BadFixture f;
    EXPECT_EQ(f.hub.countBadCollection(), 2);
    f.controls.setValue(CrawlControl::showHideGoodLinksCheckBox, 1);
    // Turns an empty item into "nil", so a row past the end can be compared instead of
    // dereferenced.
    const auto url = [&](int n) {
        const auto item = f.hub.getnthItem(n);
        return item ? std::static_pointer_cast<VaraZadorirUrl>(item)->getLinkUrl() : QStringLiteral("nil");
    };
    // In this view rows count bad records only: row 0 is record 3 and row 1 is record 7.
    EXPECT_EQ(url(0), QStringLiteral("http://h/3"));
    EXPECT_EQ(url(1), QStringLiteral("http://h/7"));
    EXPECT_EQ(url(5), QStringLiteral("http://h/5"));  // fewer bad records: the plain n-th
    // Ten records end at index 9, so even the fallback to the plain list finds nothing here.
    EXPECT_EQ(url(10), QStringLiteral("nil"));
    EXPECT_EQ(f.hub.getnthRecord(1)->getLinkUrl(), QStringLiteral("http://h/1"));  // the crawl's own access

    // The first visible-row call after the cache was dropped already answers bad records only.
    f.hub.dropVisibleItemCache();
    // Asserted rather than expected, because the next line dereferences the item.
    ASSERT_TRUE(f.hub.getnthVisibleItem(1));
    EXPECT_EQ(std::static_pointer_cast<VaraZadorirUrl>(f.hub.getnthVisibleItem(1))->getLinkUrl(), QStringLiteral("http://h/7"));
    // Visible rows have no fallback to the plain list: with two bad records, row 2 is empty
    // although ten records are stored.
    EXPECT_FALSE(f.hub.getnthVisibleItem(2));
    // A null argument counts the rows of the current view, while passing the whole collection
    // gives all ten.
    EXPECT_EQ(f.hub.countVisible(nullptr), 2);
    EXPECT_EQ(f.hub.countVisible(&f.hub.getCollection()), 10);
    EXPECT_EQ(f.hub.getfirstBadItem()->getLinkUrl(), QStringLiteral("http://h/3"));

    // The view stays on bad records only, but now no record is bad.
    for (const auto &item : f.hub.getCollection())
        std::static_pointer_cast<VaraZadorirUrl>(item)->setIsInBadCollection(false);
    f.hub.countBadCollection();
    // With no bad record at all, row 0 is empty. This differs from row 5 above, where some bad
    // records existed and the plain record was answered.
    EXPECT_FALSE(f.hub.getnthItem(0));
    // The cached rows were built while 3 and 7 were still bad, so they have to go before the
    // visible rows are asked again.
    f.hub.dropVisibleItemCache();
    EXPECT_FALSE(f.hub.getnthVisibleItem(0));
}

TEST(HubLinkStoreTest, DeleteGoodDataKeepsTheOthersInOrder)
{
    BadFixture f;
    // A record with an empty status has no result yet. It is not good, so deleting good data must
    // leave it in place.
    f.addRecord(QStringLiteral("http://h/unchecked"));
    f.hub.deleteGoodData();
    // Of eleven records the eight with 200 go, and the remaining three keep their relative order.
    EXPECT_EQ(urlsOf(f.hub.getLinksCollection()),
              (QStringList{QStringLiteral("http://h/3"), QStringLiteral("http://h/7"), QStringLiteral("http://h/unchecked")}));

    HubFixture good;
    good.addRecord(QStringLiteral("http://h/a"), QStringLiteral("200 OK"));
    // A redirect counts as good too, so nothing is left of this list.
    good.addRecord(QStringLiteral("http://h/b"), QStringLiteral("301 Moved Permanently"));
    good.hub.deleteGoodData();
    EXPECT_EQ(good.hub.getCount(), 0);
}

TEST(HubLinkStoreTest, ClearKeepsListsHandedOutAndTitlesTheButton)
{
    HubFixture f;
    f.addRecord(QStringLiteral("http://h/a"));
    // Held by value, as a caller might hold it across a new crawl: clearing the hub must neither
    // empty this list nor end the life of its records.
    const QList<twDataSource::Item> earlier = f.hub.getLinksCollection();
    f.hub.clear();
    EXPECT_EQ(f.hub.getCount(), 0);
    EXPECT_EQ(urlsOf(earlier), QStringList{QStringLiteral("http://h/a")});
    EXPECT_EQ(f.controls.text(CrawlControl::goButton), hsHalvorn(QStringLiteral("Scan")));
    EXPECT_TRUE(f.hub.getInternalPagesCollection().isEmpty());  // no page store wired
}

TEST(HubLinkStoreTest, StartingDirFallsBackToTheStartUrl)
{
    HubFixture f;
    // The answer comes from the first source that is set: nothing yet, then the whole start URL
    // without cutting off the page name, then an explicit directory, which wins over the URL.
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral(""));
    f.hub.setUrlField(QStringLiteral("http://h/blog/page.html"));
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral("http://h/blog/page.html"));
    f.hub.setStartingDir(QStringLiteral("http://h/blog"));
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral("http://h/blog"));
    // The start URL is not taken from the URL field, which is already filled here; there is no
    // value until the record for it has been added.
    EXPECT_FALSE(f.hub.getStartingUrl().has_value());
    f.addRecord(QStringLiteral("http://h/blog/page.html"));
    EXPECT_EQ(f.hub.getStartingUrl(), QStringLiteral("http://h/blog/page.html"));
}

TEST(HubLinkStoreTest, AwakeFromNibRestoresRememberedControls)
{
    // The defaults must be in place before awakeFromNib reads them. "YES" and "1" both have to end
    // up as a button state of 1.
    ScopedDefaults defaults{{"dontHighlight", QStringLiteral("YES")},
                            {"defaultLocalFileName", QStringLiteral("start.htm")},
                            {"validateAll", QStringLiteral("1")}};
    HubFixture f;
    // Set to another action first, so that the return to FinishShowResults can be seen as the work
    // of awakeFromNib.
    f.hub.setActionWhenFinished(VaraZadorirHub::FinishSearch);
    f.hub.awakeFromNib();
    EXPECT_EQ(f.hub.getActionWhenFinished(), VaraZadorirHub::FinishShowResults);
    EXPECT_EQ(f.controls.state(CrawlControl::dontHighlightButton), 1);
    // The button has the negative sense, so its state of 1 turns highlighting off.
    EXPECT_FALSE(f.hub.shouldHighlight());
    EXPECT_EQ(f.controls.text(CrawlControl::defaultLocalFileName), QStringLiteral("start.htm"));
    EXPECT_EQ(f.controls.state(CrawlControl::validateAllButton), 1);
    EXPECT_FALSE(f.controls.value(CrawlControl::SitemapEnabledCheckBox).isValid());  // key absent: untouched
}

// ---- The link store alone, over a plain crawl list ----

VaraZadorirUrl::Ptr plainRecord(const QString &url, bool internal = true, bool image = false)
{
    // The record is not put into any list; a test that wants the store to search for it appends it
    // itself.
    const auto record = VaraZadorirUrl::create();
    record->setLinkUrl(url, false);
    record->setIsInternal(internal);
    record->setIsImage(image);
    return record;
}

TEST(HubLinkStoreTest, LookupKeepsTheLastRecordPerKeyRefusesNullAndForgetsOnReset)
{
    QList<twDataSource::Item> list;
    HubLinkStore store(list);
    EXPECT_FALSE(store.hasLookup());
    EXPECT_FALSE(store.lookup(QStringLiteral("k")));

    const auto first = plainRecord(QStringLiteral("http://h/a"));
    const auto second = plainRecord(QStringLiteral("http://h/b"));
    EXPECT_TRUE(store.addToLookup(first, QStringLiteral("k")));
    EXPECT_TRUE(store.addToLookup(second, QStringLiteral("k")));
    // A null record is refused, and its key must not remain behind as an entry, which contains()
    // confirms below.
    EXPECT_FALSE(store.addToLookup(nullptr, QStringLiteral("other")));
    EXPECT_EQ(store.lookup(QStringLiteral("k")), second);
    EXPECT_TRUE(store.contains(QStringLiteral("k")));
    EXPECT_FALSE(store.contains(QStringLiteral("other")));

    // Gives reset() a page list to forget as well as the lookup.
    store.addLink(first, QStringLiteral("http://h/page"));
    store.reset();
    EXPECT_FALSE(store.hasLookup());
    EXPECT_FALSE(store.lookup(QStringLiteral("k")));
    EXPECT_TRUE(store.linksOnPage(QStringLiteral("http://h/page")).isEmpty());
}

TEST(HubLinkStoreTest, PageListsKeepEveryOccurrenceInOrderAndCountsLeaveOutImages)
{
    struct Link {
        const char *url;
        bool internal;
        bool image;
    };
    struct Case {
        const char *name;
        std::vector<Link> links;  // in the order met on the page; a URL met again is the same record
        // These totals leave images out, so all is internal plus external and can be smaller than
        // the number of links.
        int all, internal, external;
    } cases[] = {
        {"no links", {}, 0, 0, 0},
        {"internal and external", {{"http://h/a", true, false}, {"http://x/", false, false}}, 2, 1, 1},
        {"a link met twice counts twice", {{"http://h/a", true, false}, {"http://h/a", true, false}}, 2, 2, 0},
        {"images are listed but not counted", {{"http://h/i.png", true, true}, {"http://x/j.png", false, true}}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<twDataSource::Item> list;
        HubLinkStore store(list);
        // One record per URL, so a link met twice is noted as the same pointer twice, as the
        // expected list requires.
        QHash<QString, VaraZadorirUrl::Ptr> records;
        QList<VaraZadorirUrl::Ptr> expected;
        for (const Link &link : c.links) {
            const QString url = QString::fromLatin1(link.url);
            if (!records.contains(url))
                records.insert(url, plainRecord(url, link.internal, link.image));
            store.addLink(records.value(url), QStringLiteral("http://h/page"));
            expected << records.value(url);
        }
        // Images do belong in this list: the last case has two entries here while its three counts
        // are 0.
        EXPECT_EQ(store.linksOnPage(QStringLiteral("http://h/page")), expected);
        EXPECT_EQ(store.numberOfLinksOnPage(QStringLiteral("http://h/page")), c.all);
        EXPECT_EQ(store.numberOfInternalLinksOnPage(QStringLiteral("http://h/page")), c.internal);
        EXPECT_EQ(store.numberOfExternalLinksOnPage(QStringLiteral("http://h/page")), c.external);
        EXPECT_EQ(store.numberOfLinksOnPage(QStringLiteral("http://h/other")), 0);
    }
}

TEST(HubLinkStoreTest, AWalksKeptPageListSurvivesOtherPagesAndAReset)
{
    QList<twDataSource::Item> list;
    HubLinkStore store(list);
    const auto a = plainRecord(QStringLiteral("http://h/a"));
    const auto b = plainRecord(QStringLiteral("http://h/b"));
    PackedIdList *kept = nullptr;
    store.addLinkToPage(a, QStringLiteral("http://h/p"), kept);
    store.addLinkToPage(b, QStringLiteral("http://h/p"), kept);
    // Other pages grow the table; the walk looks its list up again after them.
    for (int i = 0; i < 100; ++i)
        store.addLink(a, QStringLiteral("http://h/other%1").arg(i));
    // A growing table can move its lists, so a pointer from before the hundred other pages may be
    // stale and is put back to null.
    kept = nullptr;
    store.addLinkToPage(a, QStringLiteral("http://h/p"), kept);
    EXPECT_EQ(store.linksOnPage(QStringLiteral("http://h/p")), (QList<VaraZadorirUrl::Ptr>{a, b, a}));

    // A new crawl in the middle of a walk: the kept list is gone with the table, not written to.
    store.reset();
    // The pointer from before the reset is passed on purpose. Only b may be listed afterwards, in
    // a new list.
    store.addLinkToPage(b, QStringLiteral("http://h/p"), kept);
    EXPECT_EQ(store.linksOnPage(QStringLiteral("http://h/p")), QList<VaraZadorirUrl::Ptr>{b});
}

TEST(HubLinkStoreTest, ARecordNotedByTwoStoresIsListedRightlyByEach)
{
    QList<twDataSource::Item> list;
    HubLinkStore one(list);
    HubLinkStore two(list);
    const auto shared = plainRecord(QStringLiteral("http://h/shared"));
    const auto other = plainRecord(QStringLiteral("http://h/other"));
    one.addLink(shared, QStringLiteral("p"));
    two.addLink(other, QStringLiteral("p"));
    two.addLink(shared, QStringLiteral("p"));  // its serial in one points at `other` in two
    // Back in the first store after the second has numbered the record differently: it must still
    // be listed as itself, not as other.
    one.addLink(shared, QStringLiteral("p"));
    EXPECT_EQ(one.linksOnPage(QStringLiteral("p")), (QList<VaraZadorirUrl::Ptr>{shared, shared}));
    EXPECT_EQ(two.linksOnPage(QStringLiteral("p")), (QList<VaraZadorirUrl::Ptr>{other, shared}));
}

TEST(HubLinkStoreTest, SearchesOverTheCrawlList)
{
    struct Row {
        const char *url;
        bool bad;
        bool visible;
    };
    // Records 1, 3 and 4 are bad, and 0, 3 and 4 are visible, so only 3 and 4 are both.
    const Row rows[] = {
        {"http://h/0", false, true}, {"http://h/1", true, false}, {"http://h/2", false, false},
        {"http://h/3", true, true},  {"http://h/4", true, true},
    };
    // The rows are appended after the store is built and it still finds them, so it reads this
    // list and the list must outlive it.
    QList<twDataSource::Item> list;
    HubLinkStore store(list);
    EXPECT_FALSE(store.firstBadRecord());
    EXPECT_FALSE(store.nthBadItem(0));
    for (const Row &row : rows) {
        const auto record = plainRecord(QString::fromLatin1(row.url));
        record->setIsInBadCollection(row.bad);
        record->setVisible(row.visible);
        list << record;
    }
    const auto urlOf = [](const twDataSource::Item &item) {
        return item ? std::static_pointer_cast<VaraZadorirUrl>(item)->getLinkUrl() : QStringLiteral("none");
    };
    EXPECT_EQ(urlOf(store.firstBadRecord()), QStringLiteral("http://h/1"));
    EXPECT_EQ(urlOf(store.nthBadItem(0)), QStringLiteral("http://h/1"));
    // The index counts bad records only: 0, 1 and 2 are records 1, 3 and 4. Index 3 is empty, with
    // no fallback to the plain list.
    EXPECT_EQ(urlOf(store.nthBadItem(2)), QStringLiteral("http://h/4"));
    EXPECT_EQ(urlOf(store.nthBadItem(3)), QStringLiteral("none"));
    EXPECT_EQ(store.countBad(), 3);
    // The argument limits the count to bad records: three are visible, two of them bad.
    EXPECT_EQ(store.countVisible(false), 3);
    EXPECT_EQ(store.countVisible(true), 2);
    // Nothing was added to the lookup, so this answer comes from searching the crawl list.
    EXPECT_EQ(urlOf(store.recordWithActualUrl(QStringLiteral("http://h/2"))), QStringLiteral("http://h/2"));
    EXPECT_EQ(urlOf(store.recordWithActualUrl(QStringLiteral("http://h/9"))), QStringLiteral("none"));
}

} // namespace
