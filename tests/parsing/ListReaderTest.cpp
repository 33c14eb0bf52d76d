#include "HlvnParser.h"
#include "HlvnXmlTag.h"
#include "ParsingTestSupport.h"
#include "VaraZadorirUrl.h"

#include <QFile>
#include <gtest/gtest.h>

using parsingtest::fixture;

namespace {

// Reads a list file the way the site sources do: UTF-8, plain-text mode, XML mode for ".xml" paths.
std::unique_ptr<HlvnParser> listParser(const QString &file)
{
    auto p = HlvnParser::initWithData(fixture(file), false, false, false, HsEncoding::UTF8, true);
    if (p && file.contains(QLatin1String(".xml")))
        p->setXMLMode();
    return p;
}

QStringList readAll(HlvnParser &p)
{
    QStringList out;
    while (auto u = p.getNextHref()) {
        out << *u;
        EXPECT_EQ(p.getLinkText(), "");
        EXPECT_FALSE(p.lastLinkWasNofollow());
    }
    EXPECT_FALSE(p.getNextHref().has_value());
    return out;
}

QStringList readBytes(const QByteArray &bytes, bool xml)
{
    auto p = HlvnParser::initWithData(bytes, false, false, false, HsEncoding::UTF8, true);
    if (!p)
        return {"<none>"};
    if (xml)
        p->setXMLMode();
    return readAll(*p);
}

}  // namespace

TEST(ListReader, PlainTextFiles)
{
    const struct {
        const char *file;
        QStringList urls;
    } cases[] = {
        // CR LF line ends, blank lines, leading spaces and tabs.
        {"list_plain_crlf.txt",
         {"http://example.com/one.html", "http://example.com/two.html", "http://example.com/three.html",
          "http://example.com/four.html"}},
        // Comma and tab separators; quotes stripped (single first, then double); references decoded and
        // a decoded space escaped; a non-ASCII character ends a token.
        {"list_separators.txt",
         {"http://a.com/1", "http://a.com/2", "http://a.com/3", "http://a.com/4", "http://a.com/5",
          "'http://a.com/6'", "http://a.com/7?x=1&y=2", "http://a.com/8%209", "http://a.com/caf", "/menu"}},
        // A run of 1,200 token bytes: 998, one byte lost, then 201.
        {"list_long_token.txt", {"http://a.com/" + QString(985, u'x'), QString(201, u'x')}},
    };
    for (const auto &c : cases) {
        auto p = listParser(c.file);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(readAll(*p), c.urls) << c.file;
    }
}

