/*
 * Walks pages, URL lists, sitemaps and nested elements and checks what comes out, in which order
 * and with which texts and flags. The calls for the next value share one read position and a walk
 * ends with an unset value, or with null for items. Text and flags belong to the value returned
 * last, so they are read before the next call, and reset() begins another walk over the same
 * bytes. The last test checks the page that comes back with a base element and styled anchors
 * written into it.
 */
#include "HlvnDbItem.h"
#include "HlvnXmlTag.h"
#include "ToolsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using toolstest::parserFor;
using toolstest::ScannerProbe;

namespace {

// One step of a walk. The flags default to false so that expected rows can leave them out, as
// {"y", "Y"} does.
struct Found {
    QString value;
    QString text;
    bool image = false;
    bool nofollow = false;
    bool operator==(const Found &) const = default;
};

// Lets a failed comparison print the values. It stands in the namespace of Found because the test
// library finds it through the argument's type.
std::ostream &operator<<(std::ostream &os, const Found &f)
{
    return os << "{" << f.value.toStdString() << ", " << f.text.toStdString() << ", " << f.image << ", " << f.nofollow
              << "}";
}

// The window's walk: every value with its text and flags.
QList<Found> walk(KXParser &p, bool images, bool trim)
{
    QList<Found> found;
    p.reset();
    while (const auto value = p.getNextHref(images, trim)) {
        const bool nofollow = p.lastLinkWasNofollow();
        const QString text = p.getLinkText().value_or(QStringLiteral("<none>"));
        found.append({*value, text, p.getlastWasImg(), nofollow});
    }
    return found;
}

}  // namespace

