/*
 * Checks the byte scanner under the parser, from counting words and finding tags to reading
 * attribute values and cleaning strings. Most scanning tests load bytes into a probe and follow
 * the order a caller needs: move into the next tag, recognise its name, then look for an
 * attribute. These steps share one cursor and the quote and comment flags, so a test checks where
 * the cursor stops as well as the result. The string helpers at the end are static and need no
 * scanner state.
 */
#include "HlvnXmlTag.h"
#include "ToolsTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using toolstest::ScannerProbe;

TEST(RobotByteScanner, CountsWordsOutsideTagsFromTheHeadEnd)
{
    // The apostrophe lies just above '&', so "c'd" is one word and the first row gives three. In
    // the row with a head end of 5, that offset is the '<' of "<b>", so "aa" and "bb" are left out
    // and "cc" alone counts.
    const struct {
        QByteArray bytes;
        qint32 endHead;
        qint32 words;
    } cases[] = {
        {"ab, c'd e", 0, 3},
        {"<p>one two</p>", 0, 2},
        {"<p class=\"many words here\">x</p>", 0, 1},
        // Nothing before the head's end counts.
        {"aa bb<b>cc", 5, 1},
        // Bytes from 128 up belong to words; '-' and '(' do too, the marks '!' to '&' part them.
        {"\xc3\xa9t\xc3\xa9 caf\xc3\xa9", 0, 2},
        {"1-2 (x)", 0, 2},
        {"a!b\"c#d$e%f&g", 0, 7},
    };
    for (const auto &c : cases) {
        ScannerProbe p(c.bytes, c.endHead);
        // Words are counted while bytes are read, so the count is complete only after the whole
        // page has gone by. A word that runs up to the last byte counts as well.
        p.readAll();
        EXPECT_EQ(p.getWordCount(), c.words) << c.bytes.toStdString();
    }
}

TEST(RobotByteScanner, CountsNothingInsideAComment)
{
    ScannerProbe p("<!-- x y z --><p>w");
    // Moving to the tag reads through the comment first. If its bytes counted, "x", "y" and "z"
    // would add to the single "w".
    ASSERT_TRUE(p.moveIntoNextTag());
    p.readAll();
    EXPECT_EQ(p.getWordCount(), 1);
}

