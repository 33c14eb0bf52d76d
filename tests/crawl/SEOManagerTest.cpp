/*
 * Checks what SEOManager counts, filters, groups and reports for crawled pages, with fakes
 * standing in for the window, hub and tab view. Most tests build a new SeoFixture, put defaults
 * and control values in place, add pages described by SeoPageSpec, and then compare the store's
 * counters and sets or the values left in the fake window. Table-driven tests loop over their rows
 * under SCOPED_TRACE, with a new store for each row unless the pages themselves are shared.
 * Updates that travel through the Qt event loop appear only after processEvents, so the tests
 * check before and after pumping it.
 */
#include "SEOTestSupport.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Counter = qint32 SEOManager::IssueCounters::*;

// One row of the counting test. The expected list holds pointers to members of IssueCounters, so a
// row can name whichever counters it cares about; a counter that is not listed is not checked.
struct AddCase {
    const char *name;
    QVariantMap defaults;
    SeoPageSpec page;
    QList<QPair<Counter, qint32>> expected;
};

// The length is in UTF-16 units, which lets a row sit exactly on a limit or one past it.
QString text(int length)
{
    return QString(length, u'x');
}

// The description of 100 units lies between the limits of 50 and 160 used below, so a page built
// here raises no description counter while its title is under test.
SeoPageSpec titled(const QString &title)
{
    SeoPageSpec s;
    s.title = title;
    s.description = text(100);
    return s;
}

// The one-letter title is neither missing nor too long, which leaves the description as the only
// thing that can be counted.
SeoPageSpec described(const QString &description)
{
    SeoPageSpec s;
    s.title = QStringLiteral("T");
    s.description = description;
    return s;
}

// A count of -1 stands for words that were never counted, and such a page must not be taken for a
// thin one.
SeoPageSpec withWords(int words)
{
    SeoPageSpec s = titled(QStringLiteral("T"));
    s.words = words;
    return s;
}

}  // namespace

// The counters are read straight after one add, with no summary asked for, so these are the issues
// counted as a page arrives. Limits are tried on both sides: a title of 60 units passes a maximum
// of 60, and one of 61 is counted.
TEST(SEOManagerAdd, CountsEachIssueAgainstItsThreshold)
{
    using C = SEOManager::IssueCounters;
    // The limits themselves are still acceptable values: 60 for the title, 50 and 160 for the
    // description, 10 for the links. A missing title or link limit turns that check off, whereas
    // thin content falls back to a threshold of 250 words when maxThinContent is unset.
    const QVariantMap limits{{"metaTitleMax", 60}, {"metaDescriptionMax", 160}, {"metaDescriptionMin", 50},
                             {"tooManyLinks", 10}};
    SeoPageSpec links10 = titled(QStringLiteral("T"));
    links10.links = 10;
    SeoPageSpec links11 = titled(QStringLiteral("T"));
    links11.links = 11;
    // Carries 1000 links and runs without a tooManyLinks default. The expected 0 shows that an
    // unset limit means no check, not a limit of zero.
    SeoPageSpec oneLink = titled(QStringLiteral("T"));
    oneLink.links = 1000;
    SeoPageSpec stuffed = titled(QStringLiteral("T"));
    stuffed.stuffed = true;
    SeoPageSpec noindex = titled(QStringLiteral("T"));
    noindex.noindex = true;
    SeoPageSpec five = titled(QStringLiteral("T"));
    five.redirects = 5;
    SeoPageSpec six = titled(QStringLiteral("T"));
    six.redirects = 6;
    // Has neither title nor description. It must raise the two counters for missing text and leave
    // the two length counters alone, so one page is not reported twice for the same gap.
    SeoPageSpec bare;

    const QList<AddCase> cases{
        {"title of 60 is not long", limits, titled(text(60)), {{&C::titlelength, 0}, {&C::notitle, 0}}},
        {"title of 61 is long", limits, titled(text(61)), {{&C::titlelength, 1}}},
        {"no title", limits, bare, {{&C::notitle, 1}, {&C::titlelength, 0}, {&C::nodesc, 1}, {&C::metadesclength, 0}}},
        {"no title is long without a limit", {}, titled(text(500)), {{&C::titlelength, 0}}},
        {"description of 50 is good", limits, described(text(50)), {{&C::metadesclength, 0}}},
        {"description of 160 is good", limits, described(text(160)), {{&C::metadesclength, 0}}},
        {"description of 49 is short", limits, described(text(49)), {{&C::metadesclength, 1}}},
        {"description of 161 is long", limits, described(text(161)), {{&C::metadesclength, 1}}},
        {"description length counts UTF-16 units", limits, described(QString(80, QChar(0x00E9))), {{&C::metadesclength, 0}}},
        {"thin below 250 when unset", limits, withWords(249), {{&C::thincontent, 1}}},
        {"250 words is not thin", limits, withWords(250), {{&C::thincontent, 0}}},
        {"uncounted words are not thin", limits, withWords(-1), {{&C::thincontent, 0}}},
        {"thin threshold from the default", QVariantMap{{"maxThinContent", 100}}, withWords(99), {{&C::thincontent, 1}}},
        {"at the set threshold is not thin", QVariantMap{{"maxThinContent", 100}}, withWords(100), {{&C::thincontent, 0}}},
        {"10 links is not too many", limits, links10, {{&C::toomanylinks, 0}}},
        {"11 links is too many", limits, links11, {{&C::toomanylinks, 1}}},
        {"no link count is too many without a limit", {}, oneLink, {{&C::toomanylinks, 0}}},
        {"keyword stuffing", limits, stuffed, {{&C::keywordstuffed, 1}}},
        {"robots noindex", limits, noindex, {{&C::pagesExcludedNoIndex, 1}}},
        {"5 redirects is no chain", limits, five, {{&C::redirectchain, 0}}},
        {"6 redirects is a chain", limits, six, {{&C::redirectchain, 1}}},
    };
    // Counters add up inside a store, so each row needs its own; the fixture also removes the
    // defaults that the row before had set. The row's defaults go in before the page, because the
    // page is measured against them when it is added.
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        SeoFixture f;
        f.setDefaults(c.defaults);
        f.add(c.page);
        EXPECT_EQ(f.store.getCount(), 1);
        // The calls bind tighter than the member pointer operator, so the expression fetches the
        // counters first and then picks the field that the row names.
        for (const auto &[counter, value] : c.expected)
            EXPECT_EQ(f.store.getIssueCounters().*counter, value);
    }
}

