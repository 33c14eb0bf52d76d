/*
 * Checks what a parser takes from the head of a page, from title, description and robots words to
 * base address, link addresses and headings. The get methods answer from what was read when the
 * parser was made, while the find methods scan the bytes from the current read position. That is
 * why reset() comes before each new scan on a parser that has already been read. The last test
 * separates bytes that are absent from bytes that are empty.
 */
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

using toolstest::parserFor;

TEST(KXParserHead, ReadsTheTitleAndTheEndOfTheHead)
{
    const struct {
        const char *name;
        QByteArray page;
        QString title;
        // Offset just behind "</head>", or 0 without that tag. In the first row 6 + 6 bytes of
        // opening tags, 16 of title and 7 of "</head>" make 35.
        qint32 endHead;
    } cases[] = {
        {"plain", "<html><head><title>T</title></head><body>", "T", 35},
        // Case-sensitive: a title tag in capitals is not one.
        {"capitals", "<html><head><TITLE>T</TITLE></head>", "", 35},
        {"second wins, line break removed", "<head><title>A</title><title>B\r\nC</title></head>", "BC", 48},
        {"no closing head", "<title>T</title><body>x", "T", 0},
        {"title at the very end", "<head><title>", "", 0},
        {"none", "<p>x</p>", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = parserFor(c.page);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getTitle(), c.title);
        EXPECT_EQ(p->getEndHead(), c.endHead);
    }
}

TEST(KXParserHead, ReadsDescriptionKeywordsCanonicalAndRobotsWordsOfTheHeadOnly)
{
    // Words are found in the content as well: a description that mentions keywords also fills the
    // keywords, and one that mentions noindex clears the indexing flag. Line breaks are removed
    // without a blank in their place, hence "keywordshere".
    const struct {
        const char *name;
        QByteArray head;  // followed by "</head><body>...</body>"
        QString description, keywords, canonical;
        bool noindex, nofollow;
    } cases[] = {
        {"open graph description only", "<meta property=\"og:description\" content=\"o\">", "", "", "", false, false},
        {"other vocabulary", "<meta name=\"twitter:description\" content=\"t\">", "t", "", "", false, false},
        {"description mentioning keywords", "<meta name=\"description\" content=\"keywords\r\nhere\">", "keywordshere",
         "keywordshere", "", false, false},
        {"canonical link", "<link rel=\"canonical\" href=\"http://h/c\">", "", "", "http://h/c", false, false},
        {"robots", "<meta name=\"robots\" content=\"noindex,follow\">", "", "", "", true, false},
        {"description mentions noindex", "<meta name=\"description\" content=\"no noindex here\">", "no noindex here", "",
         "", true, false},
        {"nofollow", "<META NAME=\"ROBOTS\" CONTENT=\"NOFOLLOW\">", "", "", "", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The body repeats the three elements with other values, so a scan that ran past the head
        // would show up as "late" or as a wrong flag.
        const QByteArray page = "<html><head>" + c.head
            + "</head><body><meta name=\"description\" content=\"late\"><meta name=\"robots\" content=\"noindex,nofollow\">"
              "<link rel=\"canonical\" href=\"late\"></body></html>";
        auto p = parserFor(page, true, true);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getDescription(), c.description);
        EXPECT_EQ(p->getKeywords(), c.keywords);
        // A page without the link gives an empty string here; a parser made from empty bytes gives
        // no value at all.
        EXPECT_EQ(p->getCanonical(), c.canonical);
        EXPECT_EQ(p->getShouldBeIndexed(), !c.noindex);
        EXPECT_EQ(p->getHeadContainsNoFollow(), c.nofollow);
    }
}