TEST(RobotByteScanner, MovesIntoTheNextTagPassingCommentsAndDeclarations)
{
    const struct {
        QByteArray bytes;
        bool entered;
        char current;
        bool inComment;
    } cases[] = {
        {"<!-- x --><p>", true, 'p', false},
        {"<!DOCTYPE html><p>", true, 'p', false},
        {"text <b>", true, 'b', false},
        // One '-' after "<!" starts a comment, and that '-' may end it.
        {"<!->x<b>", true, 'b', false},
        {"<!--a---><i>", true, 'i', false},
        // A declaration is passed over by two bytes only: the tag inside CDATA is found.
        {"<![CDATA[<q>]]>", true, 'q', false},
        {"<!-- never closed <p>", false, 0, true},
        {"no tags at all", false, 0, false},
        {"<", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        ScannerProbe p(c.bytes);
        EXPECT_EQ(p.moveIntoNextTag(), c.entered);
        if (c.entered) {
            EXPECT_EQ(p.current(), c.current);
            // The position passed is one beyond the first byte of the name. In "text <b>" the '<'
            // is at 5 and the 'b' at 6, so the position is 7 and 7 - 2 leads back to the '<'.
            EXPECT_EQ(p.getPageBytes().at(p.getLastTagPassed() - 2), '<');
        }
        // Checked after a failed move too: a comment that never closes leaves the flag set, while
        // a page without tags leaves it clear.
        EXPECT_EQ(p.scriptOrComment(), c.inComment);
    }
}

TEST(RobotByteScanner, RecognisesTagNames)
{
    using Recogniser = bool (RobotByteScanner::*)();
    const struct {
        QByteArray bytes;  // from the first byte after '<'
        Recogniser recogniser;
        bool expected;
        // Where the cursor rests afterwards, on failure as well. "aside" stops at the 's' that did
        // not fit, while "iframe" tested as a frame tag stays on its first byte. A recogniser that
        // fails may therefore have used up bytes, and a second one cannot count on starting at the
        // name.
        char current;
    } cases[] = {
        {"A href", &RobotByteScanner::isThisAnATag, true, ' '},
        {"a\thref", &RobotByteScanner::isThisAnATag, true, '\t'},
        {"  a href", &RobotByteScanner::isThisAnATag, true, ' '},
        // "area": true with its last letter current.
        {"area href", &RobotByteScanner::isThisAnATag, true, 'a'},
        {"AREA", &RobotByteScanner::isThisAnATag, true, 'A'},
        {"a>", &RobotByteScanner::isThisAnATag, false, '>'},
        {"abbr", &RobotByteScanner::isThisAnATag, false, 'b'},
        {"aside", &RobotByteScanner::isThisAnATag, false, 's'},
        {"img src", &RobotByteScanner::isThisAnImgTag, true, ' '},
        {"iframe", &RobotByteScanner::isThisAnImgTag, false, 'f'},
        {"iframe", &RobotByteScanner::isThisAFrameTag, false, 'i'},
        {"FRAME>", &RobotByteScanner::isThisAFrameTag, true, '>'},
        {"head>", &RobotByteScanner::isThisAHeadTag, true, '>'},
        {"header>", &RobotByteScanner::isThisAHeadTag, false, 'e'},
        {"script>", &RobotByteScanner::isThisAScriptTag, true, '>'},
        {"scripts", &RobotByteScanner::isThisAScriptTag, false, 's'},
        {"base href", &RobotByteScanner::isThisABaseTag, true, ' '},
        {"base>", &RobotByteScanner::isThisABaseTag, false, '>'},
        {"link\nrel", &RobotByteScanner::isThisALinkTag, true, '\n'},
        // The byte after an end-script name is read, not tested.
        {"/script>", &RobotByteScanner::isThisEndScriptTag, true, '>'},
        {"/scriptx", &RobotByteScanner::isThisEndScriptTag, true, 'x'},
        {"/style>", &RobotByteScanner::isThisEndScriptTag, false, 't'},
        {"/script", &RobotByteScanner::isThisEndScriptTag, false, 't'},
        {"img", &RobotByteScanner::isThisAnImgTag, false, 'g'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        ScannerProbe p(c.bytes);
        // Recognisers test the byte already read before they read on, so the first byte has to be
        // loaded.
        p.start();
        // The inner parentheses are needed, since a call binds tighter than the .* operator.
        EXPECT_EQ((p.*c.recogniser)(), c.expected);
        EXPECT_EQ(p.current(), c.current);
    }
}

TEST(RobotByteScanner, FindsTheStartOfHrefValues)
{
    const struct {
        QByteArray tag;
        bool found;
        char current;
        // Tell which quote opened the value, and so which one will end it. With an empty value the
        // cursor is already on the closing quote and the flag is still set.
        bool quotes, singleQuotes;
    } cases[] = {
        {"<a href=\"x\">", true, 'x', true, false},
        {"<a href=\"\">", true, '"', true, false},
        {"<a href=x>", true, 'x', false, false},
        {"<a href='x'>", true, 'x', false, true},
        {"<a class=y HREF = \"z\">", true, 'z', true, false},
        {"<a href=\n\"x\">", true, 'x', true, false},
        // The byte before the name must be white space, a control byte or a non-ASCII byte.
        {"<a data-href=\"x\">", false, 0, false, false},
        {"<a \x80href=x>", true, 'x', false, false},
        // Nothing checks for '=': the value of hreflang starts at its 'l'.
        {"<a hreflang=\"en\" href=\"x\">", true, 'l', false, false},
        {"<a name=\"n\">", false, 0, false, false},
        {"<a href", false, 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        ScannerProbe p(c.tag);
        ASSERT_TRUE(p.moveIntoNextTag());
        // Needed for its effect on the cursor too: the search for the attribute goes on from
        // behind the tag's name.
        ASSERT_TRUE(p.isThisAnATag());
        EXPECT_EQ(p.moveToStartOfUrl(), c.found);
        // Without a value the cursor and flags are left unchecked.
        if (!c.found)
            continue;
        EXPECT_EQ(p.current(), c.current);
        EXPECT_EQ(p.insideQuotes(), c.quotes);
        EXPECT_EQ(p.insideSingleQuotes(), c.singleQuotes);
    }
}

TEST(RobotByteScanner, FindsSrcAndAltValuesInsideAnyWord)
{
    enum Finder { Src, Alt };
    const struct {
        QByteArray tag;
        Finder finder;
        bool found;
        char current;
        // Means double quotes only, so the rows with single quotes expect false.
        bool quotes;
    } cases[] = {
        {"<img src=\"x.png\">", Src, true, 'x', true},
        {"<img src=x.png>", Src, true, 'x', false},
        {"<img src = 'x'>", Src, true, 'x', false},
        // "srcset" before "src" is taken as the source; so is any word holding "src".
        {"<img srcset=\"a.png 2x\" src=\"b.png\">", Src, true, 'a', true},
        {"<img data-src=\"d\">", Src, true, 'd', true},
        {"<img alt=\"y\">", Src, false, 0, false},
        {"<img src=>", Src, false, 0, false},
        {"<img alt=\"A\">", Alt, true, 'A', true},
        {"<img ALT = 'C'>", Alt, true, 'C', false},
        {"<img alt=\"\">", Alt, true, '"', true},
        {"<img alt=foo>", Alt, false, 0, false},
        // "salt" in a file name is taken for the attribute, and its '.' ends the search.
        {"<img src=\"salt.png\" alt=\"B\">", Alt, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        ScannerProbe p(c.tag);
        ASSERT_TRUE(p.moveIntoNextTag());
        ASSERT_TRUE(p.isThisAnImgTag());
        // Both finders start from the same place behind "img", but they differ on bare values:
        // src=x.png is found and alt=foo is not.
        EXPECT_EQ(c.finder == Src ? p.moveToStartOfSrc() : p.digOutAlt(), c.found);
        if (c.found) {
            EXPECT_EQ(p.current(), c.current);
            EXPECT_EQ(p.insideQuotes(), c.quotes);
        }
    }
}

TEST(RobotByteScanner, ReadsTagsAnySlashMakingThemClosing)
{
    // The text of a tag is cut at 1000 characters: here "x " and 998 times 'y' are kept, and the
    // tag still counts as read.
    const QByteArray longTag = "<x " + QByteArray(1100, 'y') + ">";
    const struct {
        QByteArray bytes;
        bool read;
        QString text;
        // True for a slash anywhere in the tag, even inside a value such as "/x". A slash at
        // either end is taken off the text, one in the middle stays, and the blank before a final
        // slash is kept.
        bool closing;
    } cases[] = {
        {"<br/>", true, "br", true},
        {"</loc>", true, "loc", true},
        {"<p class=x>", true, "p class=x", false},
        {"<a href=\"/x\">", true, "a href=\"/x\"", true},
        {"<img src=x />", true, "img src=x ", true},
        {"<caf\xc3\xa9>", true, QString::fromUtf8("caf\u00e9"), false},
        {"<unterminated", false, "", false},
        {longTag, true, QString::fromLatin1(longTag.mid(1, 1000)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        ScannerProbe p(c.bytes);
        const auto tag = p.getTag(false);
        // A tag without its '>' gives a null pointer, so the text is compared only when there is a
        // tag.
        ASSERT_EQ(tag != nullptr, c.read);
        if (!tag)
            continue;
        EXPECT_EQ(tag->getData(), c.text);
        EXPECT_EQ(tag->isClosing(), c.closing);
    }
}

TEST(RobotByteScanner, PullsOutTheQuotedValueAfterTheFirstKey)
{
    // A double quote after the key is preferred to a single one, which is why content='a "b"'
    // gives b. A value without quotes gives an empty string, and one whose closing quote is absent
    // runs to the end of the tag.
    const struct {
        QString tag;
        bool content;
        QString value;
    } cases[] = {
        {"link rel=\"canonical\" href=\"http://x/\"", false, "http://x/"},
        // The first occurrence of the key anywhere counts.
        {"a data-href=\"x\" href=\"y\"", false, "x"},
        {"a HREF='q'", false, "q"},
        {"meta name=\"d\" content='a \"b\"'", true, "b"},
        {"meta name=x content=plain", true, ""},
        {"meta CONTENT=\"open", true, "open"},
        {"meta name=\"d\"", true, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.content ? RobotByteScanner::pullOutMetaDescription(c.tag) : RobotByteScanner::pullOutHref(c.tag),
                  c.value)
            << c.tag.toStdString();
}

TEST(RobotByteScanner, UnescapesTheCommonReferencesInOrderThenTheRest)
{
    // The row with "&#233;" shows the full decoder at work: the "&#" brings it in, and it then
    // decodes "&eacute;" in the same string, which stays as it is when it stands alone.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a &AMP; b", "a & b"},
        // "&amp;" goes first, so a doubly escaped less-than sign comes out as '<'.
        {"&amp;lt;b&amp;gt;", "<b>"},
        {"&#233;t&eacute;", QString::fromUtf8("\u00e9t\u00e9")},
        // Without "&#" the full decoder is not asked.
        {"&eacute;", "&eacute;"},
        {"&pound;5&nbsp;x", QString::fromUtf8("\u00a35 x")},
        {"&QUOT;q&apos;", "\"q'"},
        {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RobotByteScanner::unescapeEntities(c.in), c.out) << c.in.toStdString();
}

TEST(RobotByteScanner, TrimsBytesInPlace)
{
    const struct {
        const char *in;
        char character;  // 0: white space
        const char *out;
    } cases[] = {
        {"x''", '\'', "x"},
        {"'''", '\'', ""},
        {"''x'y''", '\'', "x'y"},
        {" \t x \r\n", 0, "x"},
        // Signed bytes: 128 to 255 count as below 33.
        {"\x80x\xc3\xa9", 0, "x"},
        {"\x80\xff", 0, ""},
        {"a b", 0, "a b"},
    };
    for (const auto &c : cases) {
        // The trimming functions write into their argument and a string literal must not be
        // changed, so each input is copied first. An input and its ending zero have to fit in
        // these 32 bytes.
        char buffer[32];
        std::strcpy(buffer, c.in);
        if (c.character)
            RobotByteScanner::trimThisCharacter(c.character, buffer);
        else
            RobotByteScanner::trimWhitespaceFromUrl(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(RobotByteScanner, ComparesIgnoringCaseAndOneTrailingSlash)
{
    // One slash at most is ignored on each side: "a//" still ends in a slash after that and
    // differs from "a", while "/" becomes empty and equals "".
    const struct {
        QString a, b;
        bool equal;
    } cases[] = {
        {"A/B/", "a/b", true}, {"a/b", "A/B/", true}, {"x/", "x/", true}, {"a", "a//", false},
        {"", "x", false},      {"", "/", true},       {"ab", "a", false}, {"a/", "b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RobotByteScanner::compareIgnoringTrailingSlash(c.a, c.b), c.equal)
            << c.a.toStdString() << " | " << c.b.toStdString();
    // Each escape is the character's code in hexadecimal: 20 for the blank, 7B and 7D for the
    // braces.
    EXPECT_EQ(RobotByteScanner::addPercentEscapesBrief(QStringLiteral("a b{c}")), QStringLiteral("a%20b%7Bc%7D"));
}
