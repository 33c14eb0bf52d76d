/*
 * Checks the entity name lookup, which answers 0 for a name it does not know, and the decoder,
 * which replaces the references it can resolve and keeps the rest as written.
 */
#include "HtmlEntities.h"

#include <gtest/gtest.h>

TEST(HtmlEntities, KnowsTheWholeHtml4Set)
{
    EXPECT_EQ(HtmlEntities::namedCount(), 252);
    // One from each group, and names that differ only in case.
    EXPECT_EQ(HtmlEntities::codePointForName(u"nbsp"), 0xA0u);
    // Case selects the character: yuml is 255 while Yuml is 376, so a lookup that folds case would
    // break one of the two.
    EXPECT_EQ(HtmlEntities::codePointForName(u"yuml"), 0xFFu);
    EXPECT_EQ(HtmlEntities::codePointForName(u"Yuml"), 0x178u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"thetasym"), 977u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"diams"), 9830u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"euro"), 8364u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"Prime"), 8243u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"prime"), 8242u);
    // Not HTML 4.
    EXPECT_EQ(HtmlEntities::codePointForName(u"apos"), 0u);
    EXPECT_EQ(HtmlEntities::codePointForName(u"AMP"), 0u);
}

TEST(HtmlEntities, DecodesReferences)
{
    // Decoding is a single pass: "&&amp;amp;" becomes "&&amp;", and that result is not decoded
    // again. 1114112 is one above the last Unicode code point, 0x10FFFF.
    const struct {
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"a&amp;b", u"a&b"},
        {u"&lt;b&gt; &quot;x&quot;", u"<b> \"x\""},
        {u"caf&eacute; &Eacute;", u"caf\u00e9 \u00c9"},
        {u"&#233;&#xE9;&#XE9;&#x41;", u"\u00e9\u00e9\u00e9A"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#32;", u" "},
        // Left as written: unknown, unterminated, empty, out of range, surrogate, NUL.
        {u"&foo; &amp &; &#; &#x; &#1114112; &#xD800; &#0;", u"&foo; &amp &; &#; &#x; &#1114112; &#xD800; &#0;"},
        {u"&&amp;amp;", u"&&amp;"},
        {u"&thetasymx;", u"&thetasymx;"},
        {u"trailing &", u"trailing &"},
        {u"&#99999999999999999999;", u"&#99999999999999999999;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlEntities::unescape(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(HtmlEntities, TextWithoutAmpersandIsTheSameObject)
{
    // Built at run time, so the string owns a buffer and the sharing test below can tell a copy
    // from the same data.
    const QString text = QString::number(42) + QStringLiteral(" plain");
    const QString out = HtmlEntities::unescape(text);
    EXPECT_TRUE(out.isSharedWith(text));
}
