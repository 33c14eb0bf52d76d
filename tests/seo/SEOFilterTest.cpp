/*
 * Checks how the filter decides which pages and images are shown and in what order, and how it
 * adds and removes optional columns. Filtering is driven by the window state: a test sets the
 * issue tag or search term, runs SEOfilter over the store, then reads the visible flags or the
 * table rows, and runs it again after the next change. Some tags judge a page by itself, others
 * compare pages with one another, and one is for images. A search term also reorders the rows,
 * which clearing it must undo.
 */
#include "SeoLogicFixture.h"

#include "CaseName.h"
#include "SEOFilter.h"
#include "SEOTables.h"

#include <gtest/gtest.h>

namespace {

QString text(int length)
{
    return QString(length, u'x');
}

// One page against one tag: does the filter show it?
struct TagCase {
    const char *name;
    QVariantMap defaults;
    int tag;
    SeoPage page;
    bool shown;
};

// A length of 0 leaves the description as SeoPage has it rather than setting an empty text; the
// title keeps the page from counting as untitled.
SeoPage described(int length)
{
    SeoPage p;
    p.title = QStringLiteral("T");
    if (length > 0)
        p.description = text(length);
    return p;
}

// The change is applied after the title and description are filled in, so it can replace them, as
// the title length cases do.
SeoPage with(void (*set)(SeoPage &))
{
    SeoPage p;
    p.title = QStringLiteral("T");
    p.description = QStringLiteral("d");
    set(p);
    return p;
}

// Both ends are allowed lengths: 70 and 160 are fine, while 69 and 161 are shown as issues.
const QVariantMap descriptionLimits{{"metaDescriptionMin", 70}, {"metaDescriptionMax", 160}};

class IssueTagBoundary : public ::testing::TestWithParam<TagCase> {};

TEST_P(IssueTagBoundary, ShowsThePageOnlyPastTheLimit)
{
    const TagCase &c = GetParam();
    SeoLogicFixture f;
    f.setDefaults(c.defaults);
    const VaraZadorirUrl::Ptr page = f.add(c.page);
    f.window.state.issueTag = c.tag;
    // The page and the tag have to be in place before the filter runs. The outcome is then read
    // three ways, from the page's flag, the table's rows and the store's own check, which must
    // agree.
    SEOFilter(f.store, f.window.state).SEOfilter();
    EXPECT_EQ(page->getVisible2(), c.shown);
    EXPECT_EQ(SEOTables(f.store, f.window.state).rows(SEOTable::SEOTableView).size(), c.shown ? 1 : 0);
    EXPECT_EQ(f.store.shouldDisplayBasedOnFilterButton(page), c.shown) << "the store reads the same tag";
}

// A value equal to its limit is not an issue: 10 links at 10 stay hidden and 11 show. Links, title
// and description lengths are not judged while their limits are unset, whereas thin content, depth
// and redirects are judged even with no default given, at under 250 words, over 6 levels and over
// 5 redirects. A word count of -1 means uncounted and is not taken as thin, though it is below
// 250.
INSTANTIATE_TEST_SUITE_P(
    Tags, IssueTagBoundary,
    ::testing::Values(
        TagCase{"all pages", {}, 0, SeoPage{}, true},
        TagCase{"no title", {}, 1, SeoPage{}, true},
        TagCase{"a title is not missing", {}, 1, described(10), false},
        TagCase{"nofollow head", {}, 3, with([](SeoPage &p) { p.nofollow = true; }), true},
        TagCase{"11 links over 10", {{"tooManyLinks", 10}}, 4, with([](SeoPage &p) { p.links = 11; }), true},
        TagCase{"10 links at 10", {{"tooManyLinks", 10}}, 4, with([](SeoPage &p) { p.links = 10; }), false},
        TagCase{"links without a limit", {}, 4, with([](SeoPage &p) { p.links = 5000; }), false},
        TagCase{"description of 69 is short", descriptionLimits, 5, described(69), true},
        TagCase{"description of 70 is fine", descriptionLimits, 5, described(70), false},
        TagCase{"description of 160 is fine", descriptionLimits, 5, described(160), false},
        TagCase{"description of 161 is long", descriptionLimits, 5, described(161), true},
        TagCase{"no description is short", descriptionLimits, 5, described(0), true},
        TagCase{"description without a maximum", {{"metaDescriptionMin", 70}}, 5, described(5000), false},
        TagCase{"description without any limit", {}, 5, described(1), false},
        TagCase{"no description", {}, 7, described(0), true},
        TagCase{"a description is not missing", {}, 7, described(1), false},
        TagCase{"title of 11 over 10", {{"metaTitleMax", 10}}, 8, with([](SeoPage &p) { p.title = text(11); }), true},
        TagCase{"title of 10 at 10", {{"metaTitleMax", 10}}, 8, with([](SeoPage &p) { p.title = text(10); }), false},
        TagCase{"title without a limit", {}, 8, with([](SeoPage &p) { p.title = text(500); }), false},
        TagCase{"keyword stuffed", {}, 10, with([](SeoPage &p) { p.stuffed = true; }), true},
        TagCase{"249 words are thin", {}, 11, with([](SeoPage &p) { p.words = 249; }), true},
        TagCase{"250 words are not thin", {}, 11, with([](SeoPage &p) { p.words = 250; }), false},
        TagCase{"uncounted words are not thin", {}, 11, with([](SeoPage &p) { p.words = -1; }), false},
        TagCase{"thin limit from the default", {{"maxThinContent", 50}}, 11, with([](SeoPage &p) { p.words = 49; }), true},
        TagCase{"no page under the images tag", {}, 12, SeoPage{}, false},
        TagCase{"depth 7 is deep", {}, 13, with([](SeoPage &p) { p.distance = 7; }), true},
        TagCase{"depth 6 is not deep", {}, 13, with([](SeoPage &p) { p.distance = 6; }), false},
        TagCase{"mixed content", {}, 14, with([](SeoPage &p) { p.mixed = true; }), true},
        TagCase{"6 redirects are a chain", {}, 15, with([](SeoPage &p) { p.redirects = 6; }), true},
        TagCase{"5 redirects are no chain", {}, 15, with([](SeoPage &p) { p.redirects = 5; }), false},
        TagCase{"unknown tag", {}, 16, SeoPage{}, false},
        TagCase{"negative tag", {}, -1, SeoPage{}, false}),
    ByCaseName());

// Tags that compare pages with each other, over one small store.
TEST(IssueTagDuplicates, PagesPassWithTheirTwinsOnly)
{
    SeoLogicFixture f;
    QHash<QString, VaraZadorirUrl::Ptr> pages;
    const auto add = [&](const char *name, const char *title, const char *description, int bytes) {
        SeoPage p;
        p.title = QLatin1String(title);
        p.description = QLatin1String(description);
        p.bytes = bytes;
        pages.insert(QLatin1String(name), f.add(p));
    };
    // Tag 2 needs the same title and size, 6 the same title, 9 the same description. The Pair
    // pages differ in size, 500 against 900, so they miss tag 2; alone shares its 500 bytes with
    // three others and still matches nobody, since size by itself is not enough.
    add("sameSizeA", "Twin", "one", 500);
    add("sameSizeB", "Twin", "two", 500);
    add("otherSize", "Pair", "shared", 500);
    add("otherSize2", "Pair", "shared", 900);
    add("alone", "Alone", "alone", 500);

    const QList<QPair<int, QStringList>> cases{
        {2, {"sameSizeA", "sameSizeB"}},
        {6, {"sameSizeA", "sameSizeB", "otherSize", "otherSize2"}},
        {9, {"otherSize", "otherSize2"}},
    };
    for (const auto &[tag, expected] : cases) {
        SCOPED_TRACE(tag);
        f.window.state.issueTag = tag;
        SEOFilter(f.store, f.window.state).SEOfilter();
        QStringList shown;
        // Names are looked up from the page pointers and gathered in collection order, so the
        // expected lists follow the order of the add calls.
        for (const SEOManager::Item &item : f.store.getCollection())
            if (item->getVisible2())
                shown.append(pages.key(std::dynamic_pointer_cast<VaraZadorirUrl>(item)));
        EXPECT_EQ(shown, expected);
    }
}

VaraZadorirUrl::Ptr image(const QString &linkText)
{
    // The address is made from the text's length, [img alt] giving 9.png, so two images in a test
    // have different addresses only if their texts differ in length.
    VaraZadorirUrl::Ptr i = VaraZadorirUrl::create();
    i->setLinkUrl(QStringLiteral("https://example.test/%1.png").arg(linkText.size()), false);
    i->setLinkText(linkText);
    return i;
}

TEST(ImagesFilter, TheImagesTagKeepsImagesWithoutAltTextAndEmptiesThePages)
{
    SeoLogicFixture f;
    f.add(SeoPage{});
    const VaraZadorirUrl::Ptr bare = image(QStringLiteral("[img alt]"));
    const VaraZadorirUrl::Ptr described = image(QStringLiteral("[img alt]: a red door"));
    f.store.setImagesCollection(SEOManager::RecordList{bare, described});
    SEOTables tables(f.store, f.window.state);

    struct Case {
        int tag;
        int pages;
        QStringList images;
    };
    // Tag 12 leaves no page and only the image without alt text. Tag 1 runs last to show that both
    // tables fill again; the page has no title and so matches it.
    const QList<Case> cases{{0, 1, {bare->getLinkUrl(), described->getLinkUrl()}},
                            {12, 0, {bare->getLinkUrl()}},
                            {1, 1, {bare->getLinkUrl(), described->getLinkUrl()}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        f.window.state.issueTag = c.tag;
        SEOFilter(f.store, f.window.state).SEOfilter();
        EXPECT_EQ(tables.rows(SEOTable::SEOTableView).size(), c.pages);
        EXPECT_EQ(SeoLogicFixture::urls(tables.rows(SEOTable::imagesTableView)), c.images);
    }
    // The cell drops the [img alt]: mark but keeps the space after it, and a bare mark gives an
    // empty cell.
    EXPECT_EQ(tables.cellValue(SEOTable::imagesTableView, described, QStringLiteral("linktext")),
              QStringLiteral(" a red door"));
    EXPECT_EQ(tables.cellValue(SEOTable::imagesTableView, bare, QStringLiteral("linktext")), QString());
}

TEST(SearchTerm, OrdersByOccurrencesAndHidesPagesWithoutTheTerm)
{
    SeoLogicFixture f;
    SeoPage once;
    once.title = QStringLiteral("Contact us");
    once.url = QStringLiteral("https://example.test/a");
    SeoPage twice;
    twice.title = QStringLiteral("Contact us");
    twice.description = QStringLiteral("Write to contact us");
    twice.url = QStringLiteral("https://example.test/b");
    SeoPage none;
    none.title = QStringLiteral("Home");
    none.url = QStringLiteral("https://example.test/c");
    const VaraZadorirUrl::Ptr a = f.add(once);
    const VaraZadorirUrl::Ptr b = f.add(twice);
    f.add(none);
    const VaraZadorirUrl::Ptr img = image(QStringLiteral("[img alt]: logo"));
    f.store.setImagesCollection(SEOManager::RecordList{img});
    SEOTables tables(f.store, f.window.state);

    // The term is in a's title once and in b's title and description, two in all, so b moves ahead
    // though added later; the capital in Contact makes no difference. The Home page and the logo
    // image do not hold it and go.
    f.window.state.searchTerm = QStringLiteral("contact");
    SEOFilter(f.store, f.window.state).SEOfilter();
    EXPECT_EQ(SeoLogicFixture::urls(tables.rows(SEOTable::SEOTableView)),
              (QStringList{b->getActualLinkUrl(), a->getActualLinkUrl()}))
        << "most occurrences first";
    EXPECT_TRUE(tables.rows(SEOTable::imagesTableView).isEmpty());
    // Each cell counts its own field only: b has two occurrences in total, but its description
    // shows (1).
    EXPECT_EQ(tables.cellValue(SEOTable::SEOTableView, a, QStringLiteral("linkpagetitle")), QStringLiteral("(1) Contact us"));
    EXPECT_EQ(tables.cellValue(SEOTable::SEOTableView, b, QStringLiteral("metadescription")),
              QStringLiteral("(1) Write to contact us"));
    EXPECT_EQ(tables.cellValue(SEOTable::SEOTableView, a, QStringLiteral("filesize")), a->getFieldByName(QStringLiteral("filesize")))
        << "the size shows its count only while keyword density is counted";
    // Setting the flag is enough; the cell changes without the filter being run again.
    f.window.state.countKeywords = true;
    EXPECT_EQ(tables.cellValue(SEOTable::SEOTableView, a, QStringLiteral("filesize")),
              QStringLiteral("(0) ") + a->getFieldByName(QStringLiteral("filesize")));

    f.window.state.searchTerm = QStringLiteral("nowhere");
    SEOFilter(f.store, f.window.state).SEOfilter();
    EXPECT_TRUE(tables.rows(SEOTable::SEOTableView).isEmpty());
    EXPECT_TRUE(tables.rows(SEOTable::imagesTableView).isEmpty());
}

TEST(SearchTerm, ClearingTheTermRestoresTheColumnSortOrCrawlOrder)
{
    SeoLogicFixture f;
    QStringList crawlOrder;
    for (const char *title : {"Beta", "alpha", "Gamma"}) {
        SeoPage p;
        p.title = QLatin1String(title);
        crawlOrder.append(f.add(p)->getActualLinkUrl());
    }
    SEOTables tables(f.store, f.window.state);
    // The letter is in all three titles, once in Beta and twice in the others, so this run may
    // leave an order other than that of the crawl.
    f.window.state.searchTerm = QStringLiteral("a");
    SEOFilter(f.store, f.window.state).SEOfilter();

    f.window.state.searchTerm.clear();
    // The sort is ascending and ignores case: alpha, Beta, Gamma, which is 1, 0, 2 in crawl order.
    // By character code alpha would come last.
    f.window.state.seoTable.sortDescriptors = {{QStringLiteral("linkpagetitle"), true}};
    SEOFilter(f.store, f.window.state).SEOfilter();
    EXPECT_EQ(SeoLogicFixture::urls(tables.rows(SEOTable::SEOTableView)),
              (QStringList{crawlOrder[1], crawlOrder[0], crawlOrder[2]}));

    // With no sort left to apply, the crawl order returns, so neither searching nor sorting may
    // lose it.
    f.window.state.seoTable.sortDescriptors.clear();
    SEOFilter(f.store, f.window.state).SEOfilter();
    EXPECT_EQ(SeoLogicFixture::urls(tables.rows(SEOTable::SEOTableView)), crawlOrder);
}

TEST(OptionalColumns, EachTitleAddsItsKeyOnceAndOnlyKnownTitlesCount)
{
    SeoLogicFixture f;
    SEOFilter filter(f.store, f.window.state);
    const auto keys = [](const SEOTableState &t) {
        QStringList out;
        for (const twColumn &c : t.columns)
            out.append(c.identifier);
        return out;
    };
    f.window.state.seoTable.columns = {twColumn{QStringLiteral("linkurl"), QStringLiteral("URL")}};

    struct Step {
        bool add;
        const char *title;
        bool changed;
        QStringList keys;
    };
    // The steps build on one another. The result tells whether the columns changed: adding Robots
    // a second time gives false, as does the unknown Colour. URL is present but not an optional
    // column, so it cannot be removed.
    const QList<Step> steps{
        {true, "Content", true, {"linkurl", "filesize"}},
        {true, "Robots", true, {"linkurl", "filesize", "robots"}},
        {true, "Robots", false, {"linkurl", "filesize", "robots"}},
        {true, "Colour", false, {"linkurl", "filesize", "robots"}},
        {false, "Content", true, {"linkurl", "robots"}},
        {false, "Content", false, {"linkurl", "robots"}},
        {false, "URL", false, {"linkurl", "robots"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.title);
        const QString title = QLatin1String(s.title);
        EXPECT_EQ(s.add ? filter.addColumnWithTitle(title) : filter.removeColumnWithTitle(title), s.changed);
        EXPECT_EQ(keys(f.window.state.seoTable), s.keys);
    }
    EXPECT_EQ(f.window.state.seoTable.columns.last().title, QStringLiteral("Robots"));

    // Adding to the sitemap does not depend on a known title: anything adds lastmodified, and the
    // second call is refused because the column is already there. Removing with the title Robots
    // takes nothing away.
    EXPECT_TRUE(filter.addColumnToSitemapWithTitle(QStringLiteral("anything")));
    EXPECT_FALSE(filter.addColumnToSitemapWithTitle(QStringLiteral("Last modified")));
    EXPECT_EQ(keys(f.window.state.sitemapTable), QStringList{"lastmodified"});
    EXPECT_FALSE(filter.removeColumnToSitemapWithTitle(QStringLiteral("Robots")));
    EXPECT_TRUE(filter.removeColumnToSitemapWithTitle(QStringLiteral("Last modified")));
    EXPECT_TRUE(f.window.state.sitemapTable.columns.isEmpty());
    EXPECT_TRUE(keys(f.window.state.seoTable).size() == 2) << "the sitemap columns leave the SEO table alone";
}

}  // namespace