// An id given before add must survive it, and sets that depend on the pages must not stay as they
// were when another page comes in.
TEST(SEOManagerAdd, KeepsTheCrawlIdAndDropsPageDependentSets)
{
    SeoFixture f;
    VaraZadorirUrl::Ptr first = f.page(titled(QStringLiteral("A")));
    first->setID(42);
    f.store.add(first);
    EXPECT_EQ(first->getID(), 42);
    EXPECT_TRUE(f.store.isInSEOManagersCollection(first));
    // Same title, but a different record at a different numbered address, so a matching title is
    // not enough to belong to the store.
    EXPECT_FALSE(f.store.isInSEOManagersCollection(f.page(titled(QStringLiteral("A")))));

    // Reading the sets before the second add matters: they now exist with one page, and only if
    // add drops them can the later reads give 2.
    EXPECT_EQ(f.store.getSitemapCollection().size(), 1);
    EXPECT_EQ(f.store.getSpellingCollection().size(), 1);
    EXPECT_EQ(f.store.getnthVisibleItem(0), first);
    f.add(titled(QStringLiteral("B")));
    EXPECT_EQ(f.store.getSitemapCollection().size(), 2);
    EXPECT_EQ(f.store.getSpellingCollection().size(), 2);
    EXPECT_TRUE(f.store.getnthVisibleItem(1));
    EXPECT_FALSE(f.store.getValidationFinsihed());
}

// With no control set, the keyword and image checks count as off, and the summary says so instead
// of reporting zeros. The chart then receives a single value of 100.
TEST(SEOManagerSummary, EmptyStoreWithChecksOffGivesTwoLinesAndAFullChart)
{
    SeoFixture f;
    EXPECT_EQ(f.store.getShortSummary(), QStringLiteral("keyword density not checked\nimages not checked\n"));
    EXPECT_EQ(f.window.seoChart.values, QList<float>{100.0f});
    EXPECT_GE(f.window.seoChart.redraws, 1);
    // The fake chart writes its number of values into the bytes, so png:1 shows that the image
    // came from the chart holding the single 100.
    EXPECT_EQ(f.store.getseoRadarChartPNGImage(), QByteArray("png:1"));
}

