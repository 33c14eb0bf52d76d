#include "PageExtraction.h"

#include "HlvnParser.h"
#include "OccurrenceTextPool.h"
#include "ScopedDefaults.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

PageExtraction::Input pageInput(const QByteArray &html, const QString &address)
{
    PageExtraction::Input in;
    in.data = html;
    in.pageUrl = *StrictUrl::parse(address);
    in.effective = address;
    return in;
}

// A page whose links cover every way the walk reads an href, behind a base address.
const QByteArray kPage = R"(<html><head><title>T</title><base href="http://site.test/docs/"></head><body>
<a href="./">here</a>
<a href="./intro.html">intro</a>
<a href="#">hash</a>
<a href="">empty</a>
<a href="../up/a.html#part">up</a>
<a href="http://site.test/x/../../y.html">climbs</a>
<a href="caf%C3%A9 menu.html" rel="nofollow">escaped</a>
<a href="mailto:someone@site.test">mail</a>
<a href="http://other.test/p?q=1#!route">route</a>
</body></html>)";

struct LinkCase {
    const char *text;
    const char *linkText;
    bool missing;
    PageExtraction::Resolution resolution;
    const char *absolute;  // "" when no address is made (missing links make none)
    const char *key;
    bool nofollow;
    bool mailtoEtc;
};

TEST(PageExtractionTest, ResolvesEveryLinkAgainstTheBaseInParserOrder)
{
    using R = PageExtraction::Resolution;
    const LinkCase cases[] = {
        {"http://site.test/docs/", "here", false, R::Direct, "http://site.test/docs/", "http://site.test/docs/", false, false},
        {"intro.html", "intro", false, R::Direct, "http://site.test/docs/intro.html", "http://site.test/docs/intro.html",
         false, false},
        {"#", "hash", true, R::Direct, "", "", false, false},
        {"", "empty", true, R::Direct, "", "", false, false},
        {"../up/a.html#part", "up", false, R::Direct, "http://site.test/up/a.html#part", "http://site.test/up/a.html",
         false, false},
        // Still above the root after one more resolution: kept as it is unless tolerated.
        {"http://site.test/x/../../y.html", "climbs", false, R::Direct, "http://site.test/../y.html",
         "http://site.test/../y.html", false, false},
        {"caf%C3%A9 menu.html", "escaped", false, R::Encoded, "http://site.test/docs/caf%C3%A9%20menu.html",
         "http://site.test/docs/café menu.html", true, false},
        {"mailto:someone@site.test", "mail", false, R::Direct, "mailto:someone@site.test", "mailto:someone@site.test",
         false, true},
        {"http://other.test/p?q=1#!route", "route", false, R::Direct, "http://other.test/p?q=1#!route",
         "http://other.test/p?q=1#!route", false, false},
    };

    // Whole, and with the links resolved in uneven parts: the same links either way.
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        PageExtraction work(pageInput(kPage, QStringLiteral("http://site.test/docs/page.html")));
        if (inParts) {
            work.parse();
            work.resolve(0, 3);
            work.resolve(3, 4);
            work.resolve(4, 100);
        } else {
            work.run();
        }
        ASSERT_NE(work.parser(), nullptr);
        EXPECT_EQ(work.input().data, QByteArray());
        ASSERT_TRUE(work.base());
        EXPECT_EQ(work.base()->absoluteString(), QStringLiteral("http://site.test/docs/"));
        ASSERT_EQ(work.linkCount(), std::size(cases));
        for (const LinkCase &c : cases) {
            SCOPED_TRACE(c.text);
            const PageExtraction::Link *link = work.nextLink();
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->text, QString::fromUtf8(c.text));
            EXPECT_EQ(link->linkText, QString::fromUtf8(c.linkText));
            EXPECT_EQ(link->missing, c.missing);
            EXPECT_EQ(link->resolution, c.resolution);
            EXPECT_EQ(link->absolute, QString::fromUtf8(c.absolute));
            EXPECT_EQ(link->key, QString::fromUtf8(c.key));
            EXPECT_EQ(link->nofollow, c.nofollow);
            EXPECT_EQ(link->mailtoEtc, c.mailtoEtc);
            if (!c.missing) {
                ASSERT_TRUE(link->url);
                EXPECT_EQ(link->host, link->url->host());
            }
        }
        EXPECT_EQ(work.nextLink(), nullptr);
    }
}

