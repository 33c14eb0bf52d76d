/*
 * Checks how MatchScore rates an old page against a page of the new site, from 0 for nothing alike
 * to 10 for the same path. Each test first hands over the new pages with setUpNormalizedStrings,
 * which prepares their URLs and titles, and then asks for the confidence of a match record and one
 * of those pages. The URL, title and description pairs are scored separately and the best value
 * wins. A candidate that was not handed over scores 0, as does every candidate asked for here once
 * the strings are cleared.
 */
#include "CaseName.h"
#include "MatchRecord.h"
#include "MatchScore.h"
#include "PageFactory.h"
#include "SiteRelativeUrl.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

class MatchScoreTest : public ::testing::Test {
protected:
    // The two functions supply the old and the new site's address, which are cut off before paths
    // are compared.
    SiteRelativeUrl display{[] { return QStringLiteral("http://old.com"); },
                            [] { return QStringLiteral("http://new.com/site/"); }};
    // Keeps a pointer to display, so display has to be declared first: it is then built earlier
    // and destroyed later.
    MatchScore score{&display};

    // Sets only the old page. The record's cached texts start out unset and are filled by scoring.
    std::shared_ptr<MatchRecord> matchFor(const std::shared_ptr<VaraZadorirUrl> &from)
    {
        auto match = std::make_shared<MatchRecord>();
        match->from = from;
        return match;
    }
};

TEST_F(MatchScoreTest, NormalizedStringsFollowTheNewPages)
{
    const auto a = makePage("http://new.com/site/about.html", "About");
    const auto b = makePage("http://new.com/site/news/", "");
    const auto c = makePage("http://other.org/x.php?id=2", "Other");
    score.setUpNormalizedStrings({a, b, c});
    EXPECT_TRUE(score.hasNormalizedStrings());
    // The site address, the extension, the query and a trailing slash are dropped, and a page on
    // another host is cut down to its path as well. Both lists keep the order of the pages, and a
    // missing title still takes its place, so one index serves both.
    EXPECT_EQ(score.normalizedUrls(), (QStringList{"/about", "/news", "/x"}));
    EXPECT_EQ(score.normalizedTitles(), (QStringList{"About", "", "Other"}));
}

struct ConfidenceCase {
    const char *name;
    const char *oldUrl, *oldTitle, *oldDescription;
    const char *newUrl, *newTitle, *newDescription;
    float expected;
};

// Combines the fixture with the parameter interface, which gives TEST_P both score and GetParam.
class ConfidenceTable : public MatchScoreTest, public ::testing::WithParamInterface<ConfidenceCase> {};

TEST_P(ConfidenceTable, BestWeightedPair)
{
    const ConfidenceCase &c = GetParam();
    // Takes index 0 and resembles none of the old pages, so a score read from the wrong position
    // would show up as a wrong value.
    const auto filler = makePage("http://new.com/site/zzz", "Zzz", "zzz");
    const auto candidate = makePage(c.newUrl, c.newTitle, c.newDescription);
    score.setUpNormalizedStrings({filler, candidate});
    const auto match = matchFor(makePage(c.oldUrl, c.oldTitle, c.oldDescription));
    EXPECT_NEAR(score.getConfidenceForMatch(*match, candidate), c.expected, 1e-5) << c.name;
}

// A URL pair is worth up to 10, a title or description pair up to 9. The values are not averaged:
// in the first case the unlike titles "x" and "y" leave the 10 of the URLs untouched. A pair with
// an empty side is skipped, so an old page without a title gets nothing from a titled candidate.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ConfidenceTable,
    ::testing::Values(
        ConfidenceCase{"same path, extensions differ", "http://old.com/about.php", "x", "",
                       "http://new.com/site/about.html", "y", "", 10.0f},
        ConfidenceCase{"digits only differ", "http://old.com/page1", "", "",
                       "http://new.com/site/page2", "", "", 10.0f},
        ConfidenceCase{"digits only, equal length", "http://old.com/123", "", "",
                       "http://new.com/site/456", "", "", 10.0f},
        ConfidenceCase{"caseless titles of equal length", "http://old.com/a", "\u5173\u4E8E", "",
                       "http://new.com/site/bb", "\u8054\u7CFB", "", 9.0f},
        ConfidenceCase{"description only", "http://old.com/qq", "", "Fresh bread daily",
                       "http://new.com/site/rrr", "", "Fresh bread daily", 9.0f},
        // URL pair: "/abcd" in "/abcde" is 0.87, halved by the length factor: 4.35
        ConfidenceCase{"different lengths at most half", "http://old.com/abcd", "Title", "",
                       "http://new.com/site/abcde", "Titles", "", 4.35f},
        // "/" loses its trailing "/" and is empty: two home pages skip the URL pair
        ConfidenceCase{"home pages: URL pair skipped", "http://old.com/", "", "",
                       "http://new.com/site/", "", "", 0.0f},
        ConfidenceCase{"home pages: title decides", "http://old.com/", "Home", "",
                       "http://new.com/site/", "Home", "", 9.0f},
        ConfidenceCase{"old title empty: pair skipped", "http://old.com/k", "", "",
                       "http://new.com/site/wxyz", "Title", "", 0.0f},
        ConfidenceCase{"nothing alike", "http://old.com/abc", "Hello", "One",
                       "http://new.com/site/xyz", "World", "Two", 0.0f}),
    ByCaseName());

