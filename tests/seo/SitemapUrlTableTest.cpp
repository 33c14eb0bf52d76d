/*
 * Checks the table that gives the index at which a URL text first occurs, against a QHash filled
 * from the same texts and with small lists of null and empty texts. The table asks by index
 * through firstOf and by text through find, and both must name the same earliest entry.
 */
#include "SitemapUrlTable.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Texts that share long prefixes and differ in length by trailing characters, as crawl URLs do,
// with repeats far apart so that probes wrap and chains form.
std::vector<QString> urlLikeTexts(int n)
{
    std::vector<QString> texts;
    for (int i = 0; i < n; ++i) {
        // For n = 17 the modulus is 6, so the keys run 0, 5, 4, 3, 2, 1 and then start again.
        const int key = (i * 7919) % (n / 3 + 1);
        texts.push_back(QStringLiteral("https://example.test/section/item-%1").arg(key) + QString(key % 5, QChar(0)));
    }
    return texts;
}

TEST(SitemapUrlTable, AgreesWithAHashOfTheSameTexts)
{
    for (const int n : {1, 2, 17, 5000}) {
        const std::vector<QString> texts = urlLikeTexts(n);
        const SitemapUrlTable table(texts);
        QHash<QString, qsizetype> firstIndex;
        for (size_t i = 0; i < texts.size(); ++i) {
            // The fallback i is used just for a new text; a repeat writes its old index back.
            firstIndex.insert(texts[i], firstIndex.value(texts[i], qsizetype(i)));
            EXPECT_EQ(table.firstOf(qsizetype(i)), firstIndex.value(texts[i])) << n << " " << i;
            EXPECT_EQ(table.find(texts[i]), firstIndex.value(texts[i])) << n << " " << i;
        }
        EXPECT_EQ(table.find(texts[0] + u'x'), -1) << n;
        // The first text ends in item-0, and neither one character more nor one fewer occurs in
        // the list.
        EXPECT_EQ(table.find(QStringView(texts[0]).chopped(1)), -1) << n;
    }
}

TEST(SitemapUrlTable, NullTextsAreLeftOutButEmptyOnesAreTexts)
{
    struct Case {
        const char *name;
        std::vector<QString> texts;
        std::vector<qsizetype> first;
        qsizetype emptyFoundAt;
    };
    const Case cases[] = {
        {"null only", {QString(), QString()}, {0, 1}, -1},
        {"null before empty", {QString(), QStringLiteral(""), QStringLiteral("")}, {0, 1, 1}, 1},
        {"empty before null", {QStringLiteral(""), QString(), QStringLiteral("a")}, {0, 1, 2}, 0},
        {"no texts", {}, {}, -1},
    };
    for (const Case &c : cases) {
        const SitemapUrlTable table(c.texts);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(table.firstOf(qsizetype(i)), c.first[i]) << c.name << " " << i;
        EXPECT_EQ(table.find(u""), c.emptyFoundAt) << c.name;
        // A null view is looked up as empty text, so it finds the empty entry and not a null one.
        EXPECT_EQ(table.find(QStringView()), c.emptyFoundAt) << c.name;
    }
}

} // namespace