TEST(PageExtractionTest, MetaRefreshTakesTheFirstHrefAndTheWalkGoesOnAfterIt)
{
    const QByteArray page = R"(<html><head><title>Moved</title>
<meta http-equiv="refresh" content="0; url=next.html"></head><body>This page has moved.</body></html>)";
    PageExtraction work(pageInput(page, QStringLiteral("http://site.test/start.html")));
    work.run();
    ASSERT_NE(work.parser(), nullptr);
    ASSERT_TRUE(work.parser()->isMetaRefresh());
    // The walk sees what a parser asked in the same order would give after the refresh's own href.
    const std::unique_ptr<HlvnParser> direct = HlvnParser::initWithData(page, true, false, false, 0, false);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(work.metaRefreshHref(), direct->getNextHref());
    for (std::optional<QString> href = direct->getNextHref(); href; href = direct->getNextHref()) {
        const PageExtraction::Link *link = work.nextLink();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text, *href);
    }
    EXPECT_EQ(work.nextLink(), nullptr);
}

TEST(PageExtractionTest, ToleratedClimbAboveTheRootLosesItsDotDot)
{
    PageExtraction::Input in = pageInput(R"(<html><body><a href="http://site.test/x/../../y.html">c</a></body></html>)",
                                         QStringLiteral("http://site.test/"));
    in.tolerateUpADirectory = true;
    PageExtraction work(std::move(in));
    work.run();
    const PageExtraction::Link *link = work.nextLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->absolute, QStringLiteral("http://site.test/y.html"));
    EXPECT_EQ(link->toleratedFrom, QStringLiteral("http://site.test/x/../../y.html"));
}

TEST(PageExtractionTest, NoParserForAPageWithoutLinksAndTheBytesAreLetGo)
{
    PageExtraction work(pageInput(QByteArrayLiteral("<html><body>no links at all here</body></html>"),
                                  QStringLiteral("http://site.test/")));
    work.run();
    EXPECT_EQ(work.parser(), nullptr);
    EXPECT_EQ(work.linkCount(), 0u);
    EXPECT_EQ(work.nextLink(), nullptr);
    EXPECT_EQ(work.input().data, QByteArray());
}

// The walk may only go as far as the parts resolved from the first on: a later part done early
// does not let it skip a part still being resolved.
TEST(PageExtractionTest, ReadyLinksStopAtTheFirstPartNotYetResolved)
{
    QByteArray page = "<html><body>";
    for (int n = 0; n < 10; ++n)
        page += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(n).toUtf8();
    page += "</body></html>";
    PageExtraction work(pageInput(page, QStringLiteral("http://site.test/")));
    work.parse();
    ASSERT_EQ(work.linkCount(), 10u);
    work.planParts(3);  // parts of 4, 4 and 2 links
    ASSERT_EQ(work.partCount(), 3u);
    struct Step {
        size_t part;
        size_t ready;
    };
    EXPECT_EQ(work.readyLinkCount(), 0u);
    for (const Step step : {Step{2, 0}, Step{0, 4}, Step{1, 10}}) {
        SCOPED_TRACE(step.part);
        work.resolvePart(step.part);
        EXPECT_EQ(work.readyLinkCount(), step.ready);
    }
    for (int n = 0; n < 10; ++n) {
        const PageExtraction::Link *link = work.nextLink();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->absolute, QStringLiteral("http://site.test/p%1.html").arg(n));
    }
}

} // namespace

// Large pages are cut into a few small parts first, so that the walk can begin soon after the
// parse; however cut, the parts cover every link once and in order.
TEST(PageExtractionTest, PartsCoverEveryLinkOnceAndALargePageStartsSmall)
{
    const struct {
        int links;
        size_t parts;
        size_t firstPartAtMost;
    } cases[] = {{10, 1, 10}, {10, 3, 4}, {300, 2, 150}, {1000, 4, 128}, {5000, 8, 128}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.links);
        QByteArray page = "<html><body>";
        for (int n = 0; n < c.links; ++n)
            page += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(n).toUtf8();
        page += "</body></html>";
        PageExtraction work(pageInput(page, QStringLiteral("http://site.test/")));
        work.parse();
        ASSERT_EQ(work.linkCount(), size_t(c.links));
        work.planParts(c.parts);
        ASSERT_GE(work.partCount(), c.parts);
        size_t ready = 0;
        for (size_t part = 0; part < work.partCount(); ++part) {
            work.resolvePart(part);
            const size_t now = work.readyLinkCount();
            EXPECT_GT(now, ready) << "part " << part << " holds no link";
            if (part == 0) {
                EXPECT_LE(now, c.firstPartAtMost);
            }
            ready = now;
        }
        EXPECT_EQ(ready, size_t(c.links));
        for (int n = 0; n < c.links; ++n) {
            const PageExtraction::Link *link = work.nextLink();
            ASSERT_NE(link, nullptr);
            ASSERT_EQ(link->absolute, QStringLiteral("http://site.test/p%1.html").arg(n));
        }
    }
}