TEST_F(MatchScoreTest, TraceLogsOnlyWhenTheBestRises)
{
    // URL pair 4.35, title pair "Hello" in "Hello world" 3.29: the result is the URL's value and
    // only the URL line is logged.
    const auto candidate = makePage("http://new.com/site/abcde", "Hello world");
    score.setUpNormalizedStrings({candidate});
    // The title's 3.29 would be logged if it were compared before the URL, since it would then be
    // the first rise above 0. The test therefore also fixes the order, URL first.
    const auto match = matchFor(makePage("http://old.com/abcd", "Hello"));
    StderrCapture capture;
    const float value = score.getConfidenceForMatch(*match, candidate, true);
    const QString log = capture.text();
    EXPECT_NEAR(value, 4.35f, 1e-5);
    EXPECT_TRUE(log.contains("urls have a near match with confidence 4.35")) << log.toStdString();
    EXPECT_FALSE(log.contains("titles")) << log.toStdString();

    // Without trace nothing is logged.
    StderrCapture quiet;
    score.getConfidenceForMatch(*match, candidate);
    EXPECT_TRUE(quiet.text().isEmpty());
}

TEST_F(MatchScoreTest, CandidateOutsideTheRunGivesZero)
{
    const auto known = makePage("http://new.com/site/a");
    // Candidates are found by object and not by address, so this twin of known counts as unknown.
    const auto stranger = makePage("http://new.com/site/a");
    score.setUpNormalizedStrings({known});
    const auto match = matchFor(makePage("http://old.com/a"));
    EXPECT_EQ(score.getConfidenceForMatch(*match, known), 10.0f);

    StderrCapture capture;
    EXPECT_EQ(score.getConfidenceForMatch(*match, stranger), 0.0f);  // same URL, another object
    EXPECT_EQ(score.getConfidenceForMatch(*match, nullptr), 0.0f);
    // This message appears although no trace was asked for, unlike the lines about near matches.
    EXPECT_TRUE(capture.text().contains(
        "** url http://new.com/site/a not found in newCollection - dipping out of getConfidenceForMatch"));

    // Clearing turns even a page that scored 10 a moment ago into an unknown one, so scoring needs
    // a new setup afterwards.
    score.clearNormalizedStrings();
    EXPECT_FALSE(score.hasNormalizedStrings());
    EXPECT_EQ(score.getConfidenceForMatch(*match, known), 0.0f);
}

TEST_F(MatchScoreTest, OldPageTextsComeFromTheRecordCache)
{
    const auto candidate = makePage("http://new.com/site/contact", "Contact");
    score.setUpNormalizedStrings({candidate});
    const auto match = matchFor(makePage("http://old.com/zzzzzzz", "Qqqqqqq"));
    EXPECT_EQ(score.getConfidenceForMatch(*match, candidate), 0.0f);
    // The first scoring stored the old page's relative URL in the record, and later calls read it
    // from there.
    EXPECT_EQ(match->fromrelative, QString("/zzzzzzz"));
    // A cached text is what gets compared.
    match->fromrelative = "/contact.htm";
    // The page itself still has the address /zzzzzzz, so the 10 can only come from the cached
    // text. Its extension does not count in the comparison: /contact.htm equals /contact.
    EXPECT_EQ(score.getConfidenceForMatch(*match, candidate), 10.0f);
}

TEST_F(MatchScoreTest, DescriptionsAreReadAtTheCall)
{
    const auto candidate = makePage("http://new.com/site/qqq", "", "Old words");
    score.setUpNormalizedStrings({candidate});
    const auto match = matchFor(makePage("http://old.com/z", "", "New words"));
    EXPECT_EQ(score.getConfidenceForMatch(*match, candidate), 0.0f);
    // Changed after the setup and without a new one: descriptions are not among the prepared
    // strings, so the next call sees the new text.
    candidate->setMetaDescription(QStringLiteral("New words"));
    EXPECT_EQ(score.getConfidenceForMatch(*match, candidate), 9.0f);
}

} // namespace
