#include "FuzzyMatchSearch.h"
#include "MatchScore.h"
#include "StringScore.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Pieces of texts, among them letters whose case forms change length or map across scripts.
const QStringList &pieces()
{
    static const QStringList list = {
        "a", "b", "e", "s", "A", "B", "S", " ", " ", "-", "/", "1", "x", "about", "shop", " us", "Ab",
        QString::fromUtf8("\u00DF"),        // sharp s: upper-cased to two letters
        QString::fromUtf8("\u0149"),        // n preceded by apostrophe: upper-cased to two characters
        QString::fromUtf8("\uFB01"),        // fi ligature
        QString::fromUtf8("\u212A"),        // Kelvin sign: lower-cased to k
        "k", "K", QString::fromUtf8("\u00E9"), QString::fromUtf8("\u00C9"),
        QString::fromUtf8("\u03C3"), QString::fromUtf8("\u03C2"), QString::fromUtf8("\u03A3"),
        QString::fromUtf8("\u4E2D"), QString::fromUtf8("\u0130"), QString::fromUtf8("\u0131"), "I", "i"};
    return list;
}

QString randomText(QRandomGenerator &random)
{
    QString text;
    const int n = random.bounded(14);
    for (int i = 0; i < n; ++i)
        text += pieces().at(random.bounded(pieces().size()));
    return text;
}

// A text that keeps much of the other: characters dropped, cases changed, spaces or pieces added.
QString variantOf(QRandomGenerator &random, const QString &text)
{
    QString variant;
    for (const QChar c : text) {
        switch (random.bounded(8)) {
        case 0: break;
        case 1: variant += c.isUpper() ? c.toLower() : c.toUpper(); break;
        case 2: variant += c + pieces().at(random.bounded(pieces().size())); break;
        default: variant += c;
        }
    }
    return variant;
}

// The ceilings and the letter-count test are what let the search skip pairs: were either wrong,
// it could miss the best page. Each must hold for every pair the score function can be given.
TEST(FuzzyMatchSearch, CeilingsHoldForEveryPair)
{
    QRandomGenerator random(97531);
    int positive = 0;
    for (int n = 0; n < 20000; ++n) {
        const QString x = randomText(random);
        const QString y = random.bounded(3) ? variantOf(random, x) : randomText(random);
        for (const auto &[searched, abbreviation] : {std::pair(x, y), std::pair(y, x)}) {
            const FuzzyMatchSearch::Text s = FuzzyMatchSearch::prepare(searched);
            const FuzzyMatchSearch::Text a = FuzzyMatchSearch::prepare(abbreviation);
            const double score = StringScore::scoreAgainst(searched, abbreviation);
            SCOPED_TRACE(searched.toStdString() + " / " + abbreviation.toStdString());
            ASSERT_LE(score, FuzzyMatchSearch::scoreCeiling(a.prepared.size(), s.prepared.size(), s.spaces));
            if (!FuzzyMatchSearch::mayScore(s, a)) {
                ASSERT_EQ(score, 0.0);
            }
            positive += score > 0.0;
            // The search's pair value is the confidence's, to the last bit.
            for (int weight : {10, 9})
                ASSERT_EQ(FuzzyMatchSearch::pairValue(a, s, weight),
                          MatchScore::weightedPairValue(abbreviation, searched, weight));
        }
    }
    EXPECT_GT(positive, 5000);  // the pairs test the ceilings where scores are not 0
}

} // namespace
