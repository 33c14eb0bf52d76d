/*
 * Builds small page stores by hand and compares the DOT text made from them with the full expected
 * text. GraphFixture joins a hub to a store and controls, and its page() records the pages that
 * link to a page, which the graph turns round into edges from source to target. The cases cover
 * the kind of graph, the level limit, colours by distance, canonical pages, escaping and an empty
 * store. stripHost is tested apart because it decides how short each node name becomes.
 */
#include "DotGraph.h"
#include "CaseName.h"
#include "CrawlControlValues.h"
#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "StderrCapture.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A finished crawl's page store and lookup, filled by hand: each page with its distance from home and
// the pages it was found on.
struct GraphFixture {
    // Both settings are fixed for the test, so the outcome does not hang on values stored on the
    // machine.
    ScopedDefaults defaults{{QStringLiteral("observeCanonicalRuleForDotSitemap"), false},
                            {QStringLiteral("verbosity"), 1}};
    SEOManager store;
    CrawlControlValues controls;
    // Declared last and therefore destroyed first, while the store and controls it was given
    // pointers to still exist.
    VaraZadorirHub hub;

    GraphFixture()
    {
        hub.setControls(&controls);
        hub.setSeoManager(&store);
    }

    // Makes a page and puts it in the store. The order of the calls matters, since edges are
    // expected grouped by source in that order. The page is returned so that a test can still
    // change it, as the canonical test does.
    VaraZadorirUrl::Ptr page(const QString &url, int distance, const QStringList &foundOn)
    {
        VaraZadorirUrl::Ptr p = VaraZadorirUrl::initWithOwner(&hub);
        p->setLinkUrl(url, false);
        p->setDistanceFromHome(distance);
        for (const QString &onPage : foundOn)
            p->addOnPageUrl(onPage);
        store.add(p);
        return p;
    }
};

const QString kHome = QStringLiteral("http://site.test/");
const QString kB = QStringLiteral("http://site.test/b.html");
const QString kC = QStringLiteral("http://site.test/c/");

// The home page links to B and C; B links back home and to C.
void addHomeBAndC(GraphFixture &f)
{
    // An entry in the last list is an incoming link: home found on B is the edge from B to home.
    f.page(kHome, 0, {kB});
    f.page(kB, 1, {kHome});
    f.page(kC, 1, {kHome, kB});
}

struct GraphCase {
    const char *name;
    bool forExport;
    // In the braces of the cases the order is: whether a level limit applies, the limit, the kind
    // of graph, and whether edges are coloured.
    DotGraphOptions options;
    QString dot;
};

const QString kAllLinks = QStringLiteral("All links");
const QString kReduced = QStringLiteral("Reduced");

// Lines end in a carriage return alone. The home page keeps its full URL as a node name because
// nothing but a slash would be left, while the other pages lose scheme and host.
const QString kHeader = QStringLiteral("digraph \"http://site.test/\" {\r");
const QString kHomeToB = QStringLiteral("\"http://site.test/\" -> \"/b.html\"");
const QString kHomeToC = QStringLiteral("\"http://site.test/\" -> \"/c/\"");
const QString kBToHome = QStringLiteral("\"/b.html\" -> \"http://site.test/\"");
const QString kBToC = QStringLiteral("\"/b.html\" -> \"/c/\"");

class DotGraphTest : public ::testing::TestWithParam<GraphCase> {};

TEST_P(DotGraphTest, WritesTheEdgesOfTheChosenGraph)
{
    const GraphCase &c = GetParam();
    GraphFixture f;
    addHomeBAndC(f);
    const std::optional<QString> dot = DotGraph(f.hub).getDotAsStringForExportng(c.forExport, c.options);
    // Must stop the test here, since reading an empty optional below is undefined.
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(dot->toStdString(), c.dot.toStdString());
}

// Reduced drops the edge from B to home, because B was itself found on home, but keeps B to C.
// With level limit 1 just pages at distance 0 act as sources, so B at distance 1 gives no edges.
// The last case passes a limit, all links and no colours, yet expects the same text as the reduced
// coloured case: without export the options are ignored.
INSTANTIATE_TEST_SUITE_P(
    Graphs, DotGraphTest,
    ::testing::Values(GraphCase{"all links with colours",
                                true,
                                {false, 0, kAllLinks, true},
                                kHeader + kHomeToB + " [color=black];\r" + kHomeToC + " [color=black];\r" + kBToHome +
                                    " [color=brown];\r" + kBToC + " [color=brown];\r}"},
                      GraphCase{"reduced leaves out the link back to a source",
                                true,
                                {false, 0, kReduced, true},
                                kHeader + kHomeToB + " [color=black];\r" + kHomeToC + " [color=black];\r" + kBToC +
                                    " [color=brown];\r}"},
                      GraphCase{"all links without colours",
                                true,
                                {false, 0, kAllLinks, false},
                                kHeader + kHomeToB + ";\r" + kHomeToC + ";\r" + kBToHome + ";\r" + kBToC + ";\r}"},
                      GraphCase{"level limit one keeps the home page's edges",
                                true,
                                {true, 1, kAllLinks, false},
                                kHeader + kHomeToB + ";\r" + kHomeToC + ";\r}"},
                      GraphCase{"without export options reduced coloured and unlimited",
                                false,
                                {true, 1, kAllLinks, false},
                                kHeader + kHomeToB + " [color=black];\r" + kHomeToC + " [color=black];\r" + kBToC +
                                    " [color=brown];\r}"}),
    ByCaseName{});

