#include "CrawlTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A page's links are made on a worker and applied here later, in the order the pages came; a stop or
// a new list applies what is pending first.
class HubExtractionTest : public ::testing::Test {
protected:
    HubExtractionTest()
    {
        controls.setValue(CrawlControl::linksLimitField, QStringLiteral("1000"));
        controls.setValue(CrawlControl::levelsLimitField, QStringLiteral("10"));
        controls.setValue(CrawlControl::numberOfThreads, 0);
        hub.setControls(&controls);
        hub.setDomains({QStringLiteral("site.test")});
    }

    // A fetched page of the crawl list holding the HTML, with its request slot taken.
    VaraZadorirUrl::Ptr fetchedPage(const QString &url, const QByteArray &html)
    {
        VaraZadorirUrl::Ptr page = VaraZadorirUrl::initWithOwner(&hub);
        page->setIsInternal(true);
        page->setLinkUrl(url, false);
        page->setIsHTML(true);
        page->setStatus(QStringLiteral("200 no error"));
        page->connectionDidReceiveData(nullptr, html);
        hub.add(page);
        return page;
    }

    static void pumpUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }

    QStringList listUrls() const
    {
        QStringList urls;
        for (int n = 0; n < hub.getCount(); ++n)
            urls << hub.getnthRecord(n)->getLinkUrlForTesting();
        return urls;
    }

    enum class Stop { Never, AfterATurn, BeforeTheWalk };
    // A page of many links to a few targets under the site path, and a small page after it; the
    // stop, if any, comes before the event loop is left to finish them. Every link is met once, in
    // page order, and the page behind comes after.
    void expectLargePageWalkedWholeAndInOrder(const QString &site, int links, Stop stop)
    {
        constexpr int kTargets = 7;
        QByteArray big = "<html><head><title>Big</title></head><body>\n";
        QStringList expectedNew;
        for (int n = 0; n < links; ++n) {
            if (n % 1000 == 999) {
                big += QStringLiteral("<a href=\"new-%1.html\">N%1</a>\n").arg(n).toUtf8();
                expectedNew << site + QStringLiteral("new-%1.html").arg(n);
            } else {
                big += QStringLiteral("<a href=\"t%1.html\">L%2</a>\n").arg(n % kTargets).arg(n).toUtf8();
            }
        }
        big += "</body></html>";
        const QByteArray after = R"(<html><head><title>After</title></head><body>
<a href="t0.html">t0 again</a><a href="after.html">after</a></body></html>)";

        hub.clear();
        const auto first = fetchedPage(site + QStringLiteral("big.html"), big);
        const auto second = fetchedPage(site + QStringLiteral("after-page.html"), after);
        hub.extractLinks(first);
        hub.extractLinks(second);
        if (stop == Stop::Never) {
            pumpUntil([&] { return hub.getCount() == 2 + kTargets + expectedNew.size() + 1; });
        } else {
            // A turn or two, or none at all; then the stop applies the rest without the event loop.
            if (stop == Stop::AfterATurn)
                QCoreApplication::processEvents();
            hub.fullStop();
        }
        QStringList expected{site + QStringLiteral("big.html"), site + QStringLiteral("after-page.html")};
        for (int t = 0; t < kTargets; ++t)
            expected << site + QStringLiteral("t%1.html").arg(t);
        // The first new link comes after the first link to every target.
        expected << expectedNew << site + QStringLiteral("after.html");
        EXPECT_EQ(listUrls(), expected);

        const auto t0 = hub.getVaraZadorirUrlWithUrl(site + QStringLiteral("t0.html"));
        ASSERT_TRUE(t0);
        QStringList texts;
        for (int n = 0; n < links; n += kTargets)
            if (n % 1000 != 999)
                texts << QStringLiteral("L%1").arg(n);
        texts << QStringLiteral("t0 again");
        EXPECT_EQ(t0->getOnPageLinkTextArray(), texts);
        EXPECT_EQ(t0->getOnpagecount(), texts.size());
        // The pages' addresses are held by the lists, not only by the walk that added them.
        QStringList pages(texts.size() - 1, site + QStringLiteral("big.html"));
        pages << site + QStringLiteral("after-page.html");
        EXPECT_EQ(t0->getOnPageUrlArray(), pages);
    }

    CrawlControlValues controls;
    VaraZadorirHub hub;
};

