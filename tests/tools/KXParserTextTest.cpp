/*
 * Checks the plain text that the parser takes from a page: what becomes of tags, lists, entities,
 * comments and scripts, how blanks and words are counted, and where the size limit lies. The table
 * test compares text with its blanks collapsed, so its rows pin down words and their order. The
 * exact blanks are left to the second test, which compares the raw text.
 */
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

using toolstest::parserFor;

TEST(KXParserText, ExtractsTheTextARobotReads)
{
    // Numbers of two digits are covered too: "9. 9" is followed directly by "10. 10", which reads
    // as "9. 910. 10" in the expected text.
    const QByteArray twelve = "<ol><li>1<li>2<li>3<li>4<li>5<li>6<li>7<li>8<li>9<li>10<li>11<li>12</ol>";
    const struct {
        const char *name;
        QByteArray page;
        bool linksInline;
        QString simplified;
    } cases[] = {
        {"head gives blanks only", "<html><head><title>T</title></head><body>x</body></html>", false, "x"},
        {"no closing head: read from the first byte", "<title>T</title><link href=a><p>x</p>", false, "T - x"},
        {"link tags after the head add a dash",
         "<html><head><link rel=x></head><body><link rel=y>t</body></html>", false, "- t"},
        // An item's number follows the text before it directly.
        {"numbered list", "<ol><li>a<li>b</ol>", false, "1. a2. b"},
        {"twelve items", twelve, false, "1. 12. 23. 34. 45. 56. 67. 78. 89. 910. 1011. 1112. 12"},
        {"ordered after unordered starts at one", "<ul><li>a</ul><ol><li>b<li>c</ol>", false, "- a 1. b2. c"},
        {"unordered inside ordered turns numbering off", "<ol><li>a<ul><li>b</ul><li>c</ol>", false,
         "1. a - b - c"},
        // The comment's end completes on its '>', while the tag flag still holds: " c" is dropped.
        {"comment and what follows it", "<p>a<!-- <li>b --> c</p>d", false, "a d"},
        {"style and script", "<style>p{}</style><p>x</p><script>var a=1;</script>y", false, "x y"},
        {"slash script inside a script ends it",
         "<script>s='/script'; if(a>b)c=1;</script>after", false, "b)c=1; after"},
        {"entities decoded", "<p>R&amp;D &#233;</p>", false, QString::fromUtf8("R&D \u00e9")},
        {"link text copied", " [link:t](http://h/x)<a href=\"x\">t (note)</a> after", false,
         "[link:t](http://h/x) t (note) after"},
        {"link text dropped behind its note", " [link:t](http://h/x)<a href=\"x\">t (note)</a> after", true,
         "[link:t](http://h/x) (note) after"},
        {"unclosed script hides the rest", "<p>a</p><script>x</p>b", false, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the parser is made and in scope until the text has been taken, so the row's
        // value holds for both steps.
        ScopedDefaults defaults{{QStringLiteral("KXShowLinksInline"), c.linksInline}};
        auto p = parserFor(c.page);
        ASSERT_TRUE(p);
        // simplified() trims both ends and turns each run of white space into one blank.
        EXPECT_EQ(p->getTextContent().simplified(), c.simplified);
    }
}

TEST(KXParserText, KeepsBlanksAndCountsTheWordsAfterTheHead)
{
    auto p = parserFor("<html><head><title>one two</title></head><body>three <b>four</b> five</body></html>");
    // One blank per '>' of the head, nothing trimmed.
    EXPECT_EQ(p->getTextContent(), QStringLiteral("      three  four  five  "));
    // Only "three", "four" and "five" count; the two words of the title lie before the end of the
    // head.
    EXPECT_EQ(p->getWordCount(), 3);
    EXPECT_EQ(p->getCounter(), p->getLength());
}

TEST(KXParserText, ReadsPagesUpToTheSizeLimit)
{
    const struct {
        qsizetype size;
        qsizetype textSize;
    } cases[] = {{10000000, 9999998}, {10000001, 0}};
    // The limit itself is still read: 10000000 bytes are "<p>" and 9999997 letters, and the blank
    // for the '>' makes 9999998 characters. One byte more gives an empty text.
    for (const auto &c : cases) {
        auto p = parserFor("<p>" + QByteArray(c.size - 3, 'a'));
        EXPECT_EQ(p->getTextContent().size(), c.textSize) << c.size;
    }
}
