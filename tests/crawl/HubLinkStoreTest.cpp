#include "CrawlTestSupport.h"
#include "Localization.h"
#include "ScopedDefaults.h"

#include <gtest/gtest.h>

namespace {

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
    f.controls.setValue(CrawlControl::linksLimitField, QStringLiteral("3"));
    for (int i = 0; i < 4; ++i)
        f.addRecord(QStringLiteral("http://h/%1").arg(i));
    EXPECT_EQ(urlsOf(f.hub.getLinksCollection()),
              (QStringList{QStringLiteral("http://h/0"), QStringLiteral("http://h/1"), QStringLiteral("http://h/2")}));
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
    f.hub.addToLookup(first, QStringLiteral("http://h/p"));
    f.hub.addToLookup(second, QStringLiteral("http://h/p"));
    EXPECT_EQ(f.hub.lcurlForUrl(QStringLiteral("http://h/p")), second);

    const auto link = f.addRecord(QStringLiteral("http://h/l"));
    const auto image = f.addRecord(QStringLiteral("http://h/i.png"));
    image->setIsImage(true);
    const auto external = f.addRecord(QStringLiteral("http://x/"), QString(), false);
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

struct BadFixture : HubFixture {
    // Ten records; those at 3 and 7 are bad.
    BadFixture()
    {
        for (int i = 0; i < 10; ++i) {
            const bool bad = i == 3 || i == 7;
            const auto r = addRecord(QStringLiteral("http://h/%1").arg(i), bad ? u"404 Not Found"_qs : u"200 OK"_qs);
            r->setIsInBadCollection(bad);
        }
        hub.countBadCollection();
    }
};

TEST(HubLinkStoreTest, NthItemWithTheBadLinksOnlyView)
{
    BadFixture f;
    EXPECT_EQ(f.hub.countBadCollection(), 2);
    f.controls.setValue(CrawlControl::showHideGoodLinksCheckBox, 1);
    const auto url = [&](int n) {
        const auto item = f.hub.getnthItem(n);
        return item ? std::static_pointer_cast<VaraZadorirUrl>(item)->getLinkUrl() : QStringLiteral("nil");
    };
    EXPECT_EQ(url(0), QStringLiteral("http://h/3"));
    EXPECT_EQ(url(1), QStringLiteral("http://h/7"));
    EXPECT_EQ(url(5), QStringLiteral("http://h/5"));  // fewer bad records: the plain n-th
    EXPECT_EQ(url(10), QStringLiteral("nil"));
    EXPECT_EQ(f.hub.getnthRecord(1)->getLinkUrl(), QStringLiteral("http://h/1"));  // the crawl's own access

    // The first visible-row call after the cache was dropped already answers bad records only.
    f.hub.dropVisibleItemCache();
    ASSERT_TRUE(f.hub.getnthVisibleItem(1));
    EXPECT_EQ(std::static_pointer_cast<VaraZadorirUrl>(f.hub.getnthVisibleItem(1))->getLinkUrl(), QStringLiteral("http://h/7"));
    EXPECT_FALSE(f.hub.getnthVisibleItem(2));
    EXPECT_EQ(f.hub.countVisible(nullptr), 2);
    EXPECT_EQ(f.hub.countVisible(&f.hub.getCollection()), 10);
    EXPECT_EQ(f.hub.getfirstBadItem()->getLinkUrl(), QStringLiteral("http://h/3"));

    for (const auto &item : f.hub.getCollection())
        std::static_pointer_cast<VaraZadorirUrl>(item)->setIsInBadCollection(false);
    f.hub.countBadCollection();
    EXPECT_FALSE(f.hub.getnthItem(0));
    f.hub.dropVisibleItemCache();
    EXPECT_FALSE(f.hub.getnthVisibleItem(0));
}

TEST(HubLinkStoreTest, DeleteGoodDataKeepsTheOthersInOrder)
{
    BadFixture f;
    f.addRecord(QStringLiteral("http://h/unchecked"));
    f.hub.deleteGoodData();
    EXPECT_EQ(urlsOf(f.hub.getLinksCollection()),
              (QStringList{QStringLiteral("http://h/3"), QStringLiteral("http://h/7"), QStringLiteral("http://h/unchecked")}));

    HubFixture good;
    good.addRecord(QStringLiteral("http://h/a"), QStringLiteral("200 OK"));
    good.addRecord(QStringLiteral("http://h/b"), QStringLiteral("301 Moved Permanently"));
    good.hub.deleteGoodData();
    EXPECT_EQ(good.hub.getCount(), 0);
}

TEST(HubLinkStoreTest, ClearKeepsListsHandedOutAndTitlesTheButton)
{
    HubFixture f;
    f.addRecord(QStringLiteral("http://h/a"));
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
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral(""));
    f.hub.setUrlField(QStringLiteral("http://h/blog/page.html"));
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral("http://h/blog/page.html"));
    f.hub.setStartingDir(QStringLiteral("http://h/blog"));
    EXPECT_EQ(f.hub.getStartingDir(), QStringLiteral("http://h/blog"));
    EXPECT_FALSE(f.hub.getStartingUrl().has_value());
    f.addRecord(QStringLiteral("http://h/blog/page.html"));
    EXPECT_EQ(f.hub.getStartingUrl(), QStringLiteral("http://h/blog/page.html"));
}

TEST(HubLinkStoreTest, AwakeFromNibRestoresRememberedControls)
{
    ScopedDefaults defaults{{"dontHighlight", QStringLiteral("YES")},
                            {"defaultLocalFileName", QStringLiteral("start.htm")},
                            {"validateAll", QStringLiteral("1")}};
    HubFixture f;
    f.hub.setActionWhenFinished(VaraZadorirHub::FinishSearch);
    f.hub.awakeFromNib();
    EXPECT_EQ(f.hub.getActionWhenFinished(), VaraZadorirHub::FinishShowResults);
    EXPECT_EQ(f.controls.state(CrawlControl::dontHighlightButton), 1);
    EXPECT_FALSE(f.hub.shouldHighlight());
    EXPECT_EQ(f.controls.text(CrawlControl::defaultLocalFileName), QStringLiteral("start.htm"));
    EXPECT_EQ(f.controls.state(CrawlControl::validateAllButton), 1);
    EXPECT_FALSE(f.controls.value(CrawlControl::SitemapEnabledCheckBox).isValid());  // key absent: untouched
}

} // namespace
