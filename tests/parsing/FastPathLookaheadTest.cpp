// The body pass skips tag edges, anchors, slashes, whitespace runs and the first letters of "alt" and
// "nofollow" by looking at the bytes ahead. Each case below sits on one border of such a look-ahead;
// the fast path must give what the byte-by-byte path gives, and the expected facts pin the behaviour.
#include "CaseName.h"
#include "HlvnParser.h"
#include "ParseSnapshot.h"
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using parsingtest::parseWithBothScanners;
using parsingtest::ScannerSnapshots;
using parsingtest::ScopedDefaults;

namespace {

struct Case {
    const char *name;
    QByteArray page;
    int records;              // link records closed
    const char *firstUrl;     // "" when not checked
    const char *firstText;    // link text or alt text of the first record, "" when not checked
    int nofollowRecords;      // records marked nofollow
};

// gtest prints the case by its description rather than as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class FastPathLookahead : public ::testing::TestWithParam<Case> {};

TEST_P(FastPathLookahead, SameAsByteByByteAndExpectedRecords)
{
    const Case &c = GetParam();
    ScopedDefaults defaults{{"parserContentIncludeAltText", true}, {"headingLevelMax", 4}};
    for (int settings = 0; settings < 4; ++settings) {
        const bool seo = settings & 1, images = settings & 2;
        const ScannerSnapshots both = parseWithBothScanners(c.page, seo, images);
        ASSERT_EQ(both.fast, both.reference) << c.name << " seo=" << seo << " images=" << images;
    }
    auto p = HlvnParser::initWithData(c.page, true, false, false, HsEncoding::UTF8, false);
    ASSERT_TRUE(p) << c.name;
    const auto &records = p->getCollection();
    ASSERT_EQ(records.size(), c.records) << c.name;
    int nofollow = 0;
    for (const auto &r : records)
        nofollow += r.nofollow;
    EXPECT_EQ(nofollow, c.nofollowRecords) << c.name;
    if (*c.firstUrl) {
        ASSERT_FALSE(records.first().urlArray.isEmpty()) << c.name;
        EXPECT_EQ(records.first().urlArray.first(), QString::fromUtf8(c.firstUrl)) << c.name;
    }
    if (*c.firstText) {
        const auto &first = records.first();
        const QString text = first.linkText.value_or("").isEmpty() ? first.altText.value_or("") : *first.linkText;
        EXPECT_EQ(text, QString::fromUtf8(c.firstText)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Borders, FastPathLookahead,
    ::testing::Values(
        Case{"plain anchor", "<p>a <a href=\"/x\">One</a> b</p>", 1, "/x", "One", 0},
        Case{"anchor with tab and upper case", "<A\tHREF = 'y'>Two</A>", 1, "y", "Two", 0},
        Case{"anchor end with a space is still an end", "<a href=x>Three</a >", 1, "x", "Three", 0},
        Case{"closing abbr ends the record too", "<a href=x>Four</abbr>", 1, "x", "Four", 0},
        Case{"href glued to a quote is not read", "<a title=\"t\"href=\"z\">Five</a>", 1, "", "", 0},
        Case{"hreflang is not href", "<a hreflang=\"en\" href=\"w\">Six</a>", 1, "w", "Six", 0},
        // "nofollow" after a failed "no": the failing 'n' is not a new start.
        Case{"nonofollow does not mark", "<p>nonofollow</p><a href=a>L</a>", 1, "a", "", 0},
        Case{"nofollow marks the next record", "<p>no nofollow</p><a href=a>L</a>", 1, "a", "", 1},
        Case{"nofollow split by a tag edge", "<p>nofol<b>low</b></p><a href=a>L</a>", 1, "a", "", 0},
        // "alt" after a failed 'a': "aalt" and "alalt" start nothing, a plain alt is read.
        Case{"alt read in an image", "<a href=u><img aalt=no alt=\"Pic\"></a>", 1, "u", "Pic", 0},
        Case{"doubled a before alt", "<a href=u><img data aalt=\"No\"></a>", 1, "u", "", 0},
        Case{"alal before t", "<a href=u><img alalt=\"No\"></a>", 1, "u", "", 0},
        // Slashes: "//" keeps the self-close recogniser off, "/style" in a tag ends nothing here.
        Case{"slashes in a value", "<a href=\"//h/a//b/style/x\">S</a>", 1, "//h/a//b/style/x", "S", 0},
        Case{"slash before the tag end", "<a href=q><br/>T</a>", 1, "q", "T", 0},
        // The head pass reads the whole page here (no head end), so the script's record comes first.
        Case{"script closed by a self-close", "<script src=\"s.js\"/><a href=r>R</a>", 2, "", "", 0},
        Case{"script not closed after a double slash", "<script a=b//><a href=r>R</a>", 0, "", "", 0},
        // Whitespace runs inside an anchor before 'h', '<' and the end of the data.
        Case{"spaces then href", "<a    \n href=\"v\">V</a>", 1, "v", "V", 0},
        Case{"link text with spaces then a tag", "<a href=v>x  y  <b>z</b></a>", 1, "v", "x  y  z", 0},
        Case{"anchor at the very end", "<a href=\"e\">end <", 0, "", "", 0},
        // The head pass reads the whole page and leaves a comment open: the body pass starts inside it.
        Case{"comment left open by the head pass", QByteArray("\x07<>\n<script><!--<ahref", 23), 0, "", "", 0}),
    ByCaseName());

}  // namespace