TEST(KXParserHead, CompletesBaseHrefs)
{
    const struct {
        QByteArray base;
        std::optional<QString> href;
    } cases[] = {
        {"<base href=\"/\">", ""},
        {"<base href=\"//\">", ""},
        {"<base href=\"//cdn.h/x/\">", "http://cdn.h/x/"},
        {"<base href=\"abcde\">", "http://abcde"},
        {"<base href=\"a\">", "a"},
        {"<base href=\"ab\">", "ab"},
        {"<base href=\"example.com/x\">", "http://example.com/x"},
        {"<base href=\"http://h/a b/\">", "http://h/a%20b/"},
        {"<base href=http://h/a b/>", "http://h/a"},
        {"<base href=' http://h/q?a=1&amp;b=2 '>", "http://h/q?a=1&b=2"},
        {"<base target=\"_top\"><base href=\"http://h/2/\">", "http://h/2/"},
        {"<base href=\"http://h/caf\xc3\xa9/\">", std::nullopt},
        {"<base zref=\"z\">", "MCMS zref"},
        {"<p>no base</p>", std::nullopt},
    };
    for (const auto &c : cases) {
        auto p = parserFor("<html><head>" + c.base + "</head></html>");
        p->reset();
        EXPECT_EQ(p->findBaseHref(), c.href) << c.base.toStdString();
    }
    // A parser that was never given bytes has no base either, and asking it is allowed.
    KXParser empty;
    EXPECT_EQ(empty.findBaseHref(), std::nullopt);
}

TEST(KXParserHead, ListsMetaTagsLinkHrefsAndHeadings)
{
    auto p = parserFor(toolstest::fixture(QStringLiteral("head_facts.html")), true);
    ASSERT_TRUE(p);
    p->reset();
    // The div is listed because its class value contains "meta"; the match is not limited to the
    // tag name.
    EXPECT_EQ(p->findMetaTags(),
              (QStringList{"<meta charset=\"utf-8\" />", "<meta name=\"description\" content=\"d\">",
                           "<div class=\"metadata\">"}));
    // The meta tag scan has moved the read position on, so the link scan needs a new start.
    p->reset();
    QStringList links;
    while (const auto href = p->findNextLinkHref())
        links.append(*href);
    // An empty address counts as a result and does not end the loop above.
    EXPECT_EQ(links, (QStringList{"", "style%20sheet.css"}));
    // A heading without text leaves a marker in the list instead of dropping out.
    EXPECT_EQ(p->getHeadings(), QStringLiteral("[empty heading], A, Boldpart"));
    EXPECT_EQ(p->getDescription(), QStringLiteral("d"));
}

TEST(KXParserHead, FindsNoHeadingsWhenTheHeadNeverEnds)
{
    // The description scan has read to the end of the bytes.
    auto p = parserFor("<title>T</title><h1>A</h1>", true);
    EXPECT_EQ(p->getHeadings(), QStringLiteral(""));
    EXPECT_EQ(p->getTitle(), QStringLiteral("T"));
    // From the start the same bytes do give the heading, which shows that the empty result above
    // came from the read position and not from the markup.
    p->reset();
    EXPECT_EQ(p->findHeadings(), QStringLiteral("A"));
    auto noH1 = parserFor("<html><head></head><body><h2>x</h2></body></html>", true);
    EXPECT_EQ(noH1->getHeadings(), QStringLiteral(""));
    // A heading still open when the data ends ends the scan, its text not taken.
    auto open = parserFor("<html><head></head><body><h1>A</h1><h1>open", true);
    EXPECT_EQ(open->getHeadings(), QStringLiteral("A, [empty heading]"));
}

TEST(KXParserHead, MakesParsersFromBytesOnlyWhenThereAreSome)
{
    // Absent bytes give no parser, whereas the empty array below gives one whose getters still
    // answer.
    EXPECT_EQ(KXParser::initWithData(std::nullopt, QString(), true, false, true, true, HsEncoding::UTF8), nullptr);
    auto empty = KXParser::initWithData(QByteArray(), QString(), false, false, false, false, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getTitle(), QStringLiteral(""));
    EXPECT_EQ(empty->getBaseHref(), std::nullopt);
    // With nothing read there is no robots word either, so the page counts as one to be indexed.
    EXPECT_TRUE(empty->getShouldBeIndexed());
    EXPECT_EQ(empty->getCanonical(), std::nullopt);
    EXPECT_EQ(empty->getDescription(), QStringLiteral(""));
}
