#include "HlvnParser.h"
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using parsingtest::fixture;
using parsingtest::ScopedDefaults;

namespace {

struct Link {
    QString url;
    QString text;
    bool nofollow = false;
    bool operator==(const Link &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Link &l)
{
    return os << "{" << l.url.toStdString() << " | " << l.text.toStdString() << " | " << l.nofollow << "}";
}

std::vector<Link> links(HlvnParser &p)
{
    std::vector<Link> out;
    while (auto u = p.getNextHref())
        out.push_back({*u, p.getLinkText(), p.lastLinkWasNofollow()});
    return out;
}

std::unique_ptr<HlvnParser> parseFixture(const char *file, bool images = false, bool seo = true)
{
    return HlvnParser::initWithData(fixture(file), seo, false, images, HsEncoding::UTF8, false);
}

}  // namespace

// Each fixture page shows one rule; the table gives the links it must yield, in order.
TEST(HtmlPass, LinksOfFixturePages)
{
    ScopedDefaults defaults{{"linkedFiles", true}, {"formActions", true}};
    const struct {
        const char *file;
        bool images;
        std::vector<Link> expected;
    } cases[] = {
        {"head_facts.html", false, {{"http://example.com/de/", "[linked file]"}, {"page.html", "Page"}}},
        {"head_canonical_after_href.html",
         false,
         {{"http://example.com/not-canonical.html", "[linked file]"}, {"x.html", "x"}}},
        // An unquoted href in a head link tag gives no linked file.
        {"head_canonical_unquoted.html", false, {{"x.html", "x"}}},
        {"nofollow.html",
         false,
         {{"first.html", "First", true},
          {"second.html", "Second", false},
          {"third.html", "Third", true},
          {"fourth.html", "Fourth", false}}},
        {"alt_texts.html", false, {{"pic.html", "[alt]: A picture"}, {"plain.html", "Plain text"}}},
        {"linked_files.html",
         false,
         {{"style.css", "[linked file]"},
          {"favicon.ico", "[linked file]"},
          {"head.js", "[linked file]"},
          {"quoted-single.js", "[linked file]"},
          {"body.js", "[linked file]"},
          {"page.html", "Page"},
          {"late.css", "[linked file]"}}},
        // Frames, but neither the iframe nor (with image checking off) the image.
        {"frames.html", false, {{"left.html", ""}, {"right.html", ""}}},
        {"entities.html", false, {{"a.html?x=1&y=2", QString::fromUtf8("Caf\u00e9 <b>")}}},
        {"comments.html", false, {{"visible.html", "Visible"}, {"after.html", "After"}}},
        {"scripts.html",
         false,
         {{"real.html", "Real"}, {"self-closing.js", "[linked file]"}, {"after-self-closing.html", "After"}}},
        // srcset after src: src then the candidates; srcset first: the candidates (deduplicated) then src.
        {"images_srcset.html",
         true,
         {{"src-first.png", ""},
          {"a.png", ""},
          {"b.png", ""},
          {"c.png", "[alt]: Picture"},
          {"d.png", "[alt]: Picture"},
          {"src-last.png", "[alt]: Picture"},
          {"x.html", "x"}}},
        // An unquoted area href whole; "action=" inside a form action's URL is part of the URL.
        {"area_form.html",
         false,
         {{"area/unquoted.html", "[alt]: Area alt"}, {"/submit?action=save", "form action"}, {"x.html", "x"}}},
        // Unquoted href; href glued to the previous quote is not seen; spaces inside the quotes are
        // trimmed; "<<a" starts no anchor; upper case works; an image inside an anchor takes the
        // anchor's URL into its own record.
        {"anchor_attributes.html",
         true,
         {{"unquoted.html", "Unquoted"},
          {"spaced.html", "Spaced"},
          {"UPPER.HTML", "Upper"},
          {"two.html", "[alt]: inner"},
          {"inside.png", "[alt]: inner"}}},
        {"head_without_end.html", false, {{"style.css", "[linked file]"}, {"one.html", "One"}}},
    };
    for (const auto &c : cases) {
        auto p = parseFixture(c.file, c.images);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(links(*p), c.expected) << c.file;
        // After the last link the iterator stays at its end.
        EXPECT_FALSE(p->getNextHref().has_value()) << c.file;
        EXPECT_EQ(p->getLinkText(), "") << c.file;
        EXPECT_FALSE(p->lastLinkWasNofollow()) << c.file;
    }
}

// Text that begins the word "href" must not carry its partial match past the tag that follows: the
// next anchor's href is read whole, by the fast path and byte by byte alike.
TEST(HtmlPass, HrefBegunInTextLeavesTheNextAnchorWhole)
{
    const std::vector<Link> after{{"/after", "After"}};
    const struct {
        const char *name;
        QByteArray page;
        std::vector<Link> expected;
    } cases[] = {
        {"anchor text ends in h", R"(<a name="x">a h</a><a href="/after">After</a>)", after},
        {"anchor text ends in hr", R"(<a name="x">a hr</a><a href="/after">After</a>)", after},
        {"anchor text ends in hre", R"(<a name="x">a hre</a><a href="/after">After</a>)", after},
        {"anchor text ends in href", R"(<a name="x">no href</a><a href="/after">After</a>)", after},
        {"href inside the anchor text", R"(<a name="x">an href here</a><a href="/after">After</a>)", after},
        {"href then another tag inside the anchor", R"(<a name=x>the href <b>b</b></a><a href="/after">After</a>)",
         after},
        {"next anchor spelled with new lines", "<a name=x>no href</a>\n<A\nHREF='/after'>After</A>", after},
        {"anchor with an href ends in hre",
         R"(<a href="/first">see hre</a><a href="/after">After</a>)",
         {{"/first", "see hre"}, {"/after", "After"}}},
        {"unquoted href before text ending in h", R"(<a href=/first>a h</a><a href=/after>After</a>)",
         {{"/first", "a h"}, {"/after", "After"}}},
        {"href in text outside anchors", R"(<p>see href</p><a href="/after">After</a><p>h</p>)", after},
        {"href between two anchors",
         R"(<a href="/a">A</a> href <a href="/b">B</a>)",
         {{"/a", "A"}, {"/b", "B"}}},
    };
    for (const bool fastPath : {true, false}) {
        HlvnParser::setFastPathForTesting(fastPath);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fastPath ? " (fast path)" : " (byte by byte)"));
            auto p = HlvnParser::initWithData(c.page, true, false, false, HsEncoding::UTF8, false);
            ASSERT_TRUE(p);
            EXPECT_EQ(links(*p), c.expected);
        }
    }
    HlvnParser::setFastPathForTesting(true);
}