// The extraction pools the texts of links that may become occurrences; what it does not hand
// over goes back to the pool with it.
TEST(PageExtractionTest, PooledLinkTextsGoWithTheExtractionUnlessHandedOver)
{
    OccurrenceTextPool &pool = OccurrenceTextPool::linkTexts();
    const QString kept = QStringLiteral("kept text 7f3a");
    const QString dropped = QStringLiteral("dropped text 7f3a");
    const QString missing = QStringLiteral("missing text 7f3a");
    quint32 keptId = 0;
    {
        const QByteArray page = "<html><body><a href=\"a.html\">kept text 7f3a</a>"
                                "<a href=\"b.html\">dropped text 7f3a</a><a href=\"#\">missing text 7f3a</a>"
                                "</body></html>";
        PageExtraction work(pageInput(page, QStringLiteral("http://site.test/")));
        work.run();
        const PageExtraction::Link *first = work.nextLink();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->holdsLinkTextId);
        keptId = first->linkTextId;
        EXPECT_EQ(pool.find(kept), keptId);
        work.handOverLinkTextId();
        const PageExtraction::Link *second = work.nextLink();
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->holdsLinkTextId);
        EXPECT_TRUE(pool.find(dropped).has_value());
        const PageExtraction::Link *third = work.nextLink();
        ASSERT_NE(third, nullptr);
        EXPECT_FALSE(third->holdsLinkTextId);  // "#" makes no occurrence
        EXPECT_FALSE(pool.find(missing).has_value());
    }
    EXPECT_FALSE(pool.find(dropped).has_value());
    EXPECT_EQ(pool.find(kept), keptId);
    pool.release(keptId);
    EXPECT_FALSE(pool.find(kept).has_value());
}

// A large page's links are freed in slices on several threads: each slice gives back the pooled
// texts it held, and the rest go with the extraction.
TEST(PageExtractionTest, DroppedSlicesGiveBackTheirPooledTexts)
{
    OccurrenceTextPool &pool = OccurrenceTextPool::linkTexts();
    const QByteArray page = "<html><body><a href=\"a.html\">slice one 9c2e</a><a href=\"b.html\">slice two 9c2e</a>"
                            "<a href=\"c.html\">slice three 9c2e</a></body></html>";
    {
        PageExtraction work(pageInput(page, QStringLiteral("http://site.test/")));
        work.run();
        for (const char *text : {"slice one 9c2e", "slice two 9c2e", "slice three 9c2e"})
            EXPECT_TRUE(pool.find(QString::fromLatin1(text)).has_value()) << text;
        work.dropLinks(1, 2);
        work.dropLinks(2, 100);
        EXPECT_TRUE(pool.find(QStringLiteral("slice one 9c2e")).has_value());
        EXPECT_FALSE(pool.find(QStringLiteral("slice two 9c2e")).has_value());
        EXPECT_FALSE(pool.find(QStringLiteral("slice three 9c2e")).has_value());
    }
    EXPECT_FALSE(pool.find(QStringLiteral("slice one 9c2e")).has_value());
}

