/*
 * Checks that parsing with byte skipping gives the same snapshot as parsing byte by byte. One
 * helper runs both scanners on a page, with images off and then on, and the tests differ in the
 * pages and settings they feed it. Pages come from the fixture folder, from random edits of those
 * fixtures, from one hand-written script end and from locally installed documentation.
 */
#include "HlvnParser.h"
#include "ParseSnapshot.h"
#include "ParsingTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using parsingtest::fixture;
using parsingtest::parseWithBothScanners;
using parsingtest::ScannerSnapshots;
using parsingtest::ScopedDefaults;

namespace {

// A failed ASSERT_EQ leaves only this helper: images=true is then not tried for that page, but the
// caller goes on to its next one.
void expectSameBothWays(const QByteArray &page, const std::string &name)
{
    for (bool images : {false, true}) {
        const ScannerSnapshots both = parseWithBothScanners(page, true, images);
        ASSERT_EQ(both.fast, both.reference) << name << " images=" << images;
    }
}

QList<QByteArray> pages()
{
    QList<QByteArray> out;
    for (const QString &name : QDir(QStringLiteral(HS_FIXTURES "/parsing")).entryList({"*.html"}, QDir::Files))
        out << fixture(name);
    return out;
}

}  // namespace

// The body pass skips bytes that cannot change anything; it must give exactly what the byte-by-byte
// path gives, under every combination of settings that changes what it watches.
TEST(FastPath, SameResultsAsTheFullPath)
{
    const QList<QByteArray> corpus = pages();
    // Without fixtures the loops below would compare nothing and still pass.
    ASSERT_FALSE(corpus.isEmpty());
    // The fixed seed repeats the same edits on every run, while sharing one generator across the
    // settings gives each of them different edits.
    QRandomGenerator random(20240601);
    const char alphabet[] = "<>/=\"' \tanoflwtsrchimgdvepkNAS-!";
    for (int settings = 0; settings < 8; ++settings) {
        // Each bit switches one group of settings: 5 (binary 101) turns on linked files, form
        // actions and the nav and header exclusions with heading level 4, and leaves whitespace
        // and alt text off.
        ScopedDefaults defaults{{"linkedFiles", bool(settings & 1)},
                                {"formActions", bool(settings & 1)},
                                {"parserContentConsolidateWhitespace", bool(settings & 2)},
                                {"parserContentIncludeAltText", bool(settings & 2)},
                                {"parserContentIgnoreNav", bool(settings & 4)},
                                {"parserContentIgnoreHeader", bool(settings & 4)},
                                {"headingLevelMax", (settings & 4) ? 4 : 2}};
        for (const QByteArray &page : corpus) {
            expectSameBothWays(page, "fixture");
            // Mutations that favour markup bytes and recogniser letters.
            for (int round = 0; round < 6; ++round) {
                QByteArray mutated = page;
                const int edits = 1 + int(random.bounded(8));
                for (int e = 0; e < edits && !mutated.isEmpty(); ++e) {
                    const int at = int(random.bounded(mutated.size()));
                    // The -1 keeps the literal's terminating NUL out of the draw.
                    const char c = alphabet[random.bounded(int(sizeof(alphabet) - 1))];
                    if (random.bounded(2))
                        mutated[at] = c;
                    else
                        mutated.insert(at, c);
                }
                expectSameBothWays(mutated, "mutation");
            }
        }
    }
}

TEST(FastPath, SameResultsAtTheEndOfAScriptTag)
{
    // "</script" ends the script, but the tag goes on: its next bytes bring the flags up to date and
    // the alt text that follows counts.
    ScopedDefaults defaults{{"parserContentIncludeAltText", true}};
    const QByteArray page = "<a href=x>x</a><script>var a;</script\xb5\xb5 alt=\"Picture\">after";
    expectSameBothWays(page, "script end");
    // Equal snapshots would also result if both paths lost the alt text, so its presence is
    // checked separately.
    auto p = HlvnParser::initWithData(page, true, false, false, HsEncoding::UTF8, false);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->getTextContent().contains("Picture"));
}

TEST(FastPath, SameResultsOnDocumentationPages)
{
    const QString folder = QStringLiteral("/usr/share/doc/python3.11/html/library");
    if (!QDir(folder).exists())
        GTEST_SKIP() << "no documentation pages installed";
    ScopedDefaults defaults{{"linkedFiles", true}, {"headingLevelMax", 4}};
    int n = 0;
    QDirIterator it(folder, {"*.html"}, QDir::Files);
    while (it.hasNext() && n < 25) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly) || f.size() > 300000)
            continue;
        expectSameBothWays(f.readAll(), it.filePath().toStdString());
        // Only compared pages count towards the 25; unreadable or oversized files do not.
        ++n;
    }
}
