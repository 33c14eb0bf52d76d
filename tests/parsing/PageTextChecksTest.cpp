/*
 * Drives the spelling, grammar and keyword density checks over texts with known answers. A fixture
 * hands its text to the checks through one callback, counts the calls of a second one that stands
 * for a parser reset, and plugs in checkers shared between tests. The stepwise calls move one
 * cursor that spelling and grammar both use, so the order of calls within a test matters. A stub
 * grammar checker takes the place of the shared one where a failure must come at a known call.
 */
#include "GrammarChecker.h"
#include "PageTextChecks.h"
#include "SpellChecker.h"
#include "ScopedDefaults.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

// GoogleTest finds this printer through the argument's type when an expectation fails, which is
// why it stands outside the unnamed namespace below.
static void PrintTo(const TextRange &r, std::ostream *os)
{
    *os << "{" << r.location << ", " << r.length << "}";
}

namespace {

// Checkers shared by the suite: loading dictionaries is the slow part.
SpellChecker &spelling()
{
    // Built on first use and kept until the program ends, so the pointers that each Page hands out
    // stay valid.
    static SpellChecker instance;
    return instance;
}

GrammarChecker &grammar()
{
    static GrammarChecker instance;
    return instance;
}

// Both lambdas capture this, so a Page has to stay where it was built: in a copy the callbacks
// would still read the old object. Members are initialised in the order of declaration, so text
// and resets are ready before checks.
struct Page {
    QString text;
    int resets = 0;
    PageTextChecks checks{[this] { return text; }, [this] { ++resets; }};

    explicit Page(const QString &t) : text(t)
    {
        checks.setSpellChecker(&spelling());
        checks.setGrammarChecker(&grammar());
    }
};

// A grammar checker that reports each sentence-sized piece as an issue and fails on a chosen call.
class FailingGrammarChecker : public GrammarChecker {
public:
    explicit FailingGrammarChecker(int failOnCall) : m_failOn(failOnCall) {}
    GrammarCheckResult checkGrammarOfString(const QString &text, qint64 startingAt) override
    {
        GrammarCheckResult result;
        // Calls count from 1, so a limit of 1 fails at once, and a limit that is not reached, such
        // as 100, gives a checker without failures.
        if (++calls == m_failOn) {
            result.failed = true;
            result.error = QStringLiteral("simulated");
            return result;
        }
        // Reports five characters from the start position if that many remain. In a text of 20 the
        // starts 0, 5, 10 and 15 give an issue, and a start of 20 gives none, which ends the walk.
        if (startingAt + 5 <= text.size())
            result.range = TextRange{startingAt, 5};
        return result;
    }
    int calls = 0;

private:
    int m_failOn;
};

// A text of `total` words in which `word` stands `times` times and every other word is different.
QString wordsWith(const QString &word, int times, int total, const QString &joiner = QStringLiteral(" "))
{
    QStringList words;
    for (int i = 0; i < total - times; ++i)
        words.append(QStringLiteral("w%1").arg(i, 3, 10, QChar(u'0')));
    // Spreads the word over every second place until the fillers run out; the minimum keeps the
    // index inside the list. With 60 of 100 there are 40 fillers, so the first 40 copies alternate
    // with them and the other 20 go to the end.
    for (int i = 0; i < times; ++i)
        words.insert(qMin<qsizetype>(i * 2, words.size()), word);
    return words.join(joiner);
}

} // namespace

TEST(PageTextChecksTest, SpellingCountSkipsWebAddressesAndCountsRepeats)
{
    // The count takes in each repeat, while the set holds each spelling once and keeps case apart,
    // as with Teh and teh. The last row counts exampel.org because a bare .org name is not taken
    // for a web address.
    const struct {
        const char *text;
        qint64 count;
        QSet<QString> words;
    } cases[] = {
        {"", 0, {}},
        {"Everything here is written correctly.", 0, {}},
        {"Visit www.exampel.com for our offers.", 0, {}},
        {"Read http://exampel.org/a and exampel.co.uk and paje.html now.", 0, {}},
        {"We recieve, recieve and recieve again.", 3, {QStringLiteral("recieve")}},
        {"Teh dog and teh cat at www.exampel.com.", 2, {QStringLiteral("Teh"), QStringLiteral("teh")}},
        {"A pakage from exampel.org", 2, {QStringLiteral("pakage"), QStringLiteral("exampel.org")}},
    };
    for (const auto &c : cases) {
        Page page(QString::fromUtf8(c.text));
        EXPECT_EQ(page.checks.getSpellingCount(), c.count) << c.text;
        EXPECT_EQ(page.checks.getAllSpelling(), c.words) << c.text;
    }
}

