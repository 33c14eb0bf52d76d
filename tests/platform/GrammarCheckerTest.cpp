/*
 * Checks how text is cut into sentences and how the checker reports the first faulty sentence at
 * or after a given position. Ranges count from the start of the whole text, wherever the search
 * began, so a caller can resume at the end of the last issue. The final test walks long and
 * malformed texts in just that way. A result without an issue has a range that is not found and no
 * details.
 */
#include "GrammarChecker.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

// gtest looks for PrintTo in the namespace of TextRange, so this stays outside the anonymous
// namespace below. Failures then show ranges as {15, 16}.
static void PrintTo(const TextRange &r, std::ostream *os)
{
    *os << "{" << r.location << ", " << r.length << "}";
}

namespace {

// One checker for the suite: loading the dictionary is the slow part.
GrammarChecker &checker()
{
    // Built on first use and then shared, so a test that changes a setting needs a checker of its
    // own, as the word limit test has.
    static GrammarChecker instance;
    return instance;
}

QStringList sentencesOf(const QString &text, qint64 from = 0)
{
    QStringList out;
    for (const TextRange &r : GrammarChecker::sentenceRanges(text, from))
        out.append(text.mid(r.location, r.length));
    return out;
}

} // namespace

TEST(GrammarCheckerTest, SplitsSentencesAtEndMarksAndLineBreaks)
{
    // A full stop inside 3.14 or a web address ends nothing, and a closing quote stays with its
    // sentence. Pieces without a letter, such as 42 !!, are dropped. A start in mid-sentence gives
    // the rest of that sentence, and a start past the end gives nothing.
    const struct {
        const char *text;
        qint64 from;
        QStringList expected;
    } cases[] = {
        {"One dog. Two cats! Three birds?", 0, {"One dog.", "Two cats!", "Three birds?"}},
        {"Pi is 3.14 today. See www.example.com now", 0, {"Pi is 3.14 today.", "See www.example.com now"}},
        {"He said \"Stop.\" Then he left.", 0, {"He said \"Stop.\"", "Then he left."}},
        {"Wait... what?! Fine", 0, {"Wait...", "what?!", "Fine"}},
        {"Home\nAbout us\r\n  Contact  ", 0, {"Home", "About us", "Contact"}},
        {"  ... 42 !! \n -- ", 0, {}},
        {"", 0, {}},
        {"One dog. Two cats.", 4, {"dog.", "Two cats."}},
        {"One dog.", 100, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sentencesOf(QString::fromUtf8(c.text), c.from), c.expected) << c.text;
}

TEST(GrammarCheckerTest, SentenceWithoutCompleteLinkageIsOneIssue)
{
    ASSERT_TRUE(checker().isAvailable());
    // In the fourth text the first sentence takes 13 characters and two blanks follow, so the
    // faulty one starts at 15 and, being 16 long, ends at 31. Searching again from 31 finds
    // nothing more.
    const struct {
        const char *text;
        qint64 from;
        TextRange expected;
    } cases[] = {
        {"This is a test.", 0, TextRange::notFound()},
        {"The quick brown fox jumps over the lazy dog.", 0, TextRange::notFound()},
        {"This are a test.", 0, {0, 16}},
        {"The dog runs.  This are a test. The cat sleeps.", 0, {15, 16}},
        {"The dog runs.  This are a test. The cat sleeps.", 31, TextRange::notFound()},
        {"The dog runs.\nThe cat the blue quickly.\n", 0, {14, 25}},
        {"", 0, TextRange::notFound()},
    };
    for (const auto &c : cases) {
        const GrammarCheckResult result = checker().checkGrammarOfString(QString::fromUtf8(c.text), c.from);
        EXPECT_FALSE(result.failed) << c.text;
        EXPECT_EQ(result.range, c.expected) << c.text;
        EXPECT_EQ(result.details.isEmpty(), !c.expected.found()) << c.text;
    }
}

TEST(GrammarCheckerTest, IssueDetailsDescribeTheWholeSentence)
{
    const GrammarCheckResult result = checker().checkGrammarOfString(QStringLiteral("This are a test."), 0);
    ASSERT_EQ(result.details.size(), 1);
    const QVariantMap detail = result.details.first().toMap();
    EXPECT_EQ(detail.value(QStringLiteral("location")).toLongLong(), 0);
    EXPECT_EQ(detail.value(QStringLiteral("length")).toLongLong(), 16);
    EXPECT_FALSE(detail.value(QStringLiteral("description")).toString().isEmpty());
}

TEST(GrammarCheckerTest, OverlongSentencesArePassedOverWithoutJudgement)
{
    // The first sentence is just as faulty but has five words against a limit of four, so it is
    // skipped. It takes 24 characters and a blank, which puts the reported one at 25.
    GrammarChecker limited;
    limited.setMaxSentenceWords(4);
    const QString text = QStringLiteral("This are a bad sentence. This are bad.");
    EXPECT_EQ(limited.checkGrammarOfString(text, 0).range, (TextRange{25, 13}));
}

TEST(GrammarCheckerTest, UnknownLanguageFindsNothing)
{
    for (const QString &language : {QStringLiteral("zz-none"), QStringLiteral("../en"), QString()}) {
        GrammarChecker none(language);
        EXPECT_FALSE(none.isAvailable()) << language.toStdString();
        // An unavailable checker may still be asked; it reports no issue.
        const GrammarCheckResult result = none.checkGrammarOfString(QStringLiteral("This are a test."), 0);
        EXPECT_FALSE(result.range.found());
    }
}

TEST(GrammarCheckerTest, HostileTextEndsWithSoundRanges)
{
    // The fixed seed gives the same texts on every run.
    QRandomGenerator rng(7);
    QByteArray bytes(16 * 1024, '\0');
    for (char &b : bytes)
        b = static_cast<char>(rng.bounded(256));
    QString surrogates;
    // Covers the whole surrogate range, D800 to DFFF. Each one is followed by a letter, so none
    // forms a valid pair.
    for (int i = 0; i < 200; ++i)
        surrogates += QChar(static_cast<char16_t>(0xD800 + rng.bounded(0x800))) + QStringLiteral("a. ");
    const QString texts[] = {
        QString::fromLatin1(bytes),
        surrogates,
        QStringLiteral("word ").repeated(200000),  // one sentence far over the word limit
        QString(3000, QChar(0)) + QStringLiteral("This are a test."),
    };
    for (const QString &text : texts) {
        qint64 pos = 0;
        int issues = 0;
        for (;;) {
            const GrammarCheckResult result = checker().checkGrammarOfString(text, pos);
            if (result.failed || !result.range.found())
                break;
            // These three checks also guarantee that the loop ends: each issue starts no earlier
            // than pos and is not empty, so pos grows every round and never passes the end of the
            // text.
            ASSERT_GE(result.range.location, pos);
            ASSERT_GT(result.range.length, 0);
            ASSERT_LE(result.range.end(), text.size());
            pos = result.range.end();
            ++issues;
        }
        EXPECT_LE(issues, text.size());
    }
}