TEST(DotGraph, ColoursFollowTheSourcePagesDistanceFromHome)
{
    // A chain with one page at each distance from 0 to 4. An edge takes the colour of the page it
    // leaves: black for 0, brown for 1, yellow for 2 and gray for 3. Page 4 links nowhere and so
    // adds no edge.
    GraphFixture f;
    f.page(kHome, 0, {});
    f.page(QStringLiteral("http://site.test/1"), 1, {kHome});
    f.page(QStringLiteral("http://site.test/2"), 2, {QStringLiteral("http://site.test/1")});
    f.page(QStringLiteral("http://site.test/3"), 3, {QStringLiteral("http://site.test/2")});
    f.page(QStringLiteral("http://site.test/4"), 4, {QStringLiteral("http://site.test/3")});
    const std::optional<QString> dot = DotGraph(f.hub).getDotAsStringForExportng(true, {false, 0, kAllLinks, true});
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(dot->toStdString(), (kHeader + "\"http://site.test/\" -> \"/1\" [color=black];\r"
                                             "\"/1\" -> \"/2\" [color=brown];\r"
                                             "\"/2\" -> \"/3\" [color=yellow];\r"
                                             "\"/3\" -> \"/4\" [color=gray];\r}")
                                      .toStdString());
}

// With the canonical rule observed, a page whose canonical names another page is no node of its own.
TEST(DotGraph, CanonicalRuleChoosesThePageList)
{
    for (const bool observe : {false, true}) {
        // A new fixture for each round starts with an empty store and the rule switched off.
        GraphFixture f;
        f.defaults.set(QStringLiteral("observeCanonicalRuleForDotSitemap"), observe);
        f.page(kHome, 0, {});
        // The canonical is set after the page has entered the store, so the choice of pages has to
        // be made when the graph is written.
        f.page(kB, 1, {kHome})->setCanonical(kHome);
        f.page(kC, 1, {kHome, kB});
        const std::optional<QString> dot =
            DotGraph(f.hub).getDotAsStringForExportng(true, {false, 0, kAllLinks, false});
        ASSERT_TRUE(dot.has_value());
        // With the rule on, B is gone both as target and as source, which removes home to B and B
        // to C and leaves home to C.
        const QString expected =
            observe ? kHeader + kHomeToC + ";\r}" : kHeader + kHomeToB + ";\r" + kHomeToC + ";\r" + kBToC + ";\r}";
        EXPECT_EQ(dot->toStdString(), expected.toStdString()) << observe;
    }
}

// A quote or backslash in a crawled URL stays inside its node name.
TEST(DotGraph, CrawledUrlsCannotBreakOutOfTheirNodeNames)
{
    GraphFixture f;
    f.page(kHome, 0, {});
    // Unescaped, the quote would end the node name and the rest would be read as DOT syntax, while
    // the final backslash would swallow the closing quote. This URL also keeps its host in the
    // expected node.
    f.page(QStringLiteral("http://site.test/a\"];x->y;[\\"), 1, {kHome});
    const std::optional<QString> dot = DotGraph(f.hub).getDotAsStringForExportng(true, {false, 0, kAllLinks, false});
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(dot->toStdString(),
              (kHeader + "\"http://site.test/\" -> \"http://site.test/a\\\"];x->y;[\\\\\";\r}").toStdString());
    // A backslash and a quote become three backslashes and a quote inside the outer quotes.
    // Escaping the quote first and doubling backslashes afterwards would give four backslashes and
    // leave the quote bare.
    EXPECT_EQ(DotGraph::quotedNode(QStringLiteral("\\\"")), QStringLiteral("\"\\\\\\\"\""));
}

TEST(DotGraph, NoPagesGiveNoGraphAndALogLine)
{
    GraphFixture f;
    StderrCapture capture;
    // An empty store gives no value at all rather than a graph without edges, so a caller can tell
    // the two apart.
    EXPECT_FALSE(DotGraph(f.hub).getDotAsStringForExportng(true, {false, 0, kAllLinks, true}).has_value());
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Attempt to generate dot file but no rows in sitemap")));
}

struct StripCase {
    const char *name;
    QString url;
    QString stripped;
};

class StripHostTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripHostTest, LeavesThePath)
{
    EXPECT_EQ(DotGraph::stripHost(GetParam().url).toStdString(), GetParam().stripped.toStdString());
}

// Query and port survive, since just the scheme and host name are cut. URLs with nothing beyond a
// slash stay whole, as otherwise the node name would be empty or a lone slash. A host with a
// non-ASCII letter is not recognised and is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Urls, StripHostTest,
    ::testing::Values(StripCase{"path", "http://site.test/a/b.html", "/a/b.html"},
                      StripCase{"secure path with query", "https://site.test/a?x=1", "/a?x=1"},
                      StripCase{"root with slash stays whole", "http://site.test/", "http://site.test/"},
                      StripCase{"host alone stays whole", "http://site.test", "http://site.test"},
                      StripCase{"one character path", "http://site.test/a", "/a"}, StripCase{"empty", "", ""},
                      StripCase{"port is not part of the host", "http://site.test:8080/a", ":8080/a"},
                      StripCase{"no URL stays whole", "http://b\u00fccher.test/a", "http://b\u00fccher.test/a"}),
    ByCaseName{});

}  // namespace