TEST(ListReader, PlainTextTokens)
{
    const struct {
        QByteArray bytes;
        QStringList urls;
    } cases[] = {
        {"a", {"a"}},
        {"  \r\n\t ,,, ", {}},
        {"''", {""}},
        {"\"\"x\"y\"", {"x\"y"}},
        {QByteArray("a\0b\x7f" "c", 5), {"a", "b\x7f" "c"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readBytes(c.bytes, false), c.urls) << c.bytes.toStdString();
}

TEST(ListReader, Sitemaps)
{
    const struct {
        const char *file;
        QStringList urls;
    } cases[] = {
        // Only exact <loc> start tags (any case); not "<loc >", "<loc id=..>", "<image:loc>" or one in a
        // comment. Whitespace around a value is trimmed, a line break inside removed, a tab kept; an
        // empty element and a CDATA value give "".
        {"sitemap.xml",
         {"http://example.com/", "http://example.com/upper.html", "http://example.com/a?x=1&y=2", "", "",
          "http://example.com/linebreak.html", "http://example.com/tab\there.html",
          "http://example.com/last.html"}},
        // An index gives its child sitemaps, which are not opened.
        {"sitemap_index.xml", {"http://example.com/sitemap1.xml", "http://example.com/sitemap2.xml.gz"}},
        // A file that ends inside its last value gives the earlier ones.
        {"sitemap_truncated.xml", {"http://example.com/1.html", "http://example.com/2.html"}},
        // Not a list at all: nothing.
        {"not_a_list.png", {}},
    };
    for (const auto &c : cases) {
        auto p = HlvnParser::initWithData(fixture(c.file), false, false, false, HsEncoding::UTF8, true);
        ASSERT_TRUE(p) << c.file;
        p->setXMLMode();
        EXPECT_EQ(readAll(*p), c.urls) << c.file;
    }
}

TEST(ListReader, SitemapEdges)
{
    const struct {
        QByteArray bytes;
        QStringList urls;
    } cases[] = {
        {"<loc>a</loc><loc>b</loc>", {"a", "b"}},
        // A value longer than 1,498 bytes keeps its first 1,498.
        {"<loc>" + QByteArray(1600, 'v') + "</loc><loc>next</loc>", {QString(1498, u'v'), "next"}},
        // The data ends inside the value, or right after the "<" that ends it.
        {"<loc>a</loc><loc>b", {"a"}},
        {"<loc>a</loc><loc>b<", {"a"}},
        {"<loc/>x<loc>y</loc>", {"y"}},
        // "<!-->" is a whole comment; "<!-- -->" hides what it holds.
        {"<!--><loc>after short comment</loc>--><loc>out</loc>", {"after short comment", "out"}},
        {"<!-- <loc>hidden</loc> --><loc>out</loc>", {"out"}},
        {"<!-><loc>short comment</loc>", {"short comment"}},
        {"<loc>caf\xc3\xa9</loc><loc>caf\xe9</loc>", {QString::fromUtf8("caf\u00e9"), QString::fromUtf8("caf\u00e9")}},
        {QByteArray("<loc>a\0b</loc>", 15), {"a"}},
        {"<" + QByteArray(2000, 'l') + "><loc>after long tag</loc>", {"after long tag"}},
        {"", {"<none>"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readBytes(c.bytes, true), c.urls) << c.bytes.left(60).toStdString();
}

TEST(ListReader, TagScanner)
{
    auto p = HlvnParser::initWithData("<?xml x?><!-- c --><url a=\"/\"><loc/></url>", false, false, false,
                                      HsEncoding::UTF8, true);
    ASSERT_TRUE(p);
    const struct {
        QString text;
        bool closing;
    } expected[] = {{"?xml x?", false}, {"url a=\"/\"", true}, {"loc", true}, {"url", true}};
    for (const auto &e : expected) {
        auto tag = p->getTag(false);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->getData(), e.text);
        EXPECT_EQ(tag->isClosing(), e.closing);
    }
    EXPECT_FALSE(p->getTag(false));
}

// Once the links are read the page's bytes may go: the readers then answer nothing more, even from a
// rewound cursor, and the length stays the bytes' count.
TEST(ListReader, DroppedBytesEndEveryReader)
{
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "sitemap" : "plain list");
        const QByteArray bytes = xml ? QByteArray("<urlset><url><loc>http://a.com/1</loc></url>"
                                                  "<url><loc>http://a.com/2</loc></url></urlset>")
                                     : QByteArray("http://a.com/1\nhttp://a.com/2\n");
        auto p = HlvnParser::initWithData(bytes, false, false, false, HsEncoding::UTF8, true);
        ASSERT_TRUE(p);
        if (xml)
            p->setXMLMode();
        EXPECT_EQ(p->getNextHref(), QStringLiteral("http://a.com/1"));
        p->dropPageBytes();
        EXPECT_EQ(p->getNextHref(), std::nullopt);
        p->reset();
        EXPECT_EQ(p->getNextHref(), std::nullopt);
        EXPECT_FALSE(p->getTag(false));
        EXPECT_EQ(p->getLength(), bytes.size());
    }
}

TEST(ListReader, UnreadableOrEmptyFileGivesNoParser)
{
    QFile missing(QStringLiteral(HS_FIXTURES "/parsing/no-such-list.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_FALSE(HlvnParser::initWithData(missing.readAll(), false, false, false, HsEncoding::UTF8, true));
    EXPECT_FALSE(HlvnParser::initWithData(QByteArray(), false, false, false, HsEncoding::UTF8, true));
}

TEST(ListReader, ValuesBecomeRecordsWithoutOwner)
{
    auto p = listParser("list_plain_crlf.txt");
    ASSERT_TRUE(p);
    QList<VaraZadorirUrl::Ptr> records;
    while (auto url = p->getNextHref()) {
        auto record = VaraZadorirUrl::initWithOwner(nullptr);
        record->setLinkUrl(*url, false);
        records.append(record);
    }
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records.first()->getOwner(), nullptr);
    EXPECT_EQ(records.first()->getLinkUrl(), "http://example.com/one.html");
    EXPECT_EQ(records.last()->getLinkUrl(), "http://example.com/four.html");
}
