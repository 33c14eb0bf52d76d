#include "SeoLogicFixture.h"

#include "CaseName.h"
#include "KeywordAnalysis.h"
#include "LoopbackServer.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each row as "phrase count density" with "*" after it when it is shown in black.
QStringList rowsOf(const KeywordAnalysis &k, int tag)
{
    QStringList rows;
    for (int r = 0; r < k.numberOfRows(tag); ++r) {
        QString row = k.cell(tag, QStringLiteral("phrase"), r).text + u' ' + k.cell(tag, QStringLiteral("count"), r).text
                      + u' ' + k.cell(tag, QStringLiteral("density"), r).text;
        if (k.cell(tag, QStringLiteral("density"), r).black)
            row += u'*';
        rows.append(row);
    }
    return rows;
}

struct DensityCase {
    const char *name;
    QString text;
    qint64 words;
    QStringList single, two, three, four;
};

class KeywordDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(KeywordDensity, CountsWordsAndPhrasesOfEachLength)
{
    const DensityCase &c = GetParam();
    ScopedDefaults defaults;
    defaults.remove(QStringLiteral("maxKeywordDensity"));
    KeywordAnalysis k;
    k.analyseText(c.text);
    EXPECT_EQ(k.getPageWordCount(), c.words);
    EXPECT_EQ(rowsOf(k, 1), c.single);
    EXPECT_EQ(rowsOf(k, 2), c.two);
    EXPECT_EQ(rowsOf(k, 3), c.three);
    EXPECT_EQ(rowsOf(k, 4), c.four);
    EXPECT_EQ(rowsOf(k, 0), c.single) << "any other tag shows the single words";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeywordDensity,
    ::testing::Values(
        DensityCase{"inner stop word counts once", "Red apples and red apples.", 5,
                    {"apples 2 40.00*", "red 2 40.00*"}, {"red apples 2 40.00*"}, {}, {}},
        DensityCase{"capitalised stop word starts a phrase", "The Hobbit. The Hobbit.", 4,
                    {"hobbit 2 50.00*"}, {"the hobbit 2 50.00*"}, {}, {}},
        DensityCase{"short words never count", "is it ok, is it ok", 6, {}, {}, {}, {}},
        DensityCase{"one word", "Hello", 1, {}, {}, {}, {}},
        DensityCase{"punctuation other than the nine marks stays", "apples! apples apples!", 3,
                    {"apples! 2 66.67*"}, {}, {}, {}},
        DensityCase{"separators and blanks", "bed&breakfast|bed (breakfast)\tbed*breakfast/bed%breakfast\nbed,breakfast", 10,
                    {"bed 5 50.00*", "breakfast 5 50.00*"}, {"bed breakfast 5 50.00*", "breakfast bed 4 40.00*"},
                    {"bed breakfast bed 4 40.00*", "breakfast bed breakfast 4 40.00*"},
                    {"bed breakfast bed breakfast 4 40.00*", "breakfast bed breakfast bed 3 30.00*"}},
        DensityCase{"phrases of three and four words", "bed and breakfast bed and breakfast", 6,
                    {"bed 2 33.33*", "breakfast 2 33.33*"}, {}, {"bed and breakfast 2 33.33*"}, {}},
        DensityCase{"empty text", "", 0, {}, {}, {}, {}}),
    ByCaseName());

QString fillerText(int alpha, int beta, int total)
{
    QStringList words;
    for (int i = 0; i < alpha; ++i)
        words.append(QStringLiteral("alpha"));
    for (int i = 0; i < beta; ++i)
        words.append(QStringLiteral("beta"));
    for (int i = static_cast<int>(words.size()); i < total; ++i)
        words.append(QStringLiteral("filler") + QChar(u'a' + i % 26) + QChar(u'a' + i / 26));
    return words.join(QLatin1Char(' '));
}

