#include "CaseName.h"
#include "MatchScore.h"
#include "StringScore.h"

#include <gtest/gtest.h>

namespace {

struct ScoreCase {
    const char *name;
    const char16_t *searched;
    const char16_t *abbreviation;
    double expected;
};

class StringScoreTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(StringScoreTable, ScoresAsWorkedOut)
{
    const ScoreCase &c = GetParam();
    EXPECT_NEAR(StringScore::scoreAgainst(QString::fromUtf16(c.searched), QString::fromUtf16(c.abbreviation)),
                c.expected, 1e-12)
        << QString::fromUtf16(c.searched).toStdString() << " / " << QString::fromUtf16(c.abbreviation).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, StringScoreTable,
    ::testing::Values(
        // total 4.0 over 5 characters, ratio 5/8, then the start bonus
        ScoreCase{"prefix with the start bonus", u"about us", u"about", 0.8},
        ScoreCase{"identical", u"about", u"about", 1.0},
        // order: after "b" nothing remains to find "a" in
        ScoreCase{"letters out of order", u"ba", u"ab", 0.0},
        // the space is not in "about"
        ScoreCase{"abbreviation longer than the text", u"about", u"about us", 0.0},
        // digits and punctuation are dropped before comparing
        ScoreCase{"digits dropped", u"/page1", u"/page2", 1.0},
        ScoreCase{"digits only", u"/123", u"/456", 1.0},
        ScoreCase{"both empty", u"", u"", 1.0},
        ScoreCase{"empty abbreviation", u"abc", u"", 0.0},
        ScoreCase{"empty text", u"", u"a", 0.0},
        ScoreCase{"abbreviation of punctuation only", u"abc", u"-1/", 0.0},
        // caseless scripts prepare to the empty text
        ScoreCase{"caseless script", u"\u5173\u4E8E\u6211\u4EEC", u"\u8054\u7CFB", 1.0},
        // accents are split off and dropped
        ScoreCase{"accent dropped", u"Caf\u00E9", u"Cafe", 1.0},
        // a case-changed first letter misses the same-case point: 3.9 / 5 plus the start bonus
        ScoreCase{"first letter of another case", u"About", u"about", 0.78 + 0.15},
        // a match right after a space earns 0.8 but no start bonus: (1/3 + 1) / 2
        ScoreCase{"match after a space", u"a b", u"b", 2.0 / 3.0},
        // a skipped letter: (0.5 * 2/3 + 0.5) / 2 + 0.15
        ScoreCase{"skipped letter", u"abc", u"ac", (0.5 * 2.0 / 3.0 + 0.5) / 2.0 + 0.15}),
    ByCaseName());

TEST(StringScore, OptionsAndFuzziness)
{
    // Bit 2: total over the searched length, nothing more.
    EXPECT_NEAR(StringScore::scoreAgainst("about us", "about", std::nullopt, 2), 4.0 / 8.0, 1e-12);
    // Bit 4: whole-number length ratio (5 / 8 = 0): 0.8 / 2 plus the start bonus.
    EXPECT_NEAR(StringScore::scoreAgainst("about us", "about", std::nullopt, 4), 0.55, 1e-12);
    // Bit 1 changes nothing.
    EXPECT_EQ(StringScore::scoreAgainst("about us", "about", std::nullopt, 1),
              StringScore::scoreAgainst("about us", "about"));
    // A missing letter under fuzziness 0.5 still adds 0.1 and divides by 1.5.
    EXPECT_NEAR(StringScore::scoreAgainst("abc", "axc", 0.5f), (1.1 / 3.0) / 1.5 + 0.15, 1e-12);
    EXPECT_EQ(StringScore::scoreAgainst("abc", "axc"), 0.0);
}

TEST(StringScore, PreparationKeepsCasedLettersAndSpaceOnly)
{
    EXPECT_EQ(StringScore::decomposedStringWithInvalidCharacterSet(QString::fromUtf16(u"\u00C9t\u00E9 2024_x-y.z/ \u01C5!")),
              QString::fromUtf16(u"Ete xyz \u01C5"));
    // A cased letter outside the basic plane is kept whole.
    EXPECT_EQ(StringScore::decomposedStringWithInvalidCharacterSet(QString::fromUtf16(u"\U00010400-1")), QString::fromUtf16(u"\U00010400"));
}

struct PairCase {
    const char *name;
    const char16_t *oldText;
    const char16_t *newText;
    int weight;
    float expected;
};

class PairValueTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairValueTable, WeightTimesScoreTimesLengthFactor)
{
    const PairCase &c = GetParam();
    EXPECT_NEAR(MatchScore::weightedPairValue(QString::fromUtf16(c.oldText), QString::fromUtf16(c.newText), c.weight),
                c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, PairValueTable,
    ::testing::Values(
        PairCase{"same URL", u"/about", u"/about", 10, 10.0f},
        PairCase{"same title", u"Same title", u"Same title", 9, 9.0f},
        // equal raw lengths that prepare alike reach the full weight
        PairCase{"URLs differing in digits", u"/page1", u"/page2", 10, 10.0f},
        PairCase{"URLs of digits only", u"/123", u"/456", 10, 10.0f},
        PairCase{"caseless titles", u"\u5173\u4E8E\u6211\u4EEC", u"\u8054\u7CFB\u6211\u4EEC", 9, 9.0f},
        // lengths differ: the longer is searched in and the factor is 0.5, not a graded ratio
        PairCase{"old text longer", u"/about-us", u"/about", 10,
                 float(((0.8 * 5.0 / 7.0 + 0.8) / 2.0 + 0.15) * 0.5 * 10.0)},
        PairCase{"new text longer", u"/about", u"/about-us", 10,
                 float(((0.8 * 5.0 / 7.0 + 0.8) / 2.0 + 0.15) * 0.5 * 10.0)},
        PairCase{"trailing slash", u"/about", u"/about/", 10, 5.0f},
        PairCase{"trailing punctuation", u"Contact", u"Contact!", 9, 4.5f},
        // an empty text skips the pair; a missing letter scores nothing
        PairCase{"empty old text", u"", u"Title", 9, 0.0f},
        PairCase{"empty new text", u"Title", u"", 9, 0.0f},
        PairCase{"nothing in common", u"/abc", u"/xyz", 10, 0.0f}),
    ByCaseName());

TEST(MatchScore, PathExtensionRemoval)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"/about.html", "/about"}, {"/a.b/c.tar.gz", "/a.b/c.tar"}, {"/dir.v2/", "/dir"},
        {"/dir.v2/page", "/dir.v2/page"}, {"/", ""}, {"", ""}, {"page.php?id=1.5", "page.php?id=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchScore::stringByDeletingPathExtension(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

} // namespace
