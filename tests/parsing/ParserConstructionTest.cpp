/*
 * Checks which input yields a parser at all and what a new parser reports about encoding, title
 * and links. Most cases are tables of small pages or fixture files handed over as bytes; the last
 * two tests go through initWithUrl against a loopback server. A refused page shows as a null
 * pointer, so tests assert the pointer before they use it. Links are read one at a time, which
 * moves the parser forward.
 */
#include "HlvnParser.h"
#include "LoopbackServer.h"
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using parsingtest::fixture;
using parsingtest::ScopedDefaults;

namespace {

std::unique_ptr<HlvnParser> parse(const QByteArray &data, HsStringEncoding encoding = HsEncoding::UTF8,
                                  bool plainText = false)
{
    return HlvnParser::initWithData(data, true, false, false, encoding, plainText);
}

// Drains the parser, since each getNextHref call moves on. The loop ends at the first nullopt, not
// at an empty string, so an empty href would still be listed.
QStringList allLinks(HlvnParser &p)
{
    QStringList out;
    while (auto u = p.getNextHref())
        out << *u;
    return out;
}

}  // namespace

TEST(ParserConstruction, LinkGate)
{
    // The gate looks for the word href anywhere in the page, not for a link: the third page passes
    // on its plain text alone. All lower and all upper case count, but Href does not. A frame page
    // passes without the word. Plain text mode waives the gate, though empty data is refused in
    // both modes.
    const struct {
        QByteArray page;
        bool plainText;
        bool made;
    } cases[] = {
        {"<html><a href=\"x\">x</a></html>", false, true},
        {"<HTML><A HREF=\"X\">X</A></HTML>", false, true},
        {"<a title=x>no link words</a> but href elsewhere", false, true},
        {"<html><a Href=\"x\">x</a></html>", false, false},
        {"<html><frameset><frame src=x></frameset></html>", false, true},
        {"<html><p>no links at all</p></html>", false, false},
        {"<html><p>no links at all</p></html>", true, true},
        {"", false, false},
        {"", true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse(c.page, HsEncoding::UTF8, c.plainText) != nullptr, c.made) << c.page.toStdString();
}

TEST(ParserConstruction, MetaRefresh)
{
    // A zero delay, a semicolon, url= and a single-quoted relative path.
    auto p = parse(fixture("meta_refresh.html"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isMetaRefresh());
    EXPECT_FALSE(p->getTitle().has_value());
    EXPECT_EQ(p->getTextContent(), "");
    // The refresh target is handed out as the page's one link, with empty link text. Once it has
    // been read, repeated calls keep giving nullopt.
    EXPECT_EQ(p->getNextHref(), QString("moved/here.html"));
    EXPECT_EQ(p->getLinkText(), "");
    EXPECT_FALSE(p->getNextHref().has_value());
    EXPECT_FALSE(p->getNextHref().has_value());

    // Only a delay: no target, no parser. A 49-byte refresh page is not a refresh page.
    EXPECT_FALSE(parse(fixture("meta_refresh_delay_only.html")));
    // The size is pinned because the two refusals below are about a page that is too short; a
    // fixture edited to another length would no longer show that.
    ASSERT_EQ(fixture("meta_refresh_short.html").size(), 49);
    EXPECT_FALSE(HlvnParser::pageIsMetaRefresh(fixture("meta_refresh_short.html")));
    EXPECT_FALSE(parse(fixture("meta_refresh_short.html")));
}

TEST(ParserConstruction, MetaRefreshTarget)
{
    // One pair of quotes around the address is dropped, whether it encloses the address alone or
    // the whole content value. A blank before the closing quote is kept, and so is a later equals
    // sign, as in x.html?a=b. Without url= there is no target. The last page holds the byte 0xff,
    // which cannot occur in UTF-8, and gives none either.
    const struct {
        QByteArray page;
        std::optional<QString> target;
    } cases[] = {
        {"<meta http-equiv=\"refresh\" content=\"0; url='a/b.html'\">", QString("a/b.html")},
        {"<meta http-equiv=\"Refresh\" content=\"3;URL=http://x.com/ \">", QString("http://x.com/ ")},
        {"<meta http-equiv='refresh' content='0;url=single.html'>", QString("single.html")},
        {"<meta http-equiv=\"refresh\" content=\"0; url=x.html?a=b\">", QString("x.html?a=b")},
        {"<meta http-equiv=\"refresh\" content=\"5\">", std::nullopt},
        {"<meta http-equiv=refresh content=5>", std::nullopt},
        {"<meta http-equiv=\"refresh\">", std::nullopt},
        {"no such word here", std::nullopt},
        {"refresh content=\"0;url=\xff.html\"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnParser::pullOutMetaRefreshUrl(c.page), c.target) << c.page.toStdString();

    // Fifty blanks lift these pages over the length limit; the first is 57 bytes long. The word
    // refresh counts in upper and lower case, whereas a lower-case href rules the page out and
    // HREF does not.
    EXPECT_TRUE(HlvnParser::pageIsMetaRefresh(QByteArray(50, ' ') + "REFRESH"));
    EXPECT_FALSE(HlvnParser::pageIsMetaRefresh(QByteArray(50, ' ') + "refresh <a href=x>"));
    EXPECT_TRUE(HlvnParser::pageIsMetaRefresh(QByteArray(50, ' ') + "refresh <a HREF=x>"));
}

TEST(ParserConstruction, CharsetNames)
{
    // The name runs to the end of the tag and loses only the quotes at its two ends, so a
    // self-closing tag yields utf-8" / with the inner quote kept. The search stops at the word
    // body, even where that is a selector inside a style rule. Charset in mixed case is not
    // matched, and a tag that is never closed gives no name.
    const struct {
        QByteArray page;
        std::optional<QString> name;
    } cases[] = {
        {"<meta charset=\"utf-8\"><body>", QString("utf-8")},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><body>",
         QString("windows-1252")},
        {"<META CHARSET='Shift_JIS'>xx", QString("Shift_JIS")},
        {"<meta charset=\"utf-8\" /><body>", QString("utf-8\" /")},
        {"<body><meta charset=\"utf-8\">", std::nullopt},
        {"<style>body{}</style><meta charset=\"utf-8\">", std::nullopt},
        {"<meta Charset=\"utf-8\"><body>", std::nullopt},
        {"<meta charset=\"utf-8\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnParser::extractCharsetFromHTML(c.page), c.name) << c.page.toStdString();
}

TEST(ParserConstruction, CharsetEncodings)
{
    // Zero means that the name maps to no encoding, and utf-8 is one of those names. Letter case
    // matters for some entries: Shift_JIS and Big5 are known, shift_jis and big5 are not.
    // ISO-8859-15 is read as Latin-1, but ISO-8859-10 is not, although it begins with the same
    // characters.
    const struct {
        const char *name;
        HsStringEncoding encoding;
    } cases[] = {
        {"ISO-8859-1", HsEncoding::ISOLatin1},
        {"ISO-8859-15", HsEncoding::ISOLatin1},
        {"ISO-8859-10", 0},
        {"iso-8859-2", HsEncoding::ISOLatin2},
        {"windows-1252", HsEncoding::WindowsCP1252},
        {"TIS-620", HsEncoding::ISOLatinThai},
        {"windows-874", HsEncoding::DOSThai},
        {"Shift_JIS", HsEncoding::ShiftJIS},
        {"shift_jis", 0},
        {"HZ-GB-2312", HsEncoding::HZ_GB_2312},
        {"GB_2312-80", HsEncoding::GB_2312_80},
        {"Big5", HsEncoding::Big5},
        {"big5", 0},
        {"GB2312", HsEncoding::DOSChineseSimplif},
        {"utf-8", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnParser::encodingForCharset(QString::fromLatin1(c.name)), c.encoding) << c.name;
}

TEST(ParserConstruction, DeclaredCharsetDecidesTheEncoding)
{
    // The encoding passed in is only a fallback: a charset that the page declares in time and that
    // is known replaces it. The titles with accents, curly quotes or kana show that the bytes were
    // decoded with the encoding reported, not merely labelled with it.
    const struct {
        const char *file;
        HsStringEncoding passed;
        HsStringEncoding used;
        QString title;
    } cases[] = {
        {"charset_windows1252.html", HsEncoding::UTF8, HsEncoding::WindowsCP1252,
         QString::fromUtf8("Caf\u00e9 \u201cquoted\u201d")},
        {"charset_shift_jis.html", HsEncoding::UTF8, HsEncoding::ShiftJIS,
         QString::fromUtf8("\u3053\u3093\u306b\u3061\u306f")},
        // Declared only inside the body, or hidden by a body style rule, or unknown: the caller's.
        {"charset_in_body.html", HsEncoding::UTF8, HsEncoding::UTF8, "Plain title"},
        {"charset_hidden_by_body_rule.html", HsEncoding::ISOLatin2, HsEncoding::ISOLatin2,
         QString::fromUtf8("Caf\u00e9")},
        {"charset_latin10.html", HsEncoding::MacOSRoman, HsEncoding::MacOSRoman, "t"},
    };
    for (const auto &c : cases) {
        auto p = parse(fixture(c.file), c.passed);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(p->getUseEncoding(), c.used) << c.file;
        EXPECT_EQ(p->getTitle(), c.title) << c.file;
    }
}

TEST(ParserConstruction, PlainTextModeRunsNoPass)
{
    // With no markup pass there is no title, yet getNextHref still finds the bare addresses in the
    // text, each ending at the blank or at the end of the data.
    auto p = parse("http://a.com/x http://a.com/y", HsEncoding::UTF8, true);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->getTitle().has_value());
    EXPECT_EQ(allLinks(*p), QStringList({"http://a.com/x", "http://a.com/y"}));
}

TEST(ParserConstruction, FetchRefusesWithoutNetwork)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/", LoopbackResponse::html("<a href=\"x\">x</a>"));
    const QString base = server.url("/").toString();
    // Addresses are turned away by file extension, in upper, lower or mixed case, by scheme, or
    // for not being an address.
    const QString refused[] = {
        base + "archive.zip", base + "ARCHIVE.ZIP", base + "doc.pdf", base + "movie.Mp4",
        "file:///etc/passwd", "ftp://127.0.0.1/x.html", "not a url at all",
    };
    for (const QString &url : refused)
        EXPECT_FALSE(HlvnParser::initWithUrl(url)) << url.toStdString();
    // The first four addresses point at this running server, so an empty request list shows that
    // they were refused before anything was sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ParserConstruction, FetchesAndParses)
{
    // Must be in place before the first fetch, as the User-Agent header received by the server is
    // compared with it below.
    ScopedDefaults defaults{{"userAgentString", "HopscribeTest/1.0"}};
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/page.html",
                 LoopbackResponse::text("<html><head><title>Fetched</title></head><body><a href=\"next.html\">N</a>"
                                        "</body></html>",
                                        "text/html; charset=iso-8859-1"));
    server.route("/moved", LoopbackResponse::redirect(301, "/page.html"));
    server.route("/plain.txt", LoopbackResponse::text("<a href=x>x</a>", "text/plain"));
    server.route("/upper", LoopbackResponse::text("<a href=x>x</a>", "text/HTML"));
    LoopbackResponse untyped = LoopbackResponse::html("<a href=x>x</a>");
    // Without its headers the reply declares no content type.
    untyped.headers.clear();
    server.route("/untyped", untyped);
    server.route("/empty", LoopbackResponse::text("", "text/html"));

    auto p = HlvnParser::initWithUrl(server.url("/page.html").toString());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTitle(), QString("Fetched"));
    // The page itself declares no charset, so this encoding can only come from the Content-Type
    // header.
    EXPECT_EQ(p->getUseEncoding(), HsEncoding::ISOLatin1);
    EXPECT_EQ(allLinks(*p), QStringList({"next.html"}));
    // Counted before the redirect below, which makes the server deliver the same page a second
    // time.
    const auto requests = server.requestsFor("/page.html");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().header("User-Agent"), "HopscribeTest/1.0");

    auto redirected = HlvnParser::initWithUrl(server.url("/moved").toString());
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->getTitle(), QString("Fetched"));

    // Each of these is delivered by the server and then refused: for its plain text type, for the
    // type spelled text/HTML, for having no type, or for an empty body.
    for (const char *path : {"/plain.txt", "/upper", "/untyped", "/empty"})
        EXPECT_FALSE(HlvnParser::initWithUrl(server.url(path).toString())) << path;
}