TEST(KXParserIteration, WalksLinksFramesAndImagesWithTheirTexts)
{
    const struct {
        const char *name;
        QByteArray page;
        bool images, trim, followNofollow;
        // For an image the text comes from what follows the src value, so an alt in front of it
        // gives an empty text. A frame source has its blank escaped, while an anchor's address
        // keeps it. A zref gives the fixed text "MCMS zref" in place of its value.
        QList<Found> expected;
    } cases[] = {
        {"nofollow read per anchor", "<a href=\"x\" rel=\"nofollow\">t</a>", false, false, true, {{"x", "t", false, true}}},
        {"nofollow not read", "<a href=\"x\" rel=\"nofollow\">t</a>", false, false, false, {{"x", "t", false, false}}},
        {"empty value is a value", "<a href=\"\">e</a>", false, false, false, {{"", "e"}}},
        {"anchor without href passed", "<a name=\"n\">x</a><a href=\"y\">Y</a>", false, false, false, {{"y", "Y"}}},
        {"zref", "<a zref=\"z\">z</a>", false, false, false, {{"MCMS zref", "z"}}},
        {"alt before src", "<img alt=\"A\" src=\"x.png\">", true, false, false, {{"x.png", "", true}}},
        {"alt after src", "<img src=\"x.png\" alt=\"A\">", true, false, false, {{"x.png", "A", true}}},
        {"images not asked", "<img src=\"x.png\" alt=\"A\">", false, false, false, {}},
        {"image inside an anchor",
         "<a href=\"u\">Go<img src=\"y.png\" alt=\"Y\"></a>",
         true,
         false,
         false,
         {{"u", "GoY"}, {"y.png", "Y", true}}},
        {"frame source escaped", "<frame src=\"a b.html\">", false, false, false, {{"a%20b.html", ""}}},
        {"anchor keeps its blank", "<a href=\"a b.html\">k</a>", false, false, false, {{"a b.html", "k"}}},
        {"trimmed", "<a href=\"x \">t</a>", false, true, false, {{"x", "t"}}},
        {"not trimmed", "<a href=\"x \">t</a>", false, false, false, {{"x ", "t"}}},
        {"script passed over",
         "<script>document.write('<a href=\"s\">')</script><a href=\"after\">A</a>",
         false,
         false,
         false,
         {{"after", "A"}}},
        {"link and iframe give nothing",
         "<link href=\"l.css\"><iframe src=\"i.html\"></iframe><a href=\"k\">K</a>",
         true,
         false,
         false,
         {{"k", "K"}}},
        // The data ends before the anchor's text does: no text.
        {"area", "<map><area href=\"m.html\" alt=\"M\"></map>", false, false, false, {{"m.html", "<none>"}}},
        // Any '/' followed by 'a' inside a tag ends the anchor's text.
        {"text ends at slash a", "<a href=\"x\">About <span data-u=\"/about\">us</span></a>", false, false, false,
         {{"x", "About"}}},
        {"unclosed anchor ends at the next", "<a href=\"1\">one<a href=\"2\">two</a>", false, false, false,
         {{"1", "one"}, {"2", "two"}}},
        {"entities in values", "<a href=\"?a=1&amp;b=2\">R&amp;D</a>", false, false, false, {{"?a=1&b=2", "R&D"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = parserFor(c.page, false, c.followNofollow);
        ASSERT_TRUE(p);
        EXPECT_EQ(walk(*p, c.images, c.trim), c.expected);
    }
}

TEST(KXParserIteration, ReadsElementTexts)
{
    // Blanks around a text go, blanks inside it stay, even two in a row. An image within the
    // element adds "[linked img]", followed by a colon and the alt text if it has one.
    const struct {
        QByteArray page;
        QString expected;
    } cases[] = {
        {"<title> Hello  World </title>", "Hello  World"},
        {"<p>x<img src=a alt=\"Z\"></p>", "x[linked img]:Z"},
        {"<p>x<img src=a></p>", "x[linked img]"},
        {"<p>R&amp;D\n</p>", "R&D"},
    };
    for (const auto &c : cases) {
        ScannerProbe p(c.page);
        // Moves into the first tag; getData() then reads the text that belongs to it.
        ASSERT_TRUE(p.getTag(false));
        EXPECT_EQ(p.getData(), c.expected) << c.page.toStdString();
    }
    // Image texts carry their markers.
    auto image = parserFor("<img src=\"i.png\" alt=\"\"><img src=\"j.png\" alt=\"J\">");
    image->reset();
    ASSERT_EQ(image->getNextHref(true, false), QStringLiteral("i.png"));
    // An empty alt is reported like a missing one, with a fixed phrase.
    EXPECT_EQ(image->getData(), QStringLiteral("[img src]:no alt text"));
    ASSERT_EQ(image->getNextHref(true, false), QStringLiteral("j.png"));
    EXPECT_EQ(image->getData(), QStringLiteral("[img src]:J"));
    // The data ending inside the text gives nothing.
    ScannerProbe open("<p>never closed");
    ASSERT_TRUE(open.getTag(false));
    EXPECT_EQ(open.getData(), std::nullopt);
}

TEST(KXParserIteration, ReadsPlainUrlLists)
{
    // One letter more than an entry can hold. The first 1000 come back, the last is dropped, and
    // the comma after it does not produce an empty entry before "b".
    const QByteArray longEntry(1001, 'a');
    // Commas, blanks, tabs, line ends, quotes and bytes outside ASCII all part entries, and
    // several in a row count as one gap. "&nbsp;" does not part them: it becomes a blank inside
    // the entry and is escaped to "%20".
    const struct {
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"u1, u2\n'u3'", {"u1", "u2", "u3"}},
        {"\"q\"\t\xc3\xa9x y", {"q", "x", "y"}},
        {"a&nbsp;b", {"a%20b"}},
        // The byte that stops an entry at its cap is lost.
        {longEntry + ",b", {QString(1000, u'a'), "b"}},
        {"", {}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        QFile f(dir.filePath(QStringLiteral("list.txt")));
        // The same file serves each case, so it must be emptied first or the rest of a longer list
        // would stay behind the new one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing writes out what is still buffered, which has to happen before the parser opens
        // the file by name.
        f.close();
        KXParser p;
        p.initWithFilePath(f.fileName());
        QStringList got;
        while (const auto url = p.getNextHref(false, false))
            got.append(*url);
        EXPECT_EQ(got, c.expected) << c.bytes.left(20).toStdString();
    }
    KXParser missing;
    missing.initWithFilePath(dir.filePath(QStringLiteral("absent.txt")));
    // A file that cannot be read looks like an empty list to the caller.
    EXPECT_EQ(missing.getNextHref(false, false), std::nullopt);
}

TEST(KXParserIteration, ReadsSitemapLocations)
{
    auto p = parserFor(toolstest::fixture(QStringLiteral("sitemap.xml")));
    ASSERT_TRUE(p);
    // In this mode the same call returns the sitemap's locations instead of link values, so the
    // mode is set before the walk begins.
    p->setXMLMode();
    p->reset();
    QStringList got;
    while (const auto loc = p->getNextHref(false, false))
        got.append(*loc);
    // A location broken over two lines comes back in one piece, and its entities are decoded.
    EXPECT_EQ(got, (QStringList{"http://h/one", "http://h/joined-over-two-lines", "http://h/three?a=1&b=2"}));
}

TEST(KXParserIteration, ReadsImageAndScriptSources)
{
    auto p = parserFor("<script src=\"a b.js\"></script><img src='i.png'><img src=\"caf\xc3\xa9.png\">");
    p->reset();
    EXPECT_EQ(p->getNextScriptSrc(), QStringLiteral("a%20b.js"));
    EXPECT_EQ(p->getNextScriptSrc(), std::nullopt);
    // The script walk has run to the end of the page, so the image walk must begin anew.
    p->reset();
    EXPECT_EQ(p->getNextImg(), QStringLiteral("i.png"));
    EXPECT_TRUE(p->getlastWasImg());
    // A source that is not ASCII ends the walk.
    EXPECT_EQ(p->getNextImg(), std::nullopt);
    KXParser empty;
    EXPECT_EQ(empty.getNextImg(), std::nullopt);
    EXPECT_EQ(empty.getNextHref(true, false), std::nullopt);
}

TEST(KXParserIteration, ReadsNestedItems)
{
    auto p = parserFor("<r><g><p><i>v1</i><j>v2</j></p></g></r>");
    p->reset();
    // Both values sit in the same p element. The first one met there reports a new parent, the
    // second does not, which lets a caller tell where a group begins.
    const struct {
        QString data, name, parent, grandParent;
        bool newParent;
    } expected[] = {{"v1", "i", "p", "g", true}, {"v2", "j", "p", "g", false}};
    for (const auto &e : expected) {
        const auto item = p->getItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getData(), e.data);
        EXPECT_EQ(item->getName(), e.name);
        EXPECT_EQ(item->getParentName(), e.parent);
        EXPECT_EQ(item->getGrandParentName(), e.grandParent);
        EXPECT_EQ(item->isNewParent(), e.newParent);
    }
    EXPECT_EQ(p->getItem(), nullptr);
}

TEST(KXParserIteration, HighlightsEveryAnchorThatPointsAtTheLink)
{
    const QByteArray page = "<html><head><title>t</title></head><body><a href=\"/x\">1</a> <a href=\"http://h/X/\">2</a> "
                            "<a href=\"/z\">3</a></body></html>";
    const struct {
        const char *name;
        QString link;
        bool ignoringQS;
        QByteArray expected;
    } cases[] = {
        {"slash and case ignored", "http://h/x", false,
         "<html><head>\n<base href = \"http://h/p?a=1&amp;b=2\">\n<title>t</title></head><body><a style=\"s\" "
         "href=\"/x\">1</a> <a style=\"s\" href=\"http://h/X/\">2</a> <a href=\"/z\">3</a></body></html>"},
        {"link contains the address", "http://h/z?q=1", true,
         "<html><head>\n<base href = \"http://h/p?a=1&amp;b=2\">\n<title>t</title></head><body><a href=\"/x\">1</a> "
         "<a href=\"http://h/X/\">2</a> <a style=\"s\" href=\"/z\">3</a></body></html>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = parserFor(page);
        EXPECT_EQ(p->highlightBadink(c.link, QStringLiteral(" style=\"s\""), QStringLiteral("http://h/p?a=1&b=2"),
                                     c.ignoringQS, false),
                  c.expected);
    }
    // Read as a URL list, the page has no anchors to style, and the walk ends.
    auto list = parserFor("<head></head>http://h/x http://h/x");
    list->setPlainTextMode();
    EXPECT_EQ(list->highlightBadink(QStringLiteral("http://h/x"), QStringLiteral(" s"), QStringLiteral("http://h/"), false,
                                    false),
              QByteArray("<head>\n<base href = \"http://h/\">\n</head>http://h/x http://h/x"));
    auto headless = parserFor("<body><a href=\"/x\">1</a></body>");
    // The base element needs a head to go into. Without one nothing is returned, although the
    // anchor would match.
    EXPECT_EQ(headless->highlightBadink(QStringLiteral("http://h/x"), QStringLiteral(" s"), QStringLiteral("http://h/"),
                                        false, false),
              std::nullopt);
}