TEST(HtmlPass, SwitchedOffLinkedFilesAndFormsLeaveEmptyRecords)
{
    auto p = parseFixture("linked_files.html");
    ASSERT_TRUE(p);
    EXPECT_EQ(links(*p), std::vector<Link>({{"page.html", "Page"}}));
    // The records are still closed, without URLs.
    EXPECT_GT(p->getCollection().size(), 1);

    auto form = parseFixture("area_form.html");
    ASSERT_TRUE(form);
    EXPECT_EQ(links(*form), std::vector<Link>({{"area/unquoted.html", "[alt]: Area alt"}, {"x.html", "x"}}));
}

TEST(HtmlPass, TrimWhitespaceSetting)
{
    const QByteArray page = "<a href=\" spaced.html \">S</a><a href=\"'quoted'\">Q</a>";
    {
        auto p = HlvnParser::initWithData(page, true, false, false, HsEncoding::UTF8, false);
        ASSERT_TRUE(p);
        EXPECT_EQ(links(*p), std::vector<Link>({{"spaced.html", "S"}, {"quoted", "Q"}}));
    }
    {
        ScopedDefaults defaults{{"trimWhitespace", false}};
        auto p = HlvnParser::initWithData(page, true, false, false, HsEncoding::UTF8, false);
        ASSERT_TRUE(p);
        // Spaces are already gone with the value's own trimming; the quotes stay.
        EXPECT_EQ(links(*p), std::vector<Link>({{"spaced.html", "S"}, {"'quoted'", "Q"}}));
    }
}