// Four pages share out the issues so that each summary line has a known count. The limits are 10
// for titles, 5 to 20 for descriptions and 3 for links.
TEST(SEOManagerSummary, ReportsEachIssueInOrderAndFillsTheChart)
{
    SeoFixture f;
    f.setDefaults({{"metaTitleMax", 10}, {"metaDescriptionMax", 20}, {"metaDescriptionMin", 5},
                   {"tooManyLinks", 3}, {"v7DubiousColour", QColor(Qt::red)}});
    // Both controls have to be on, otherwise the summary carries its "not checked" lines in place
    // of the keyword and image counts.
    f.window.set(SEOControl::countKeywords, 1);
    f.window.set(SEOControl::imgButton, 1);

    SeoPageSpec a;  // no title, no description, thin, too many links
    a.words = 10;
    a.links = 4;
    a.bytes = 1000;
    f.add(a);
    // Pages b and c share a title of 20 units, over the limit of 10, and a description of 16,
    // inside 5 to 20. They give 2 long titles, 2 duplicate titles and 2 duplicate descriptions,
    // and their equal size of 1000 bytes makes them 2 possible duplicates. Page a has the same
    // size but no title, so it does not join them.
    SeoPageSpec b = described(QStringLiteral("same description"));
    b.title = QStringLiteral("A title that is long");
    b.stuffed = true;
    b.bytes = 1000;
    b.redirects = 6;
    f.add(b);
    SeoPageSpec c = described(QStringLiteral("same description"));
    c.title = QStringLiteral("A title that is long");
    c.noindex = true;
    c.bytes = 1000;
    f.add(c);
    // Three units are below the minimum of 5, which makes this the one page with a description of
    // the wrong length. The title of 4 units is within its limit.
    SeoPageSpec d = described(QStringLiteral("abc"));
    d.title = QStringLiteral("Home");
    f.add(d);
    // None of the four specs sets mixed, so the one page in the mixed content line comes from this
    // call alone.
    f.store.incMixedContent();

    // Images are records too, and their link text is judged as the alternative text. The short
    // one, with 4 characters, is reported as having none.
    VaraZadorirUrl::Ptr goodAlt = VaraZadorirUrl::create();
    goodAlt->setLinkText(QStringLiteral("a long alternative text"));
    VaraZadorirUrl::Ptr shortAlt = VaraZadorirUrl::create();
    shortAlt->setLinkText(QStringLiteral("logo"));
    f.store.setImagesCollection(SEOManager::RecordList{goodAlt, shortAlt});

    const QString expected = QStringLiteral(
        "1 pages without title\n"
        "1 pages without description\n"
        "2 pages with long title\n"
        "1 pages with long or short description\n"
        "1 pages with high keyword density\n"
        "1 pages with thin content\n"
        "1 pages with more than 3 links\n"
        "2 pages with possible duplicates\n"
        "2 pages with duplicate titles\n"
        "2 pages with duplicate description\n"
        "1 pages with mixed content\n"
        "1 images with no alt text\n"
        "1 pages with robots noindex\n"
        "1 pages with redirect chain\n");
    EXPECT_EQ(f.store.getShortSummary(), expected);
    EXPECT_EQ(f.store.getShortSummary(), expected) << "asking twice recounts, not adds";

    // Values are percentages in the order of the summary lines. One page of four without a title
    // gives 25, two of four with long titles give 50. The last value is taken over the images, not
    // the pages: one of two gives 50. The lines for mixed content, noindex and redirect chains add
    // no value, which leaves eleven.
    const QList<float> chart{25, 25, 50, 25, 25, 25, 25, 50, 50, 50, 50};
    EXPECT_EQ(f.window.seoChart.values, chart);
    EXPECT_EQ(f.window.seoChart.colour, QColor(Qt::red));
}

