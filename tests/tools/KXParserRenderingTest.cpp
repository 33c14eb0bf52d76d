/*
 * Checks how page bytes become styled text in two steps. preProcessForGlassify() first rewrites
 * the parser's own bytes, adding line feeds, heading marks and inline notes;
 * getPostProcessedTextContent() then turns them into runs of text with fonts and colours. Both
 * depend on settings, which the tests put in place before the call. A heading is marked with as
 * many \x01 bytes as its level, and these marks stay in the text and in the heading list.
 */
#include "StderrCapture.h"
#include "ToolsTestSupport.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using toolstest::parserFor;

namespace {

const QString kLinks = QStringLiteral("KXShowLinksInline");
const QString kImages = QStringLiteral("KXShowImageAltTextInline");

QByteArray rendered(const QByteArray &page)
{
    auto p = parserFor(page);
    p->preProcessForGlassify();
    // The rewrite makes the page longer or shorter, and the length kept beside the bytes has to
    // follow.
    EXPECT_EQ(p->getLength(), p->getPageBytes().size());
    return p->getPageBytes();
}

}  // namespace

TEST(KXParserRendering, RewritesBlocksHeadingsAndTableCells)
{
    ScopedDefaults defaults;
    defaults.remove(kLinks);
    defaults.remove(kImages);
    // Opening tags that begin with "<p" get two line feeds in front, so "<param>" is treated like
    // a paragraph. The opening tag is put in small letters, while "</H1>" stays as it is. A
    // closing cell becomes a tab and a closing row a line feed; "<br/>" without a blank is left
    // alone.
    const struct {
        QByteArray page, bytes;
    } cases[] = {
        {"<P>x", "\n\n<p>x"},
        {"<pre>x</pre><param>", "\n\n<pre>x</pre>\n\n<param>"},
        {"<DIV>", "\n\n<div>"},
        {"a<br>b<BR />c<br/>d", "a\nb\nc<br/>d"},
        {"<H1>a</H1><h3></h3><h7>", "\n\x01<h1>a</H1>\n\x01\x01\x01<h3></h3>\n\x01\x01\x01\x01\x01\x01\x01<h7>"},
        {"<tr><td>a</td><td>b</TD></tr>", "<tr><td>a\t<td>b\t\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rendered(c.page), c.bytes) << c.page.toStdString();
}

TEST(KXParserRendering, WritesInlineNotesInFrontOfLinksAndImages)
{
    const struct {
        const char *name;
        bool links, images;
        QByteArray page, bytes;
    } cases[] = {
        {"links resolved against the base", true, false,
         "<head><base href=\"http://h/dir/\"></head><a href=\"/doc\">the doc</a><a href=\"#\">top</a><a href=\"\">e</a>"
         "<a href=\"./x\">x</a><a href=\"./\">d</a><img src=\"i.png\">",
         "<head><base href=\"http://h/dir/\"></head> [link:the doc](http://h/doc)<a href=\"/doc\">the doc</a><a "
         "href=\"#\">top</a><a href=\"\">e</a> [link:x](http://h/dir/x)<a href=\"./x\">x</a> [link:d](http://h/dir/)<a "
         "href=\"./\">d</a><img src=\"i.png\">"},
        {"image notes", false, true, "<p><img src=\"i.png\"><img src=\"j.png\" alt=\"J\"><a href=\"k\">k</a></p>",
         "\n\n<p> [image:no alt text]<img src=\"i.png\"> [image:J]<img src=\"j.png\" alt=\"J\"><a href=\"k\">k</a></p>"},
        {"non-ASCII note, the scan goes on behind it", true, false,
         "<a href=\"a\">caf\xc3\xa9</a><a href=\"b\">b</a>",
         " [link:caf\xc3\xa9](a)<a href=\"a\">caf\xc3\xa9</a> [link:b](b)<a href=\"b\">b</a>"},
        {"no notes", false, false, "<a href=\"a\">a</a><img src=\"i\">", "<a href=\"a\">a</a><img src=\"i\">"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case, and must exist before the page is rendered because the notes depend
        // on these two settings.
        ScopedDefaults defaults{{kLinks, c.links}, {kImages, c.images}};
        EXPECT_EQ(rendered(c.page), c.bytes);
    }
}

TEST(KXParserRendering, InsertsOnlyInsideThePage)
{
    // The counter stands at 2 and the inserted text is three bytes long, so an insertion at 0 or
    // at 2 itself moves it to 5 and it still points at "c". Position 3 equals the length and is
    // refused, so nothing can be appended this way. The literals are split because a, b and c are
    // hex digits and would be read as part of the \xa9 escape.
    const struct {
        qint32 at;
        QByteArray bytes;
        qint64 counter;
        bool refused;
    } cases[] = {
        {0, "N\xc3\xa9" "abc", 5, false},
        {2, "abN\xc3\xa9" "c", 5, false},
        {3, "abc", 2, true},
        {-1, "abc", 2, true},
        {1000, "abc", 2, true},
    };
    for (const auto &c : cases) {
        toolstest::ScannerProbe p("abc");
        // Two reads put the counter at 2, so a shift caused by the insertion can be seen.
        p.getNextByte();
        p.getNextByte();
        StderrCapture capture;
        p.insertIntoData(QString::fromUtf8("N\u00e9"), c.at);
        EXPECT_EQ(capture.text().contains(QStringLiteral("attempt to insert subdata at point beyond data")), c.refused);
        EXPECT_EQ(p.getPageBytes(), c.bytes) << c.at;
        EXPECT_EQ(p.getLength(), c.bytes.size());
        EXPECT_EQ(p.getCounter(), c.counter);
    }
}

TEST(KXParserRendering, SizesHeadingsBetweenHeadingAndTextSize)
{
    // Sizes fall in six equal steps from the heading size at level 1 to the text size at level 7:
    // from 25 to 13 the step is (25 - 13) / 6 = 2. A heading size below the text size holds for
    // every level. An unset size counts as 0, so 14 alone falls to 0 at level 7.
    const struct {
        QVariant heading, text;
        float sizes[7];
    } cases[] = {
        {25, 13, {25, 23, 21, 19, 17, 15, 13}},
        {12, 13, {12, 12, 12, 12, 12, 12, 12}},
        {QVariant(), QVariant(), {0, 0, 0, 0, 0, 0, 0}},
        {14, QVariant(), {14, 14.0f / 6 * 5, 14.0f / 6 * 4, 14.0f / 6 * 3, 14.0f / 6 * 2, 14.0f / 6, 0}},
    };
    // One parser without a page serves all the cases, so the sizes must come from the settings at
    // each call.
    KXParser p;
    for (const auto &c : cases) {
        ScopedDefaults defaults{{QStringLiteral("KXheadingsFontSize"), c.heading},
                                {QStringLiteral("KXtextFontSize"), c.text}};
        for (int level = 1; level <= 7; ++level)
            EXPECT_FLOAT_EQ(p.headingSizeForLevel(level), c.sizes[level - 1]) << level;
    }
}

TEST(KXParserRendering, StylesLinesAndCollectsHeadings)
{
    ScopedDefaults defaults;
    defaults.set(kLinks, false);
    auto p = parserFor(toolstest::fixture(QStringLiteral("render_page.html")));
    ASSERT_TRUE(p);
    p->preProcessForGlassify();
    const KXStyledText styled = p->getPostProcessedTextContent();
    EXPECT_EQ(styled.toPlainText(), QStringLiteral("\n\x01 Title\none\ntwo\n\nthree\n\x01\x01\x01\n\x01\x01 Sub\n"));
    // The list keeps the level marks but not the line ends. A heading without text is listed by
    // its marks alone.
    EXPECT_EQ(p->getHeadingList(), (QStringList{"\x01 Title", "\x01\x01\x01", "\x01\x01 Sub"}));
    // Each run is looked up by its exact text, line end included.
    const struct {
        QString text;
        qreal size;
        bool bold;
    } runs[] = {
        {"\x01 Title\n", 14, true}, {"one\n", 13, false}, {"three\n", 13, false},
        // An empty heading takes the first level's font.
        {"\x01\x01\x01\n", 14, true}, {"\x01\x01 Sub\n", 13.82, true},
    };
    for (const auto &expected : runs) {
        SCOPED_TRACE(expected.text.toStdString());
        const auto it = std::find_if(styled.runs().cbegin(), styled.runs().cend(),
                                     [&](const KXStyledText::Run &r) { return r.text == expected.text; });
        // Stops the test when no run has that text, since the iterator is dereferenced below.
        ASSERT_NE(it, styled.runs().cend());
        EXPECT_NEAR(it->format.font().pointSizeF(), expected.size, 0.001);
        EXPECT_EQ(it->format.font().bold(), expected.bold);
        EXPECT_EQ(it->format.foreground().color(), QColor(Qt::black));
    }
    for (const auto &r : styled.runs()) {
        // A run that is just a line feed carries no format, unlike one that ends a line of text.
        if (r.text == QLatin1String("\n")) {
            EXPECT_TRUE(r.format.properties().isEmpty());
        }
    }
    // The same bytes and settings give the same text again.
    EXPECT_EQ(p->getPostProcessedTextContent().toPlainText(), styled.toPlainText());
}

TEST(KXParserRendering, TakesFontsAndColoursFromTheSettings)
{
    const QStringList families = QFontDatabase::families();
    // Takes a family that is installed here, whichever it is, so that the test does not rely on a
    // certain font.
    const QString known = families.isEmpty() ? QString() : families.first();
    const struct {
        const char *name;
        QString family;
        bool styled;
    } cases[] = {{"known font", known, true}, {"unknown font", QStringLiteral("No Such Font Family 7"), false}};
    for (const auto &c : cases) {
        // Where no fonts are installed the first case cannot be set up and is passed over.
        if (c.family.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        ScopedDefaults defaults{{kLinks, false},
                                {QStringLiteral("KXheadingsFontName"), c.family},
                                {QStringLiteral("KXheadingsFontSize"), 25},
                                {QStringLiteral("KXtextFontSize"), 13},
                                {QStringLiteral("KXheadingsColourRed"), 1.0}};
        auto p = parserFor("<html><head></head><body><h2>Sub</h2><p>t</p></body></html>");
        p->preProcessForGlassify();
        const KXStyledText styled = p->getPostProcessedTextContent();
        // The level mark finds the heading's run; the paragraph's text does not begin with one.
        const auto heading = std::find_if(styled.runs().cbegin(), styled.runs().cend(),
                                          [](const KXStyledText::Run &r) { return r.text.startsWith(u'\x01'); });
        ASSERT_NE(heading, styled.runs().cend());
        // With an unknown family the heading loses its colour as well as its font, so a missing
        // foreground shows that no style was applied.
        EXPECT_EQ(heading->format.hasProperty(QTextFormat::ForegroundBrush), c.styled);
        if (c.styled) {
            // Level 2 lies one step below the heading size: 25 - (25 - 13) / 6 = 23.
            EXPECT_FLOAT_EQ(heading->format.font().pointSizeF(), 23);
            // Only the red part is set above; the green and blue parts count as 0.
            EXPECT_EQ(heading->format.foreground().color(), QColor::fromRgbF(1, 0, 0));
        }
    }
}