TEST(HtmlPass, ImagesAndNofollow)
{
    // With image checking on, an anchor marked nofollow that holds an image loses the mark with its URL.
    const QByteArray page =
        "<a rel=\"nofollow\" href=\"a.html\"><img src=\"i.png\"></a><a href=\"b.html\">b</a>";
    auto p = HlvnParser::initWithData(page, true, false, true, HsEncoding::UTF8, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(links(*p), std::vector<Link>({{"a.html", "", false}, {"i.png", "", false}, {"b.html", "b", false}}));
}

TEST(HtmlPass, HeadFacts)
{
    const struct {
        const char *file;
        bool seo;
        QString title, description, keywords, canonical;
        std::optional<QString> base;
        bool noindex, nofollow;
    } cases[] = {
        {"head_facts.html", true, "First linesecond line & more", "The real description", "alpha, beta",
         "http://example.com/canonical.html", QString("http://example.com/base/"), false, false},
        {"head_facts.html", false, "First linesecond line & more", "", "", "http://example.com/canonical.html",
         QString("http://example.com/base/"), false, false},
        {"head_canonical_after_href.html", true, "T", "", "", "", std::nullopt, false, false},
        // Unquoted canonical href: spaces dropped, the self-closing slash kept.
        {"head_canonical_unquoted.html", true, "T", "", "", "http://example.com/u.html/", std::nullopt, false,
         false},
        {"head_robots.html", true, "Robots", "", "", "", std::nullopt, true, true},
        {"head_robots.html", false, "Robots", "", "", "", std::nullopt, false, false},
        // A header element inside the head does not end it.
        {"head_with_header_element.html", true, "Header test", "after the header", "", "", std::nullopt, false,
         false},
        {"entities.html", true, QString::fromUtf8("Fish & Chips \u00e9\u00e9A \u2026 &foo; &amp"), "", "", "",
         std::nullopt, false, false},
        {"upper_case_links.html", true, "", "", "", "", std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        auto p = parseFixture(c.file, false, c.seo);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(p->getTitle(), c.title) << c.file;
        EXPECT_EQ(p->getDescription(), c.description) << c.file;
        EXPECT_EQ(p->getKeywords(), c.keywords) << c.file;
        EXPECT_EQ(p->getCanonical(), c.canonical) << c.file;
        EXPECT_EQ(p->getBaseHref(), c.base) << c.file;
        EXPECT_EQ(p->getHeadContainsNoindex(), c.noindex) << c.file;
        EXPECT_EQ(p->getHeadContainsNofollow(), c.nofollow) << c.file;
    }
}

TEST(HtmlPass, ValueBuffersKeep998Bytes)
{
    const struct {
        const char *file;
        QString title;
    } cases[] = {
        {"title_997.html", QString(997, u'x')},
        {"title_998.html", QString(998, u'x')},
        {"title_999.html", QString(998, u'x')},
        // The 998th byte is the first half of a two-byte character: the cut falls before it and the
        // title stays UTF-8 (no Latin-1 fallback for the whole value).
        {"title_utf8_cut.html", QString(997, u'x')},
        {"title_utf8_cut_no_charset.html", QString(997, u'x')},
    };
    for (const auto &c : cases) {
        auto p = parseFixture(c.file);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(p->getTitle(), c.title) << c.file;
    }

    // A 1200-byte href keeps its first 998 bytes.
    const QByteArray page = "<a href=\"" + QByteArray(1200, 'u') + "\">long</a>";
    auto p = HlvnParser::initWithData(page, true, false, false, HsEncoding::UTF8, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getNextHref(), QString(998, u'u'));
}

TEST(HtmlPass, Headings)
{
    {
        auto p = parseFixture("headings.html");
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->getHeadings().has_value());  // "headingLevelMax" absent reads 0
    }
    const struct {
        int max;
        QStringList headings;
    } cases[] = {
        {2, {"Mainheading", "\tSecond level"}},
        {4, {"Mainheading", "\tSecond level", "\t\tThird level", "\t\t\tFourth & last"}},
    };
    for (const auto &c : cases) {
        ScopedDefaults defaults{{"headingLevelMax", c.max}};
        auto p = parseFixture("headings.html");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getHeadings(), c.headings) << c.max;
        auto noSeo = parseFixture("headings.html", false, false);
        EXPECT_FALSE(noSeo->getHeadings().has_value());
    }
}

TEST(HtmlPass, TextAndWords)
{
    const struct {
        const char *file;
        bool consolidate, ignoreNav, includeAlt;
        QString text;
        qint64 words;
    } cases[] = {
        {"text_words.html", false, false, false, "one two  three  four  R&D it's - ok  menu words  x", 12},
        {"text_words.html", true, false, false, "one two three four R&D it's - ok menu words x", 12},
        // Ignored navigation leaves the text but still counts its words.
        {"text_words.html", true, true, false, "one two three four R&D it's - ok x", 12},
        {"alt_texts.html", false, false, false, "Before   after  Plain text", 4},
        {"alt_texts.html", false, false, true, "Before A picture  after  Plain text", 4},
        {"headings.html", true, false, false, "Main heading Second level Third level Fifth level Fourth & last x",
         12},
        // The head's "body" word does not reach the text when "</head><body>" touch.
        {"head_facts.html", false, false, false, "Page", 1},
        {"frames.html", false, false, false, "", 0},
    };
    for (const auto &c : cases) {
        ScopedDefaults defaults{{"parserContentConsolidateWhitespace", c.consolidate},
                                {"parserContentIgnoreNav", c.ignoreNav},
                                {"parserContentIncludeAltText", c.includeAlt}};
        auto p = parseFixture(c.file);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(p->getTextContent(), c.text) << c.file;
        EXPECT_EQ(p->getWordCount(), c.words) << c.file;
        ASSERT_TRUE(p->getTextContentAsData().has_value());
    }
}

TEST(HtmlPass, SurvivesHostileBytes)
{
    // Unterminated constructs at the very end, NUL bytes and high bytes.
    const QByteArray pages[] = {
        "<a href=\"",
        "<a href=x",
        "<a href",
        "<a href=\"x\">text",
        "<!-- <a href=\"x\">",
        "<script src=\"<a href=",
        QByteArray("<a href=\"\0\">\0</a>", 16),
        "<a href=\"\xff\xfe\">\xc3</a><title>\xe9",
        "<<<<<<<<a href>>>>>>>>",
        "<head><title>" + QByteArray(5000, 'x') + "<a href=y>",
        "<img alt=\"" + QByteArray(3000, 'a') + "\"><a href=z>",
    };
    for (const QByteArray &page : pages) {
        for (bool images : {false, true}) {
            auto p = HlvnParser::initWithData(page, true, false, images, 0, false);
            if (!p)
                continue;
            while (p->getNextHref())
                p->getLinkText();
            EXPECT_LE(p->getTextContentAsData().value_or(QByteArray()).size(), page.size());
        }
    }
}