// The extraction takes the parser's packed records over rather than reading them through the link
// iterator: it must still meet the links the iterator answers, with their texts and marks, whatever
// the records hold (several URLs, none, an alt text only) and however the URLs are trimmed.
TEST(PageExtractionTest, TakenOverRecordsGiveTheLinksTheIteratorAnswers)
{
    const QByteArray page = R"(<html><head><title>T</title><link rel="stylesheet" href="style.css"></head><body>
<a href=" 'quoted.html' " rel="nofollow">Quoted</a>
<a href="pic.html"><img src="p.png" alt="A picture"></a>
<img srcset="a.png 1x, b.png 2x" src="c.png" alt="Picture">
<form action="/submit"><input name="q"></form>
<a href="./">here</a><a href="./plain.html" rel="nofollow">Plain</a>
</body></html>)";
    const QString address = QStringLiteral("http://site.test/docs/page.html");
    const QString trimKey = QStringLiteral("trimWhitespace");
    for (const bool images : {false, true}) {
        for (const bool trim : {true, false}) {
            SCOPED_TRACE(std::string(images ? "images" : "no images") + (trim ? ", trimmed" : ", as written"));
            ScopedDefaults defaults{{trimKey, trim}};
            const std::unique_ptr<HlvnParser> direct = HlvnParser::initWithData(page, true, false, images, 0, false);
            ASSERT_NE(direct, nullptr);
            // The page holds what the take-over must keep apart: records without a URL (the linked
            // file and the form, both switched off) and, with images, one of several URLs.
            const QList<HlvnParser::LinkRecord> records = direct->getCollection();
            EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto &r) { return r.urlArray.isEmpty(); }));
            EXPECT_EQ(std::any_of(records.begin(), records.end(), [](const auto &r) { return r.urlArray.size() > 1; }),
                      images);

            PageExtraction::Input in = pageInput(page, address);
            in.images = images;
            PageExtraction work(std::move(in));
            work.run();
            size_t n = 0;
            while (const std::optional<QString> href = direct->getNextHref()) {
                SCOPED_TRACE(href->toStdString());
                const PageExtraction::Link *link = work.nextLink();
                ASSERT_NE(link, nullptr);
                QString expected = *href;
                if (expected == u"./")
                    expected = address;
                else if (expected.startsWith(u"./"))
                    expected = expected.mid(2);
                EXPECT_EQ(link->text, expected);
                EXPECT_EQ(link->linkText, direct->getLinkText());
                EXPECT_EQ(link->nofollow, direct->lastLinkWasNofollow());
                ++n;
            }
            EXPECT_EQ(work.nextLink(), nullptr);
            EXPECT_EQ(work.linkCount(), n);
            // Taken over: the parser's own iterator answers nothing more.
            EXPECT_EQ(work.parser()->getNextHref(), std::nullopt);
            EXPECT_TRUE(work.parser()->getCollection().isEmpty());
        }
    }
}

// However fast the threads resolve, parts are started at most kPartsAhead beyond the one the walk is
// in; a walk that must end at once (a stopped crawl) resolves every part not started yet itself.
TEST(PageExtractionTest, PartsStartAFewAheadOfTheWalkAndTheRestAtOnceWhenAsked)
{
    constexpr int kLinks = 40;
    QByteArray page = "<html><body>";
    for (int n = 0; n < kLinks; ++n)
        page += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(n).toUtf8();
    page += "</body></html>";
    PageExtraction work(pageInput(page, QStringLiteral("http://site.test/")));
    work.parse();
    work.planParts(kLinks / 2);  // parts of two links
    ASSERT_EQ(work.partCount(), size_t(kLinks / 2));
    const auto claimAll = [&] {
        std::vector<size_t> claimed;
        while (const std::optional<size_t> part = work.claimPartToStart()) {
            claimed.push_back(*part);
            work.resolvePart(*part);
        }
        return claimed;
    };
    std::vector<size_t> expected;
    for (size_t part = 0; part <= PageExtraction::kPartsAhead; ++part)
        expected.push_back(part);
    EXPECT_EQ(claimAll(), expected);
    // Into part 3: up to part 3 + kPartsAhead.
    for (int n = 0; n < 7; ++n)
        ASSERT_NE(work.nextLink(), nullptr);
    EXPECT_EQ(claimAll(), (std::vector<size_t>{9, 10, 11}));
    EXPECT_EQ(work.readyLinkCount(), 24u);

    work.resolveUnstartedParts();
    EXPECT_EQ(work.claimPartToStart(), std::nullopt);
    EXPECT_EQ(work.readyLinkCount(), size_t(kLinks));
    for (int n = 7; n < kLinks; ++n) {
        const PageExtraction::Link *link = work.nextLink();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->absolute, QStringLiteral("http://site.test/p%1.html").arg(n));
    }
    EXPECT_EQ(work.nextLink(), nullptr);
}