const QByteArray kFirst = R"(<html><head><title>One</title></head><body>
<a href="/a.html">a</a><a href="/b.html">b</a></body></html>)";
const QByteArray kSecond = R"(<html><head><title>Two</title></head><body>
<a href="/c.html">c</a><a href="/a.html">a again</a></body></html>)";

TEST_F(HubExtractionTest, PagesApplyInArrivalOrderWhenTheirFetchesEndedFirst)
{
    const auto first = fetchedPage(QStringLiteral("http://site.test/one.html"), kFirst);
    const auto second = fetchedPage(QStringLiteral("http://site.test/two.html"), kSecond);
    hub.extractLinks(first);
    hub.extractLinks(second);
    // The fetches say they are done before the links are in.
    hub.threadHasFinished(first);
    hub.threadHasFinished(second);
    pumpUntil([&] { return hub.getCount() == 5; });
    EXPECT_EQ(listUrls(), (QStringList{"http://site.test/one.html", "http://site.test/two.html",
                                       "http://site.test/a.html", "http://site.test/b.html",
                                       "http://site.test/c.html"}));
    EXPECT_EQ(first->getLinkPageTitle(), QStringLiteral("One"));
    EXPECT_EQ(second->getLinkPageTitle(), QStringLiteral("Two"));
    // "a.html" is on both pages, in the order the pages came.
    EXPECT_EQ(hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/a.html"))->getOnpagecount(), 2);
}

// A large page still being parsed does not hold up the small pages that came after it: they are
// applied first, as if it had come later; its own links follow once it is parsed.
TEST_F(HubExtractionTest, ALargePageStillBeingParsedLetsThePagesBehindItGoFirst)
{
    if (QThread::idealThreadCount() < 3)
        GTEST_SKIP() << "needs two threads to parse on";
    QByteArray large = "<html><head><title>Large</title></head><body>\n<a href=\"/from-large.html\">x</a>\n";
    while (large.size() < 4 * 1024 * 1024)
        large += "<p>Filler <a href=\"/one.html\">one</a> text to parse, and <b>more</b> of it.</p>\n";
    large += "</body></html>";
    const auto big = fetchedPage(QStringLiteral("http://site.test/large.html"), large);
    const auto small = fetchedPage(QStringLiteral("http://site.test/one.html"), kFirst);
    hub.extractLinks(big);
    hub.extractLinks(small);
    pumpUntil([&] { return hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/a.html")) != nullptr; });
    EXPECT_EQ(big->getLinkPageTitle(), QString()) << "the large page was parsed before the small one";
    EXPECT_EQ(small->getLinkPageTitle(), QStringLiteral("One"));

    pumpUntil([&] { return hub.getCount() == 5; });
    EXPECT_EQ(listUrls(), (QStringList{"http://site.test/large.html", "http://site.test/one.html",
                                       "http://site.test/a.html", "http://site.test/b.html",
                                       "http://site.test/from-large.html"}));
    EXPECT_EQ(big->getLinkPageTitle(), QStringLiteral("Large"));
}

TEST_F(HubExtractionTest, StopAndANewListApplyThePendingPagesFirst)
{
    for (const bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "stop" : "clear");
        hub.clear();
        const auto page = fetchedPage(QStringLiteral("http://site.test/one.html"), kFirst);
        hub.extractLinks(page);
        if (byStop) {
            hub.fullStop();
            // No event loop turn: the links are in as soon as the stop returns.
            EXPECT_EQ(hub.getCount(), 3);
            EXPECT_EQ(page->getLinkPageTitle(), QStringLiteral("One"));
        } else {
            hub.clear();
            EXPECT_EQ(hub.getCount(), 0);
            // Nothing of the old list comes back later.
            QCoreApplication::processEvents();
            QThread::msleep(20);
            QCoreApplication::processEvents();
            EXPECT_EQ(hub.getCount(), 0);
        }
    }
}

// A page of thousands of links is resolved in parts and walked over several turns of the event loop,
// while a stop in the middle finishes it at once: either way every link is met once, in page order,
// and the page behind it comes after.
TEST_F(HubExtractionTest, ALargePageIsWalkedWholeAndInOrderAcrossTurns)
{
    // Each run on its own paths: the known links of a cleared list are only forgotten by a new crawl.
    expectLargePageWalkedWholeAndInOrder(QStringLiteral("http://site.test/loop/"), 5000, Stop::Never);
    expectLargePageWalkedWholeAndInOrder(QStringLiteral("http://site.test/stop/"), 5000, Stop::AfterATurn);
}

// Parts are started only a few ahead of the walk: a stop before the walk has begun finds most parts of
// a page of about twenty not started, and resolves them itself, with the same outcome.
TEST_F(HubExtractionTest, AStopBeforeTheWalkResolvesThePartsNotStartedYet)
{
    expectLargePageWalkedWholeAndInOrder(QStringLiteral("http://site.test/early/"), 40000, Stop::BeforeTheWalk);
}

// A long walk takes one turn per pass of the event loop, however many of its parts said they were
// ready meanwhile, so that the responses that came in are handled between turns.
TEST_F(HubExtractionTest, ALongWalkTakesOneTurnPerPassOfTheEventLoop)
{
    QByteArray big = "<html><head><title>Big</title></head><body>\n";
    for (int n = 0; n < 20000; ++n)
        big += QStringLiteral("<a href=\"/turns/t%1.html\">L%2</a>\n").arg(n % 7).arg(n).toUtf8();
    big += "<a href=\"/turns/last.html\">last</a></body></html>";
    const auto page = fetchedPage(QStringLiteral("http://site.test/turns/big.html"), big);
    hub.extractLinks(page);
    // Parsed and resolved meanwhile: every part has said so by now.
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/turns/t0.html")));
    EXPECT_FALSE(hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/turns/last.html")));
    pumpUntil([&] { return hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/turns/last.html")) != nullptr; });
    EXPECT_EQ(hub.getCount(), 1 + 7 + 1);
}

// Occurrences of known records hold the page's address and title for as long as the records do,
// also once the walk that added them has ended.
TEST_F(HubExtractionTest, OccurrencesKeepTheirPageAfterTheWalk)
{
    const QByteArray seed = R"(<html><head><title>Seed</title></head><body>
<a href="/k0.html">k0</a><a href="/k1.html">k1</a></body></html>)";
    QByteArray many = "<html><head><title>Many</title></head><body>\n";
    for (int n = 0; n < 3000; ++n)
        many += QStringLiteral("<a href=\"/k%1.html\">M%2</a>\n").arg(n % 2).arg(n).toUtf8();
    many += "</body></html>";
    const auto first = fetchedPage(QStringLiteral("http://site.test/seed.html"), seed);
    const auto second = fetchedPage(QStringLiteral("http://site.test/many.html"), many);
    hub.extractLinks(first);
    hub.extractLinks(second);
    pumpUntil([&] { return hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/k1.html")) &&
                           hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/k1.html"))->getOnpagecount() == 1501; });
    const auto k1 = hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/k1.html"));
    ASSERT_TRUE(k1);
    const QStringList pages = k1->getOnPageUrlArray();
    ASSERT_EQ(pages.size(), 1501);
    EXPECT_EQ(pages.count(QStringLiteral("http://site.test/many.html")), 1500);
    EXPECT_EQ(k1->getOnPageNameArray().count(QStringLiteral("Many")), 1500);
}

// Link texts repeat on a page (a table of them serves the repeats): every occurrence still carries its
// own text, over several turns, and the records' own texts are the last ones met.
TEST_F(HubExtractionTest, RepeatedLinkTextsKeepTheirOwnTextsAcrossTurns)
{
    const QStringList words{"alpha", "beta", "gamma", "", "alpha beta", "Beta"};
    QByteArray many = "<html><head><title>Many</title></head><body>\n";
    for (int n = 0; n < 5000; ++n)
        many += QStringLiteral("<a href=\"/r%1.html\">%2</a>\n").arg(n % 3).arg(words.at(n % words.size())).toUtf8();
    many += "</body></html>";
    const auto page = fetchedPage(QStringLiteral("http://site.test/words.html"), many);
    hub.extractLinks(page);
    pumpUntil([&] {
        const auto last = hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/r2.html"));
        return last && last->getOnpagecount() == 1666;
    });
    for (int target = 0; target < 3; ++target) {
        SCOPED_TRACE(target);
        const auto record = hub.getVaraZadorirUrlWithUrl(QStringLiteral("http://site.test/r%1.html").arg(target));
        ASSERT_TRUE(record);
        QStringList expected;
        for (int n = target; n < 5000; n += 3)
            expected << words.at(n % words.size());
        EXPECT_EQ(record->getOnPageLinkTextArray(), expected);
        EXPECT_EQ(record->getLinkText(), expected.last());
    }
}

} // namespace
