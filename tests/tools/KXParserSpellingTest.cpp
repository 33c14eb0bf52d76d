/*
 * Runs the parser's spelling and grammar checks with two scripted checkers, so the expected issues
 * are known in advance. A test makes a parser over bytes, hands its text checks a checker by
 * address, then counts the issues or walks them with the first and next calls. Walking moves a
 * cursor that later next calls start from, so the order of calls decides what is found. The last
 * test uses a page just above the size limit, which yields no text to check.
 */
#include "GrammarChecker.h"
#include "PageTextChecks.h"
#include "SpellChecker.h"
#include "StderrCapture.h"
#include "ToolsTestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using toolstest::parserFor;

static void PrintTo(const TextRange &r, std::ostream *os)
{
    *os << "{" << r.location << ", " << r.length << "}";
}

namespace {

// Reports the words of a fixed list, cut as the shared checker cuts them.
class ListSpellChecker : public SpellChecker {
public:
    explicit ListSpellChecker(QSet<QString> wrong) : SpellChecker(QStringLiteral("xx_NONE")), m_wrong(std::move(wrong)) {}
    TextRange checkSpellingOfString(const QString &text, qint64 startingAt) const override
    {
        // Each search starts at the end of the word just compared, so the loop moves forward until
        // no word is left. The lookup is exact and case-sensitive: with "teh" in the list, "Teh"
        // passes.
        for (TextRange w = nextWord(text, startingAt); w.found(); w = nextWord(text, w.end()))
            if (m_wrong.contains(text.mid(w.location, w.length)))
                return w;
        return TextRange::notFound();
    }

private:
    QSet<QString> m_wrong;
};

// Each check from the cursor reports the next five characters, and the chosen call fails.
class StepGrammarChecker : public GrammarChecker {
public:
    explicit StepGrammarChecker(int failOnCall) : m_failOn(failOnCall) {}
    GrammarCheckResult checkGrammarOfString(const QString &text, qint64 startingAt) override
    {
        GrammarCheckResult result;
        // Counted before the comparison, so calls are numbered from 1: failOnCall 3 lets two
        // issues through and fails the third check.
        if (++m_calls == m_failOn) {
            result.failed = true;
            return result;
        }
        // With fewer than five characters left the range keeps its default. In a text of 12,
        // checks from 0 and 5 report an issue, and one from 10 does not, as 10 + 5 is more than
        // 12.
        if (startingAt + 5 <= text.size()) {
            result.range = TextRange{startingAt, 5};
            result.details = {QVariantMap{{QStringLiteral("description"), QStringLiteral("d")}}};
        }
        return result;
    }

private:
    int m_failOn;
    // Runs on for the life of the checker, so a test that needs a fresh count makes a new object.
    int m_calls = 0;
};

const QByteArray kPage = "<html><head><title>t</title></head><body><p>teh www.exampel.com wrod fine</p></body></html>";

}  // namespace

TEST(KXParserSpelling, CountsAndWalksEveryMisspeltWordWebAddressesToo)
{
    // Declared before the parser, so it is destroyed after the parser that was given its address.
    ListSpellChecker spell({QStringLiteral("teh"), QStringLiteral("www.exampel.com"), QStringLiteral("wrod")});
    auto p = parserFor(kPage);
    p->getTextChecks().setSpellChecker(&spell);
    EXPECT_EQ(p->getSpellingCount(), 3);
    const QString text = p->getTextContent();
    QStringList walked;
    for (TextRange r = p->getFirstSpelling(); r.found(); r = p->getNextSpelling())
        walked.append(text.mid(r.location, r.length));
    EXPECT_EQ(walked, (QStringList{"teh", "www.exampel.com", "wrod"}));
    // Past the last one the cursor stays.
    const qint64 cursor = p->getTextChecks().getSpellingCursor();
    EXPECT_EQ(p->getNextSpelling(), TextRange::notFound());
    EXPECT_EQ(p->getTextChecks().getSpellingCursor(), cursor);
    // Back behind the first word: the walk goes on from there.
    const TextRange first = p->getFirstSpelling();
    p->getNextSpelling();
    p->spellingCursorBackTo(TextRange::notFound());
    EXPECT_EQ(text.mid(p->getNextSpelling().location, 4), QStringLiteral("wrod"));
    p->spellingCursorBackTo(first);
    EXPECT_EQ(text.mid(p->getNextSpelling().location, 3), QStringLiteral("www"));
}

TEST(KXParserSpelling, CountsGrammarIssuesUntilTheCheckerFails)
{
    const struct {
        int failOnCall;
        long count;
        bool logged;
    } cases[] = {{3, 2, true}, {1, 0, true}, {1000, 0, false}};
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 3}};
    for (const auto &c : cases) {
        StepGrammarChecker grammar(c.failOnCall);
        auto p = parserFor(kPage);
        p->getTextChecks().setGrammarChecker(&grammar);
        // Started after the parser is made, so output from setting it up stays out of the log.
        StderrCapture capture;
        const long count = p->getGrammarCount();
        const QString log = capture.text();
        // The count in the row without a failure is not compared, because there the number depends
        // on the length of the text.
        if (c.logged)
            EXPECT_EQ(count, c.count);
        else
            EXPECT_GT(count, 0);
        EXPECT_EQ(log.contains(QStringLiteral("Exception raised by grammar checker")), c.logged);
        EXPECT_FALSE(log.contains(QStringLiteral("grammar loop")));
    }
    StepGrammarChecker grammar(1000);
    auto p = parserFor(kPage);
    p->getTextChecks().setGrammarChecker(&grammar);
    const TextRange first = p->getFirstGrammar();
    EXPECT_EQ(first.location, 0);
    ASSERT_TRUE(p->getGrammarDetails());
    // The cursor stands behind the first range, {0, 5}, so the next check starts at 0 + 5.
    EXPECT_EQ(p->getNextGrammar().location, 5);
}

TEST(KXParserSpelling, EmptyTextGivesNothing)
{
    ListSpellChecker spell({QStringLiteral("a")});
    auto p = parserFor(QByteArray(10000001, 'a'));
    p->getTextChecks().setSpellChecker(&spell);
    EXPECT_EQ(p->getSpellingCount(), 0);
    EXPECT_EQ(p->getFirstSpelling(), TextRange::notFound());
    EXPECT_EQ(p->getGrammarCount(), 0);
}