// Titles are compared exactly, including case and trailing blanks. A possible duplicate also needs
// the same size, so 1000 against 1001 bytes leaves the titles duplicated but the pages not.
TEST(SEOManagerSummary, DuplicatesNeedExactTitlesCanonicalPagesAndEqualSizes)
{
    // Both expected numbers count pages, not groups, so one matching pair gives 2. With one page
    // left out for its canonical, the other stands alone and counts as 0. Two pages without titles
    // are not duplicate titles, yet with equal sizes they are still possible duplicates.
    struct Case {
        const char *name;
        QString titleA, titleB;
        int bytesA, bytesB;
        QString canonicalB;
        qint32 duplicatetitle, possduplicates;
    };
    const QList<Case> cases{
        {"same title, same size", "Home", "Home", 1000, 1000, {}, 2, 2},
        {"same title, sizes differ", "Home", "Home", 1000, 1001, {}, 2, 0},
        {"case differs", "Home", "home", 1000, 1000, {}, 0, 0},
        {"trailing blank differs", "Home", "Home ", 1000, 1000, {}, 0, 0},
        // A page whose canonical names another URL is left out of the groups.
        {"one canonical elsewhere", "Home", "Home", 1000, 1000, "https://example.test/other", 0, 0},
        {"no titles", "", "", 1000, 1000, {}, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoFixture f;
        SeoPageSpec a;
        a.title = c.titleA;
        a.bytes = c.bytesA;
        SeoPageSpec b;
        b.title = c.titleB;
        b.bytes = c.bytesB;
        b.canonical = c.canonicalB;
        f.add(a);
        f.add(b);
        // The text is thrown away. The call is here because building the summary brings the two
        // duplicate counters up to date.
        f.store.getShortSummary();
        EXPECT_EQ(f.store.getIssueCounters().duplicatetitle, c.duplicatetitle);
        EXPECT_EQ(f.store.getIssueCounters().possduplicates, c.possduplicates);
    }
}

// The map also holds titles that occur once, so a caller looking for duplicates has to check the
// size of each group. The first read comes before the second add so that a map kept from that read
// would show up as a size of 1.
TEST(SEOManagerSummary, DuplicateMapsFollowPagesAddedAfterTheirFirstUse)
{
    SeoFixture f;
    f.add(titled(QStringLiteral("Home")));
    EXPECT_EQ(f.store.getDuplicateTitles().value(QStringLiteral("Home")).size(), 1);
    f.add(titled(QStringLiteral("Home")));
    EXPECT_EQ(f.store.getDuplicateTitles().value(QStringLiteral("Home")).size(), 2);
}

// Action 17 selects the search wording, which has a proper singular and plural; the other actions
// tried, 0 and 11, share the "page(s) scanned" form.
TEST(SEOManagerPageCount, TextDependsOnSearchModeAndCount)
{
    struct Case {
        qint32 action;
        int pages;
        QString text;
    };
    const QList<Case> cases{
        {0, 0, "0 page(s) scanned"},
        {0, 2, "2 page(s) scanned"},
        {11, 1, "1 page(s) scanned"},
        {17, 0, "0 pages found"},
        {17, 1, "1 page found"},
        {17, 3, "3 pages found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SeoFixture f;
        f.hub.action = c.action;
        for (int i = 0; i < c.pages; ++i)
            f.add(titled(QStringLiteral("T")));
        // The number shown is that of the pages in the store, not of these calls: two pages and
        // one call give "2 page(s) scanned". The list comparison below also demands that exactly
        // one message was sent, so adding pages must send none.
        f.store.incNumberDone();
        EXPECT_EQ(f.tabView.pagesChecked, QStringList{c.text});
    }
    // With no hub to report an action, the text falls back to the scanning form.
    SEOManager alone;
    alone.incNumberDone();  // no tab view: nothing to tell, nothing fails
    EXPECT_EQ(alone.pagesCheckedText(), QStringLiteral("0 page(s) scanned"));
}

// All pages go into one store and only the selector changes between rows, so every row also shows
// that the other pages stay hidden under its tag.
TEST(SEOManagerFilter, EachTagSelectsItsPages)
{
    SeoFixture f;
    f.setDefaults({{"metaTitleMax", 10}, {"metaDescriptionMax", 20}, {"metaDescriptionMin", 5},
                   {"tooManyLinks", 3}});
    QHash<QString, VaraZadorirUrl::Ptr> pages;
    // The spec is taken by value because it is changed here. An empty description becomes "fine
    // text", whose 9 units fit the limits of 5 to 20, so that a page shows under the description
    // tag only when its spec asks for it. The name goes into the address and serves as the key
    // under which the record is found again.
    const auto add = [&](const char *name, SeoPageSpec spec) {
        if (spec.description.isEmpty())
            spec.description = QStringLiteral("fine text");
        spec.url = QStringLiteral("https://example.test/%1").arg(QLatin1String(name));
        pages.insert(QLatin1String(name), f.add(spec));
    };
    SeoPageSpec s;
    s.title = QStringLiteral("Plain");
    add("plain", s);
    add("untitled", SeoPageSpec());
    // The spec is started afresh for each new kind of page, or the settings of the one before
    // would carry over and make it match extra tags.
    s = SeoPageSpec();
    s.title = QStringLiteral("Twin");
    // The twins share both title and size, since tags 2 and 6 must each pick out the pair.
    s.bytes = 500;
    add("twin1", s);
    add("twin2", s);
    s = SeoPageSpec();
    s.title = QStringLiteral("Other");
    s.nofollow = true;
    s.links = 4;
    s.description = QStringLiteral("abc");
    add("nofollow-links-shortdesc", s);
    s = SeoPageSpec();
    s.title = QStringLiteral("Much too long title");
    s.stuffed = true;
    s.words = 249;
    s.distance = 7;
    s.mixed = true;
    s.redirects = 6;
    add("long-stuffed-thin-deep-mixed-chain", s);

    // The tag is the value of the highlight selector, and the names are in the order the pages
    // were added, because the loop below walks the store's collection and the lists are compared
    // in order.
    struct Case {
        int tag;
        QStringList shown;
    };
    // Tag 0 shows every page, while values such as 16 and -1 show none. Tag 9 is the exact
    // opposite of tag 3: together they cover all six pages without overlap. Tag 12 matches no page
    // because it belongs to images, which have their own test.
    const QList<Case> cases{
        {0, {"plain", "untitled", "twin1", "twin2", "nofollow-links-shortdesc", "long-stuffed-thin-deep-mixed-chain"}},
        {1, {"untitled"}},
        {2, {"twin1", "twin2"}},
        {3, {"nofollow-links-shortdesc"}},
        {4, {"nofollow-links-shortdesc"}},
        {5, {"nofollow-links-shortdesc"}},
        {6, {"twin1", "twin2"}},
        {7, {}},
        {8, {"long-stuffed-thin-deep-mixed-chain"}},
        {9, {"plain", "untitled", "twin1", "twin2", "long-stuffed-thin-deep-mixed-chain"}},
        {10, {"long-stuffed-thin-deep-mixed-chain"}},
        {11, {"long-stuffed-thin-deep-mixed-chain"}},
        {12, {}},
        {13, {"long-stuffed-thin-deep-mixed-chain"}},
        {14, {"long-stuffed-thin-deep-mixed-chain"}},
        {15, {"long-stuffed-thin-deep-mixed-chain"}},
        {16, {}},
        {-1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        f.window.set(SEOControl::highlightSelector, c.tag);
        QStringList shown;
        for (const SEOManager::Item &item : f.store.getCollection()) {
            // The collection hands out the store's general item type, and the filter wants a page
            // record. Looking that record up by value then gives back its name.
            const auto page = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
            if (f.store.shouldDisplayBasedOnFilterButton(page))
                shown.append(pages.key(page));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// A missing description counts as length 0. It is therefore too short when metaDescriptionMin is
// 50, but matches nothing when no minimum is set, since 0 is not over the maximum of 160.
TEST(SEOManagerFilter, DescriptionLengthAndDepthFollowTheirDefaults)
{
    struct Case {
        const char *name;
        QVariantMap defaults;
        int tag;
        SeoPageSpec page;
        bool shown;
    };
    SeoPageSpec noDescription;
    noDescription.title = QStringLiteral("T");
    SeoPageSpec depth6;
    depth6.distance = 6;
    SeoPageSpec depth7;
    depth7.distance = 7;
    // Without minDeepContent, depth 6 is still fine and 7 is deep. Lowering the default to 2 makes
    // the same depth of 6 deep.
    const QList<Case> cases{
        {"no description shows with a minimum", {{"metaDescriptionMin", 50}, {"metaDescriptionMax", 160}}, 5, noDescription, true},
        {"no description hidden without a minimum", {{"metaDescriptionMax", 160}}, 5, noDescription, false},
        {"depth 6 is not deep by default", {}, 13, depth6, false},
        {"depth 7 is deep by default", {}, 13, depth7, true},
        {"depth from the default", {{"minDeepContent", 2}}, 13, depth6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoFixture f;
        f.setDefaults(c.defaults);
        f.window.set(SEOControl::highlightSelector, c.tag);
        EXPECT_EQ(f.store.shouldDisplayBasedOnFilterButton(f.add(c.page)), c.shown);
    }
}

// Ten characters of alternative text are enough and nine are not. Only tag 12 applies this test;
// under another tag, such as 1, both images pass.
TEST(SEOManagerFilter, ImagesWithoutAltTextShowOnlyUnderTheirTag)
{
    SeoFixture f;
    VaraZadorirUrl::Ptr good = VaraZadorirUrl::create();
    good->setLinkText(QStringLiteral("0123456789"));
    VaraZadorirUrl::Ptr bad = VaraZadorirUrl::create();
    bad->setLinkText(QStringLiteral("012345678"));
    // This flag decides which images are counted and indexed as visible. The filter question
    // ignores it, which is why it still answers true for this image.
    bad->setVisible(false);
    f.store.setImagesCollection(SEOManager::RecordList{good, bad});

    f.window.set(SEOControl::highlightSelector, 12);
    EXPECT_FALSE(f.store.shouldDisplayImageBasedOnFilterButton(good));
    EXPECT_TRUE(f.store.shouldDisplayImageBasedOnFilterButton(bad));
    f.window.set(SEOControl::highlightSelector, 1);
    EXPECT_TRUE(f.store.shouldDisplayImageBasedOnFilterButton(good));
    EXPECT_TRUE(f.store.shouldDisplayImageBasedOnFilterButton(bad));

    // The hidden image is skipped, so index 0 is the good one. An index past the end or below zero
    // gives a null pointer, not a failure.
    EXPECT_EQ(f.store.countVisibleImages(), 1);
    EXPECT_EQ(f.store.getnthVisibleImage(0), good);
    EXPECT_FALSE(f.store.getnthVisibleImage(1));
    EXPECT_FALSE(f.store.getnthVisibleImage(-1));
}

// Pages are added as b, a, c and sorted by title, with c hidden, so the visible rows are a and b,
// and index 2 is already past the end.
TEST(SEOManagerCollections, VisibleRowsFollowSortAndFlagUntilDropped)
{
    SeoFixture f;
    VaraZadorirUrl::Ptr b = f.add(titled(QStringLiteral("b")));
    VaraZadorirUrl::Ptr a = f.add(titled(QStringLiteral("a")));
    VaraZadorirUrl::Ptr c = f.add(titled(QStringLiteral("c")));
    c->setVisible2(false);
    f.store.sortByColumn(QStringLiteral("linkpagetitle"), true);
    EXPECT_EQ(f.store.getnthVisibleItem(0), a);
    EXPECT_EQ(f.store.getnthVisibleItem(1), b);
    EXPECT_FALSE(f.store.getnthVisibleItem(2));
    EXPECT_FALSE(f.store.getnthVisibleItem(-1));

    // Changing the flag on a record does not tell the store. Code that hides or shows pages must
    // call dropVisibleRows afterwards, or the old rows keep being served.
    a->setVisible2(false);
    EXPECT_EQ(f.store.getnthVisibleItem(0), a) << "cached until the filter drops the rows";
    f.store.dropVisibleRows();
    EXPECT_EQ(f.store.getnthVisibleItem(0), b);
    EXPECT_TRUE(f.store.dataAvailableForSEO());
    // No rows are dropped here, yet the answer changes at once, so dataAvailableForSEO looks at
    // the flags themselves and not at the kept rows.
    b->setVisible2(false);
    EXPECT_FALSE(f.store.dataAvailableForSEO());
}

// Of the four pages, one names itself as canonical and stays in, one names another address, one
// has noindex and one is plain. With robots observed that leaves 2, without it 3. In search mode,
// action 17, all 4 are taken and nothing is counted as excluded.
TEST(SEOManagerCollections, SitemapSetLeavesOutCanonicalAndNoindexPages)
{
    struct Case {
        const char *name;
        qint32 action;
        bool observe;
        int included, byCanonical, byNoIndex;
    };
    const QList<Case> cases{
        {"noindex observed", 0, true, 2, 1, 1},
        {"noindex not observed", 0, false, 3, 1, 0},
        {"search mode takes every page", 17, true, 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoFixture f;
        f.hub.action = c.action;
        f.hub.observeRobots = c.observe;
        SeoPageSpec self;
        self.url = QStringLiteral("https://example.test/self");
        self.canonical = QStringLiteral("https://example.test/self");
        f.add(self);
        SeoPageSpec elsewhere;
        elsewhere.canonical = QStringLiteral("https://example.test/other");
        f.add(elsewhere);
        SeoPageSpec noindex;
        noindex.noindex = true;
        f.add(noindex);
        f.add(SeoPageSpec());
        // Built with page and not add, because a PDF enters the store through addPDF and must not
        // count among the pages. It accounts for the extra 1 in the sizes below.
        VaraZadorirUrl::Ptr pdf = f.page(SeoPageSpec());
        f.store.addPDF(pdf);

        const SEOManager::RecordList set = f.store.getSitemapCollection();
        EXPECT_EQ(set.size(), c.included + 1);
        EXPECT_EQ(set.last(), pdf) << "PDFs come last without sort descriptors";
        EXPECT_EQ(f.store.getExcludedFromSitemapBecauseCanonical(), c.byCanonical);
        EXPECT_EQ(f.store.getExcludedFromSitemapBecauseNoIndex(), c.byNoIndex);
        EXPECT_EQ(f.store.getSitemapCollectionCount(), c.included + 1);
        // Every page without noindex, canonical or not, never the PDFs.
        EXPECT_EQ(f.store.getSitemapCollectionIncludingCanonicals().size(), 3);
        EXPECT_TRUE(f.store.dataAvailableForSitemap());
    }
}

// The pages go in as b, c, a and must come out as c, b, a. That is neither the order of adding nor
// the ascending one, so only a descending sort taken from the sitemap table can produce it.
TEST(SEOManagerCollections, SitemapSetFollowsTheSitemapTableSort)
{
    SeoFixture f;
    SeoPageSpec s;
    for (const char *path : {"b", "c", "a"}) {
        s.url = QStringLiteral("https://example.test/%1").arg(QLatin1String(path));
        f.add(s);
    }
    f.window.setSortDescriptors(SEOTable::sitemapTableView, {{QStringLiteral("linkurl"), false}});
    QStringList urls;
    for (const auto &page : f.store.getSitemapCollection())
        urls.append(page->getLinkUrl());
    EXPECT_EQ(urls, (QStringList{"https://example.test/c", "https://example.test/b", "https://example.test/a"}));
}

// The two page counts are the same under each filter tag and count pages, not mistakes: the
// reviewed page with 3 and the other with 1 make 2 pages with spelling errors. The set itself does
// depend on the tag, from three members under 0 to none under 5.
TEST(SEOManagerCollections, SpellingSetFollowsItsFilterAndCountsReviewedPages)
{
    struct Case {
        int tag;
        int members;
    };
    const QList<Case> cases{{0, 3}, {12, 1}, {13, 1}, {5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        SeoFixture f;
        f.window.set(SEOControl::spellingFilter, c.tag);
        SeoPageSpec reviewed;
        reviewed.spelling = 3;
        reviewed.reviewed = true;
        f.add(reviewed);
        SeoPageSpec spelling;
        spelling.spelling = 1;
        f.add(spelling);
        SeoPageSpec grammar;
        grammar.grammar = 2;
        f.add(grammar);
        f.add(SeoPageSpec());
        EXPECT_EQ(f.store.getSpellingCollection().size(), c.members);
        EXPECT_EQ(f.store.getSpellingPagesCount(), 2.0);
        EXPECT_EQ(f.store.getGrammarPagesCount(), 1.0);
    }
}

// Each kind of content is put in first, and the sitemap set is read once, so the empty answers
// after clear cannot come from a store that never held anything.
TEST(SEOManagerCollections, ClearEmptiesEverythingAndSetsRebuildEmpty)
{
    SeoFixture f;
    VaraZadorirUrl::Ptr p = f.add(titled(QString()));
    f.store.addPDF(f.page(SeoPageSpec()));
    f.store.incMixedContent();
    f.store.addWords({QStringLiteral("Teh"), QStringLiteral("recieve")}, p);
    f.store.setImagesCollection(SEOManager::RecordList{VaraZadorirUrl::create()});
    f.window.set(SEOControl::highlightSelector, 7);
    EXPECT_EQ(f.store.getSitemapCollection().size(), 2);
    EXPECT_TRUE(f.store.dataAvailableForSpelling());

    f.store.clear();
    EXPECT_TRUE(f.store.getCollection().isEmpty());
    EXPECT_EQ(f.store.getHighestId(), 0);
    EXPECT_TRUE(f.store.getSitemapCollection().isEmpty());
    EXPECT_TRUE(f.store.getSpellingCollection().isEmpty());
    EXPECT_FALSE(f.store.getnthVisibleItem(0));
    EXPECT_TRUE(f.store.getDuplicateTitles().isEmpty());
    // The image list goes back to being unset, which differs from a list that is present but
    // empty.
    EXPECT_FALSE(f.store.getImagesCollection().has_value());
    EXPECT_FALSE(f.store.dataAvailableForSpelling());
    EXPECT_EQ(f.window.get(SEOControl::highlightSelector).toInt(), 0);
    EXPECT_TRUE(f.window.reloaded.contains(SEOTable::misspelledWordOutlineView));
    const SEOManager::IssueCounters &k = f.store.getIssueCounters();
    EXPECT_EQ(k.notitle + k.mixedContent + k.thincontent, 0);
}

// Unlike clear, go keeps the pages: one is still shown as found afterwards. The missing title
// counter returns to 0 while the mixed content count stays at 1.
TEST(SEOManagerCollections, GoResetsTheWindowAndKeepsMixedContent)
{
    SeoFixture f;
    f.window.set(SEOControl::colorWell2xxText, QColor(Qt::darkGreen));
    f.window.setSortDescriptors(SEOTable::SEOTableView, {{QStringLiteral("linkurl"), true}});
    f.add(SeoPageSpec());
    f.store.incMixedContent();
    // Leftovers from an earlier run, which go must remove from the chart.
    f.window.scanningChart.values = {1, 2};
    f.store.go();
    EXPECT_EQ(f.store.getIssueCounters().notitle, 0);
    EXPECT_EQ(f.store.getIssueCounters().mixedContent, 1);
    EXPECT_TRUE(f.window.sortDescriptors(SEOTable::SEOTableView).isEmpty());
    EXPECT_EQ(f.window.get(SEOControl::tfPagesFound).toInt(), 1);
    EXPECT_EQ(f.window.get(SEOControl::tvSEOStats).toString(), QString());
    EXPECT_EQ(f.window.colourOf(SEOControl::tfPagesFailingValidationLabel), QColor(Qt::darkGreen));
    EXPECT_TRUE(f.window.scanningChart.values.isEmpty());
}

// A field shows its page count when the check is on and "Not checked" when it is off. The colour
// comes from the 3xx well when there are pages with errors, and from the 2xx well for a count of
// zero or a check that is off.
TEST(SEOManagerStatus, FieldsShowCountsAndCheckStates)
{
    struct Case {
        const char *name;
        bool spellingOn, grammarOn;
        QVariant spellingField, grammarField;
        QColor spellingColour;
    };
    const QColor good(Qt::black), warn(Qt::darkYellow);
    const QList<Case> cases{
        {"both on", true, true, 1, 0, warn},
        {"spelling off", false, true, QStringLiteral("Not checked"), 0, good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoFixture f;
        f.window.set(SEOControl::colorWell2xxText, good);
        f.window.set(SEOControl::colorWell3xxText, warn);
        f.window.set(SEOControl::checkSpelling, c.spellingOn ? 1 : 0);
        f.window.set(SEOControl::checkGrammar, c.grammarOn ? 1 : 0);
        SeoPageSpec misspelt;
        misspelt.spelling = 4;
        f.add(misspelt);
        // Counts as found but not as included, because its canonical names another address. That
        // is why the fields show 2 and 1.
        SeoPageSpec elsewhere;
        elsewhere.canonical = QStringLiteral("https://example.test/else");
        f.add(elsewhere);

        f.store.updateStatusFields();
        EXPECT_EQ(f.window.get(SEOControl::tfPagesFound).toInt(), 2);
        EXPECT_EQ(f.window.get(SEOControl::tfPagesIncluded).toInt(), 1);
        EXPECT_EQ(f.window.get(SEOControl::tfPagesWithSpellingErrors), c.spellingField);
        EXPECT_EQ(f.window.get(SEOControl::tfPagesWithGrammarErrors), c.grammarField);
        EXPECT_EQ(f.window.colourOf(SEOControl::tfPagesWithSpellingErrorsLabel), c.spellingColour);
        EXPECT_EQ(f.window.colourOf(SEOControl::tfPagesWithGrammarErrors), good);
        // Asking whether the key exists, instead of comparing text, tells a control that was never
        // written from one that was given an empty text.
        EXPECT_FALSE(f.window.values.contains(static_cast<int>(SEOControl::tvSEOStats)))
            << "the summary arrives through the event loop";
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.window.get(SEOControl::tvSEOStats).toString().contains(QStringLiteral("keyword density not checked")));
    }
}

// The call made on the worker must not touch the window there. Even after the worker has ended,
// nothing is written until this thread runs its event loop.
TEST(SEOManagerStatus, UpdateFromAnotherThreadRunsOnTheStoresThread)
{
    SeoFixture f;
    f.add(SeoPageSpec());
    std::thread worker([&f] { f.store.updateStatusFields(); });
    // Joining first means the worker has finished with the store before this thread reads the
    // window, so the check below is not a race.
    worker.join();
    EXPECT_FALSE(f.window.values.contains(static_cast<int>(SEOControl::tfPagesFound)));
    // The first round carries out the update itself, and the second gives the summary, which is
    // posted in its turn, a chance to arrive.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window.get(SEOControl::tfPagesFound).toInt(), 1);
    EXPECT_FALSE(f.window.get(SEOControl::tvSEOStats).toString().isEmpty());
}

// The scanning chart has six values while the keyword check is off and seven once it is on. An
// empty store gives zeros, so nothing is divided by a page count of zero.
TEST(SEOManagerWindowSide, ScanningChartAndMisspeltWordsAndRuleChanges)
{
    SeoFixture f;
    f.store.updateScanningRadarChart();
    EXPECT_EQ(f.window.scanningChart.values, (QList<float>{0, 0, 0, 0, 0, 0}));

    f.setDefaults({{"metaTitleMax", 100}, {"metaDescriptionMax", 100}, {"tooManyLinks", 100}});
    SeoPageSpec untitled;
    untitled.description = QStringLiteral("d");
    untitled.words = 10;
    VaraZadorirUrl::Ptr p = f.add(untitled);
    f.add(titled(QStringLiteral("T")));
    f.window.set(SEOControl::countKeywords, 1);
    f.store.updateScanningRadarChart();
    // One page of two has no title and one has only 10 words, which gives 50 in the first and
    // sixth places. The limits of 100 keep the other checks quiet, as the second page's
    // description is exactly 100 units long.
    EXPECT_EQ(f.window.scanningChart.values, (QList<float>{50, 0, 0, 0, 0, 50, 0}));

    VaraZadorirUrl::Ptr q = f.add(titled(QStringLiteral("U")));
    // Words are stored in lower case, so "Teh" here and "TEH" from another page fall under one
    // key, which lists both pages in the order they reported it.
    f.store.addWords({QStringLiteral("Teh"), QStringLiteral("wrod")}, p);
    EXPECT_EQ(f.store.getMisspelledWordSortArray(), (QStringList{"teh", "wrod"}));
    f.store.addWords({QStringLiteral("TEH")}, q);
    EXPECT_EQ(f.store.getMisspelledWordDictionary().value(QStringLiteral("teh")), (SEOManager::RecordList{p, q}));
    // Added last but first in the alphabet, so it has to move to the front of the list.
    f.store.addWords({QStringLiteral("abc")}, q);
    EXPECT_EQ(f.store.getMisspelledWordSortArray().first(), QStringLiteral("abc"));

    // The store listens for this name on the default centre and passes the news on to its window,
    // which must hear it exactly once.
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("HlvnSitemapRulesDidChange"));
    EXPECT_EQ(f.window.changeFrequencyUpdates, 1);
    f.store.reloadAllData();
    EXPECT_EQ(f.window.reloadAll, 1);
    EXPECT_EQ(f.window.awoken, 1);
}

// With no window there is no filter to read, so each page is shown. With no hub the robots setting
// counts as off: the noindex page stays in the sitemap set although the summary still reports it.
TEST(SEOManagerWindowSide, StoreWithoutWindowOrHubAnswersNeutrally)
{
    SEOManager store;
    store.awakeFromNib();
    SeoPageOwner owner;
    VaraZadorirUrl::Ptr p = VaraZadorirUrl::initWithOwner(&owner);
    p->setLinkUrl(QStringLiteral("https://example.test/"), false);
    p->setHeadContainsNoIndex(true);
    store.add(p);
    EXPECT_EQ(store.getShortSummary(), QStringLiteral("1 pages without title\n1 pages without description\n"
                                                      "keyword density not checked\n"
                                                      "images not checked\n1 pages with robots noindex\n"))
        << "a page whose words were not counted is not thin";
    EXPECT_TRUE(store.getseoRadarChartPNGImage().isEmpty());
    EXPECT_EQ(store.getSitemapCollection().size(), 1) << "noindex is not observed without a controller";
    EXPECT_FALSE(store.shouldCheckRobotsTag());
    EXPECT_TRUE(store.shouldDisplayBasedOnFilterButton(p));
    // Nothing can be observed without a window; these calls only have to return without failing.
    store.updateStatusFields();
    store.go();
}