TEST(KeywordThreshold, OnlyCountsStrictlyAboveTheDensityAreMarked)
{
    struct Case {
        const char *name;
        QVariant threshold;
        QStringList single;
        QString label;
        int marked;
    };
    const QList<Case> cases{
        {"default 4 percent", QVariant(), {"alpha 5 5.00*", "beta 4 4.00"}, QStringLiteral("4.00"), 1},
        {"set below both", 3.5, {"alpha 5 5.00*", "beta 4 4.00*"}, QStringLiteral("3.50"), 2},
        {"set above both", 6, {"alpha 5 5.00", "beta 4 4.00"}, QStringLiteral("6.00"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDefaults defaults;
        if (c.threshold.isValid())
            defaults.set(QStringLiteral("maxKeywordDensity"), c.threshold);
        else
            defaults.remove(QStringLiteral("maxKeywordDensity"));
        KeywordAnalysis k;
        k.analyseText(fillerText(5, 4, 100));
        EXPECT_EQ(k.getPageWordCount(), 100);
        EXPECT_EQ(rowsOf(k, 1), c.single);
        EXPECT_EQ(k.thresholdLabel(), QStringLiteral("Phrases shown in black are at a density above ") + c.label
                                          + QStringLiteral(" % (set in Preferences > SEO)"));
        EXPECT_EQ(k.listTitle(1), QStringLiteral("Single word (%1)").arg(c.marked)) << "the marked rows, not all rows";
        EXPECT_EQ(k.listTitle(4), QStringLiteral("Four words (0)"));
    }
}

TEST(KeywordThreshold, CellsOutsideTheListAreEmpty)
{
    KeywordAnalysis k;
    k.analyseText(QStringLiteral("apples apples"));
    EXPECT_EQ(k.cell(1, QStringLiteral("phrase"), 0).text, QStringLiteral("apples"));
    EXPECT_EQ(k.cell(1, QStringLiteral("colour"), 0).text, QString());
    EXPECT_EQ(k.cell(1, QStringLiteral("phrase"), 1).text, QString());
    EXPECT_EQ(k.cell(2, QStringLiteral("phrase"), 0).text, QString());
    EXPECT_EQ(k.urlLabel(QStringLiteral("https://example.test/%2F")), QStringLiteral("https://example.test/%2F (2 words)"));
    EXPECT_EQ(k.listTitle(2), QStringLiteral("Two words (0)"));
    EXPECT_EQ(k.listTitle(3), QStringLiteral("Three words (0)"));
}

const QByteArray pageBody = "<html><head><title>Fruit</title></head><body><p>Red apples and red apples.</p>"
                            "<a href=\"/more\">more</a></body></html>";

TEST(KeywordPageText, ArchivedCopyFirstThenTheLivePageElseNothing)
{
    QTemporaryDir work;
    WorkFolder::setRootForTesting(work.path());
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/live"), LoopbackResponse::html(pageBody));
    server.route(QStringLiteral("/plain"), LoopbackResponse::text("red red red", "text/plain"));
    server.route(QStringLiteral("/archived"), LoopbackResponse::html("<html><body><a href=\"/\">x</a></body></html>"));
    ScopedDefaults defaults;
    defaults.remove(QStringLiteral("maxKeywordDensity"));

    const auto record = [&](const QString &path) {
        VaraZadorirUrl::Ptr page = VaraZadorirUrl::create();
        page->setLinkUrl(server.url(path).toString(), false);
        return page;
    };
    const VaraZadorirUrl::Ptr archived = record(QStringLiteral("/archived"));
    const std::optional<QString> name = VaraZadorirUrl::archiveFileNameFor(archived->getActualLinkUrl());
    ASSERT_TRUE(name.has_value());
    ASSERT_TRUE(QDir().mkpath(WorkFolder::archive()));
    QFile copy(WorkFolder::archive() + u'/' + *name);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(pageBody);
    copy.close();

    struct Case {
        const char *name;
        QString path;
        QStringList single;
    };
    const QList<Case> cases{
        {"the archived copy, not the live page", QStringLiteral("/archived"), {"apples 2", "red 2"}},
        {"the live page", QStringLiteral("/live"), {"apples 2", "red 2"}},
        {"a page that is not HTML", QStringLiteral("/plain"), {}},
        {"a page that is not there", QStringLiteral("/missing"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeywordAnalysis k;
        k.analysePage(*record(c.path));
        QStringList single;
        for (int r = 0; r < k.numberOfRows(1); ++r)
            single.append(k.cell(1, QStringLiteral("phrase"), r).text + u' ' + k.cell(1, QStringLiteral("count"), r).text);
        EXPECT_EQ(single, c.single);
        if (c.single.isEmpty()) {
            EXPECT_EQ(k.getPageWordCount(), 0);
            EXPECT_EQ(k.listTitle(1), QStringLiteral("Single word (0)"));
            EXPECT_TRUE(k.urlLabel(QStringLiteral("u")).endsWith(QStringLiteral("(0 words)")));
        }
    }
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/archived")).isEmpty());
    EXPECT_FALSE(server.requestsFor(QStringLiteral("/live")).isEmpty());
    WorkFolder::setRootForTesting(QString());
}

}  // namespace