TEST(PageTextChecksTest, WebAddressTest)
{
    const struct {
        const char *word;
        bool web;
    } cases[] = {
        {"http://x", true}, {"www.x", true},   {"x.com", true},    {"x.co.uk", true}, {"x.html", true},
        {"HTTP://x", false}, {"WWW.x", false}, {"x.org", false}, {"https://x.org", false}, {"teh", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PageTextChecks::isWebAddress(QString::fromUtf8(c.word)), c.web) << c.word;
}

TEST(PageTextChecksTest, StepwiseSpellingWalksTheSharedCursor)
{
    Page page(QStringLiteral("Teh www.exampel.com pakage and recieve"));
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(page.checks.getFirstSpelling(), (TextRange{0, 3}));
    EXPECT_EQ(page.checks.getNextSpelling(), (TextRange{20, 6}));  // the address is passed over
    EXPECT_EQ(page.checks.getNextSpelling(), (TextRange{31, 7}));
    // The cursor rests just behind the last find: 31 + 7 = 38.
    EXPECT_EQ(page.checks.getSpellingCursor(), 38);
    EXPECT_FALSE(page.checks.getNextSpelling().found());

    // A range that was not found leaves the cursor alone, while a real one puts it at its end,
    // here 0 + 3 = 3, so the following step finds pakage again.
    page.checks.spellingCursorBackTo(TextRange::notFound());
    EXPECT_EQ(page.checks.getSpellingCursor(), 38);
    page.checks.spellingCursorBackTo(TextRange{0, 3});
    EXPECT_EQ(page.checks.getSpellingCursor(), 3);
    EXPECT_EQ(page.checks.getNextSpelling(), (TextRange{20, 6}));
    // The first step always starts over.
    EXPECT_EQ(page.checks.getFirstSpelling(), (TextRange{0, 3}));
}

TEST(PageTextChecksTest, GrammarCountAndSteps)
{
    Page page(QStringLiteral("The dog runs. This are a test. The cat sleeps. Him go there."));
    EXPECT_EQ(page.checks.getGrammarCount(), 2);

    EXPECT_EQ(page.checks.getFirstGrammar(), (TextRange{14, 16}));
    ASSERT_TRUE(page.checks.getGrammarDetails().has_value());
    EXPECT_EQ(page.checks.getGrammarDetails()->size(), 1);
    EXPECT_EQ(page.checks.getNextGrammar(), (TextRange{47, 13}));
    EXPECT_FALSE(page.checks.getNextGrammar().found());
    // A step without a find also clears the details of the issue before it.
    EXPECT_FALSE(page.checks.getGrammarDetails().has_value());
    // Grammar steps move the same cursor as spelling steps: the last issue ends at 47 + 13 = 60.
    EXPECT_EQ(page.checks.getSpellingCursor(), 60);

    Page clean(QStringLiteral("The dog runs. The cat sleeps."));
    EXPECT_EQ(clean.checks.getGrammarCount(), 0);
    EXPECT_FALSE(clean.checks.getFirstGrammar().found());
    EXPECT_FALSE(clean.checks.getGrammarDetails().has_value());
}

TEST(PageTextChecksTest, GrammarCheckerFailureEndsTheCountWithIssuesSoFar)
{
    const struct {
        int failOnCall;
        qint64 expected;
    } cases[] = {{1, 0}, {3, 2}, {100, 4}};
    for (const auto &c : cases) {
        // Declared before the page, so it is destroyed after the page that points to it.
        FailingGrammarChecker failing(c.failOnCall);
        Page page(QStringLiteral("aaaaabbbbbcccccddddd"));
        page.checks.setGrammarChecker(&failing);
        EXPECT_EQ(page.checks.getGrammarCount(), c.expected) << c.failOnCall;
    }
}

TEST(PageTextChecksTest, KeywordStuffingAroundTheDensityThreshold)
{
    // The rows agree with a density of (count - 1) * 100 / N that must exceed the limit. For 5 of
    // 100 that is 4, not above 4.0; for 6 it is 5, which is. A single occurrence gives 0, so the
    // fillers do not trip even a limit of 0.
    const struct {
        QString text;
        float density;
        bool stuffed;
    } cases[] = {
        {wordsWith(QStringLiteral("apple"), 5, 100), 4.0f, false},
        {wordsWith(QStringLiteral("apple"), 6, 100), 4.0f, true},
        {wordsWith(QStringLiteral("apple"), 11, 100), 10.0f, false},
        {wordsWith(QStringLiteral("apple"), 12, 100), 10.0f, true},
        {wordsWith(QStringLiteral("apple"), 2, 100), 0.0f, true},
        {wordsWith(QStringLiteral("apple"), 1, 100), 0.0f, false},
        // Stop words and words of up to two letters never count.
        {wordsWith(QStringLiteral("the"), 60, 100), 4.0f, false},
        {wordsWith(QStringLiteral("Will"), 60, 100), 4.0f, false},
        {wordsWith(QStringLiteral("ab"), 60, 100), 4.0f, false},
        // Case does not matter.
        {wordsWith(QStringLiteral("Apple"), 3, 97) + QStringLiteral(" APPLE apple apple"), 4.0f, true},
        // "/" and "|" separate words; each piece counts in N too.
        {wordsWith(QStringLiteral("apple"), 6, 100, QStringLiteral("/")), 4.0f, true},
        {wordsWith(QStringLiteral("apple"), 5, 100, QStringLiteral("|")), 4.0f, false},
        {QStringLiteral("apple/apple|apple(apple)apple*apple&apple%apple,apple.apple"), 40.0f, true},
        {QString(), 4.0f, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PageTextChecks::isKeywordStuffedText(c.text, c.density), c.stuffed)
            << c.text.left(60).toStdString() << " @" << c.density;
}

TEST(PageTextChecksTest, KeywordStuffingReadsTheDensityDefault)
{
    Page page(wordsWith(QStringLiteral("apple"), 8, 100));
    EXPECT_TRUE(page.checks.isKeywordStuffed());
    {
        // Eight of 100 words give 7 percent, below this limit of 10, which is stored as text. The
        // override lasts until the block closes, and the later checks rely on that.
        ScopedDefaults density{{"maxKeywordDensity", QStringLiteral("10")}};
        EXPECT_FALSE(page.checks.isKeywordStuffed());
    }
    {
        ScopedDefaults density{{"maxKeywordDensity", 0}};
        Page two(wordsWith(QStringLiteral("apple"), 2, 100));
        EXPECT_TRUE(two.checks.isKeywordStuffed());
    }
    // The variant with an argument resets the parser afterwards.
    EXPECT_TRUE(page.checks.isKeywordStuffed(nullptr));
    EXPECT_EQ(page.resets, 1);
    EXPECT_TRUE(page.checks.isKeywordStuffed());
    // The variant without an argument leaves the reset count as it was.
    EXPECT_EQ(page.resets, 1);
}

TEST(PageTextChecksTest, EmptyHugeAndBinaryTextsGiveSoundAnswers)
{
    // Without the inner parentheses this line would declare a function instead of a Page.
    Page empty((QString()));
    EXPECT_EQ(empty.checks.getSpellingCount(), 0);
    EXPECT_TRUE(empty.checks.getAllSpelling().isEmpty());
    EXPECT_EQ(empty.checks.getGrammarCount(), 0);
    EXPECT_FALSE(empty.checks.isKeywordStuffed());
    EXPECT_FALSE(empty.checks.getFirstSpelling().found());
    EXPECT_FALSE(empty.checks.getFirstGrammar().found());

    // The fixed seed gives the same bytes on each run, and Latin-1 turns every byte into one
    // character, so none is lost on the way to the text.
    QRandomGenerator rng(3);
    QByteArray bytes(32 * 1024, '\0');
    for (char &b : bytes)
        b = static_cast<char>(rng.bounded(256));
    Page binary(QString::fromLatin1(bytes));
    EXPECT_GE(binary.checks.getSpellingCount(), 1);
    EXPECT_GE(binary.checks.getAllSpelling().size(), 1);
    EXPECT_FALSE(binary.checks.isKeywordStuffed());

    // One huge run-on "sentence": passed over by the grammar check, stuffed by repetition.
    Page huge(QStringLiteral("banana split ").repeated(80000));
    EXPECT_EQ(huge.checks.getSpellingCount(), 0);
    EXPECT_EQ(huge.checks.getGrammarCount(), 0);
    // Half of the 160,000 words are banana, far above the limit.
    EXPECT_TRUE(huge.checks.isKeywordStuffed());
}
