#include "SpellChecker.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

static void PrintTo(const TextRange &r, std::ostream *os)
{
    *os << "{" << r.location << ", " << r.length << "}";
}

namespace {

QList<TextRange> allMisspellings(const SpellChecker &checker, const QString &text)
{
    QList<TextRange> found;
    qint64 pos = 0;
    for (;;) {
        const TextRange r = checker.checkSpellingOfString(text, pos);
        if (!r.found())
            break;
        EXPECT_GT(r.length, 0);
        EXPECT_GE(r.location, pos);
        EXPECT_LE(r.end(), text.size());
        if (r.length <= 0 || r.location < pos)
            break;
        found.append(r);
        pos = r.end();
    }
    return found;
}

struct SpellCase {
    const char *text;
    QList<TextRange> expected;
};

} // namespace

TEST(SpellCheckerTest, FindsMisspeltWordsWithTheirRanges)
{
    SpellChecker checker;
    ASSERT_TRUE(checker.isAvailable());
    const SpellCase cases[] = {
        {"This is a perfectly ordinary sentence.", {}},
        {"", {}},
        {"Teh cat sat on the mat.", {{0, 3}}},
        {"I will recieve the pakage tomorrow.", {{7, 7}, {19, 6}}},
        {"(Teh) \"recieve\"", {{1, 3}, {7, 7}}},
        {"Visit www.exampel.com today", {{6, 15}}},
        {"See http://exampel.org/page, then stop.", {{4, 23}}},
        {"A well-known fact: don't and won\u2019t are fine.", {}},
        {"For example, e.g. this one, i.e. the U.S.A. one.", {}},
        {"Version 3.14 costs 20 and the mp3 came 2nd.", {}},
        {"cat/dgo|mat", {{4, 3}}},
        {"   \t\n  ...  !!", {}},
    };
    for (const SpellCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(allMisspellings(checker, text), c.expected) << c.text;
    }
}

TEST(SpellCheckerTest, SearchStartsAtTheGivenPositionWithoutWrapping)
{
    SpellChecker checker;
    const QString text = QStringLiteral("Teh cat and teh dog");
    const struct {
        qint64 from;
        TextRange expected;
    } cases[] = {
        {-5, {0, 3}},
        {0, {0, 3}},
        {3, {12, 3}},
        {12, {12, 3}},
        {15, TextRange::notFound()},
        {1000, TextRange::notFound()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checker.checkSpellingOfString(text, c.from), c.expected) << c.from;
}

TEST(SpellCheckerTest, LearntWordsAreCorrectAndKeptInThePersonalDictionary)
{
    QTemporaryDir dir;
    const QString personal = dir.filePath(QStringLiteral("words.txt"));
    {
        SpellChecker checker(QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"), personal);
        EXPECT_FALSE(checker.isWordCorrect(QStringLiteral("Zorblat")));
        EXPECT_TRUE(checker.learnWord(QStringLiteral("Zorblat")));
        EXPECT_TRUE(checker.isWordCorrect(QStringLiteral("Zorblat")));
        EXPECT_TRUE(checker.hasLearnedWord(QStringLiteral("Zorblat")));
        EXPECT_FALSE(checker.checkSpellingOfString(QStringLiteral("a Zorblat here"), 0).found());
        // A line break would smuggle a second entry into the file.
        EXPECT_FALSE(checker.learnWord(QStringLiteral("one\ntwo")));
        EXPECT_FALSE(checker.learnWord(QString()));
    }
    QFile file(personal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Zorblat\n"));

    SpellChecker later(QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"), personal);
    EXPECT_TRUE(later.isWordCorrect(QStringLiteral("Zorblat")));
    EXPECT_FALSE(later.isWordCorrect(QStringLiteral("Blorbzat")));
}

TEST(SpellCheckerTest, MissingDictionaryFindsNothing)
{
    const QString languages[] = {QStringLiteral("xx_NOPE"), QStringLiteral("../en_US"), QString()};
    for (const QString &language : languages) {
        SpellChecker checker(language);
        EXPECT_FALSE(checker.isAvailable()) << language.toStdString();
        EXPECT_FALSE(checker.checkSpellingOfString(QStringLiteral("Teh recieve"), 0).found());
    }
}

TEST(SpellCheckerTest, HostileTextEndsWithSoundRanges)
{
    SpellChecker checker;
    QRandomGenerator rng(42);
    QByteArray bytes(64 * 1024, '\0');
    for (char &b : bytes)
        b = static_cast<char>(rng.bounded(256));
    QString binary = QString::fromLatin1(bytes);
    QString surrogates;
    for (int i = 0; i < 2000; ++i)
        surrogates += QChar(static_cast<char16_t>(0xD800 + rng.bounded(0x800))) + QStringLiteral("x ");
    const QString huge = QStringLiteral("the quick brown fox qwzx ").repeated(10000);
    const QString longWord = QString(5000, u'a') + QStringLiteral(" fine");

    // allMisspellings checks that every range is non-empty, in order and inside the text.
    EXPECT_FALSE(allMisspellings(checker, binary).isEmpty());
    EXPECT_EQ(allMisspellings(checker, huge).size(), 10000);
    allMisspellings(checker, surrogates);
    EXPECT_EQ(allMisspellings(checker, longWord), (QList<TextRange>{{0, 5000}}));
}

TEST(SpellCheckerTest, ConcurrentCallersGetTheSameAnswers)
{
    SpellChecker &checker = SpellChecker::shared();
    const QString text = QStringLiteral("Teh quick brown fox recieved the pakage. ").repeated(50);
    const QList<TextRange> expected = allMisspellings(checker, text);
    ASSERT_EQ(expected.size(), 150);
    QList<int> jobs(8);
    const QList<QList<TextRange>> results =
        QtConcurrent::blockingMapped(jobs, [&](int) { return allMisspellings(checker, text); });
    for (const QList<TextRange> &r : results)
        EXPECT_EQ(r, expected);
}
