/*
 * Checks how LinkRelativizer rewrites the addresses in a saved page so that links lead to local
 * files while images and stylesheets point to the live site. Two tables of cases feed one
 * parameterised test, which runs a page through relativized() and compares the result byte for
 * byte. Separate tests cover pages that are declined, long pages and values, a missing domain, and
 * the log line for an image that cannot be placed.
 */
#include "LinkRelativizer.h"
#include "CaseName.h"
#include "ScopedDefaults.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

const QString kDomain = QStringLiteral("example.com");

// depth is how many folders down the page is saved; each level puts one "../" before a path from
// the site root, so "/about" at depth 2 becomes "../../about/index.html". session is the start of
// the query parameter to cut out, such as "sid=".
struct RewriteCase {
    const char *name;
    QByteArray page;
    int depth;
    const char *session;  // nullptr: session parameters kept
    QByteArray expected;
};

QByteArray relativized(const QByteArray &page, int depth, const char *session)
{
    const auto r = LinkRelativizer::initWithData(page, kDomain, depth,
                                                 session ? std::optional<QString>(QString::fromLatin1(session))
                                                         : std::nullopt);
    // A declined page gets a text of its own, so it cannot be confused with an empty result.
    return r ? r->outputData() : QByteArray("<declined>");
}

class LinkRelativizerRewrite : public ::testing::TestWithParam<RewriteCase> {
protected:
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 0}};
};

// A path without an extension becomes a folder with index.html, and page.php becomes page.html. In
// a query "?" turns into "q" and "&" into "a", so "a.php?x=1&y=2" is saved as
// "a.phpqx=1ay=2.html". Cutting "sid=12" from "?sid=12&x=1" leaves "?&x=1", hence
// "p.phpqax=1.html"; when it is the sole parameter the query goes too and the name is p.html.
TEST_P(LinkRelativizerRewrite, WritesThePageWithItsValuesReplaced)
{
    const RewriteCase &c = GetParam();
    EXPECT_EQ(relativized(c.page, c.depth, c.session), c.expected);
}

// The documented behaviour, byte for byte.
const RewriteCase kDocumented[] = {
    {"marker only in the text", "<p>the word href in a sentence</p>\n", 0, nullptr,
     "<p>the word href in a sentence</p>\n"},
    {"site address with a path", "<a href=\"http://example.com/about\">", 0, nullptr,
     "<a href=\"about/index.html\">"},
    {"bare site address", "<a href=\"http://example.com\">", 0, nullptr, "<a href=\"./index.html\">"},
    {"folder from the root", "<a href=\"/dir/\">", 0, nullptr, "<a href=\"dir/index.html\">"},
    {"php page", "<a href=\"page.php\">", 0, nullptr, "<a href=\"page.html\">"},
    {"root path at depth two", "<a href=\"/about\">", 2, nullptr, "<a href=\"../../about/index.html\">"},
    {"php query at depth two", "<a href=\"http://example.com/a.php?x=1&amp;y=2\">", 2, nullptr,
     "<a href=\"../../a.phpqx=1ay=2.html\">"},
    {"asp query at depth two", "<a href=\"list.asp?id=3\">", 2, nullptr, "<a href=\"list.aspqid=3.html\">"},
    {"file with an extension", "<a href=\"photo.jpg\">", 2, nullptr, "<a href=\"photo.jpg\">"},
    {"host with an extra label", "<a href=\"http://www.example.com/x\">", 0, nullptr,
     "<a href=\"http://www.example.com/x\">"},
    {"domain in another site's query", "<a href=\"http://other.org/?site=example.com\">", 0, nullptr,
     "<a href=\"http://other.org/?site=example.com\">"},
    {"session parameter first", "<a href=\"/p.php?sid=12&x=1\">", 0, "sid=", "<a href=\"p.phpqax=1.html\">"},
    {"session parameter last", "<a href=\"/p.php?x=1&sid=12\">", 0, "sid=", "<a href=\"p.phpqx=1.html\">"},
    {"session parameter alone", "<a href=\"/p.php?sid=12\">", 0, "sid=", "<a href=\"p.html\">"},
    {"image from the root", "<!--href--><img src=\"/i/a.png\">", 0, nullptr, "<!--href--><img src=\"http://example.com/i/a.png\">"},
    {"absolute image", "<!--href--><img src=\"https://cdn.org/a.png\">", 0, nullptr, "<!--href--><img src=\"https://cdn.org/a.png\">"},
    {"base then images", "<base href=\"http://example.com/sub/\"><img src=\"b.png\"><img src=\"/c.png\">", 0,
     nullptr, "<base href=\"./\"><img src=\"http://example.com/sub/b.png\"><img src=\"http://example.com/c.png\">"},
    {"srcset of two candidates", "<!--href--><img srcset=\"/a.png 1x, /b.png 2x\">", 0, nullptr,
     "<!--href--><img srcset=\"http://example.com/a.png 1x, http://example.com/b.png 2x\">"},
    {"base without href", "<base target=\"_blank\"><a href=\"/x\">x</a><a href=\"/y\">y</a>", 0, nullptr,
     "<base target=\"_blank\"><a href=\"x/index.html\">x</a><a href=\"y/index.html\">y</a>"},
    {"unquoted link values", "<a href=/x class=k><link href=/s.css><a href=/y>", 0, nullptr,
     "<a href=x/index.html class=k><link href=http://example.com/s.css><a href=y/index.html>"},
    {"image query holding src=", "<!--href--><img alt=\"\" src=\"/i.php?src=1\">", 0, nullptr,
     "<!--href--><img alt=\"\" src=\"http://example.com/i.php?src=1\">"},
    {"frame source replaced", "<frameset><frame src=\"/a.html\"></frameset>", 1, nullptr,
     "<frameset><frame src=\"../a.html\"></frameset>"},
    {"comments scripts and styles untouched",
     "<!-- <a href=\"/c\"> --><script>s='<a href=\"/s\">';<\\/script><a href=\"/t\">';</script>"
     "<style>a{background:url(/u)}</style><a href=\"/w\">",
     0, nullptr,
     "<!-- <a href=\"/c\"> --><script>s='<a href=\"/s\">';<\\/script><a href=\"/t\">';</script>"
     "<style>a{background:url(/u)}</style><a href=\"w/index.html\">"},
    {"three dashes do not close a comment", "<!-- a ---> <a href=\"/x\"> --> <a href=\"/y\">", 0, nullptr,
     "<!-- a ---> <a href=\"/x\"> --> <a href=\"y/index.html\">"},
    {"two angle brackets open no link", "<<a href=\"/x\">", 0, nullptr, "<<a href=\"/x\">"},
};
INSTANTIATE_TEST_SUITE_P(Documented, LinkRelativizerRewrite, ::testing::ValuesIn(kDocumented), ByCaseName{});

// Where the plain rules would write a link to nowhere, out of the archive, or change the markup.
const RewriteCase kSound[] = {
    {"site root with a slash names the home page", "<a href=\"http://example.com/\">", 0, nullptr,
     "<a href=\"index.html\">"},
    {"lone slash names the home page", "<a href=\"/\">", 0, nullptr, "<a href=\"index.html\">"},
    {"home page from a folder", "<a href=\"/\">", 1, nullptr, "<a href=\"../index.html\">"},
    {"fragment only", "<a href=\"#top\">", 0, nullptr, "<a href=\"#top\">"},
    {"fragment follows the file", "<a href=\"/about#team\">", 1, nullptr, "<a href=\"../about/index.html#team\">"},
    {"mail telephone and script links",
     "<a href=\"mailto:a@example.com\"><a href=\"tel:+15551234\"><a href=\"javascript:go('http://example.com/')\">",
     0, nullptr,
     "<a href=\"mailto:a@example.com\"><a href=\"tel:+15551234\"><a href=\"javascript:go(&#39;http://example.com/&#39;)\">"},
    {"host that only ends with the domain", "<a href=\"http://example.com.evil.org/x\">", 0, nullptr,
     "<a href=\"http://example.com.evil.org/x\">"},
    {"domain as a folder of another host", "<a href=\"http://evil.org/example.com/x\">", 0, nullptr,
     "<a href=\"http://evil.org/example.com/x\">"},
    {"port and user information", "<a href=\"http://user@example.com:8080/about\">", 0, nullptr,
     "<a href=\"about/index.html\">"},
    {"scheme-relative site link", "<a href=\"//example.com/about\">", 1, nullptr, "<a href=\"../about/index.html\">"},
    {"climbing above the root stays inside", "<a href=\"../../etc/passwd\">", 0, nullptr,
     "<a href=\"%252E%252E/%252E%252E/etc/passwd/index.html\">"},
    {"climbing within the depth", "<a href=\"../up.html\">", 1, nullptr, "<a href=\"../up.html\">"},
    {"escaped letters in a file name", "<a href=\"/a%20b.html\">", 0, nullptr, "<a href=\"a%2520b.html\">"},
    {"decoded quote cannot end the attribute", "<a href=\"http://other.org/&quot; onclick=&quot;x\">", 0, nullptr,
     "<a href=\"http://other.org/&quot; onclick=&quot;x\">"},
    {"decoded space cannot add an attribute", "<a href=http://other.org/&#32;onclick=x>", 0, nullptr,
     "<a href=http://other.org/&#32;onclick&#61;x>"},
    {"ampersand written back as a reference", "<a href=\"http://other.org/?a=1&amp;b=2\">", 0, nullptr,
     "<a href=\"http://other.org/?a=1&amp;b=2\">"},
    {"empty unquoted value", "<a href=>x</a><a href=\"/y\">", 0, nullptr, "<a href=>x</a><a href=\"y/index.html\">"},
    {"non-ASCII reference written as UTF-8", "<a href=\"http://other.org/caf&eacute;\">", 0, nullptr,
     "<a href=\"http://other.org/caf\xC3\xA9\">"},
    {"Latin-1 page written as UTF-8",
     "<meta charset=\"iso-8859-1\"><body><a href=\"http://other.org/caf\xE9\">", 0, nullptr,
     "<meta charset=\"iso-8859-1\"><body><a href=\"http://other.org/caf\xC3\xA9\">"},
    {"commented script opens no region", "<!-- <script> --><a href=\"/x\">", 0, nullptr,
     "<!-- <script> --><a href=\"x/index.html\">"},
};
// File names on disk keep their percent escapes as plain letters, so the link has to escape the
// percent sign again: "a%20b.html" is linked as "a%2520b.html". Steps above the root become folder
// names in the same way. In values that are written back, quotes and spaces stay as references so
// that they cannot end the attribute, and non-ASCII letters come out as UTF-8 even if the page was
// Latin-1.
INSTANTIATE_TEST_SUITE_P(Sound, LinkRelativizerRewrite, ::testing::ValuesIn(kSound), ByCaseName{});

TEST(LinkRelativizer, DeclinesPagesWithoutMarkers)
{
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 1}};
    const struct {
        // The optional keeps no data apart from an empty page: both are declined, but only the
        // first is logged.
        std::optional<QByteArray> page;
        const char *log;
    } cases[] = {
        {QByteArray("<p>A Href in mixed case only, no link here.</p>"), ""},
        {QByteArray(""), ""},
        {std::nullopt, "LinkRelativizer parser initiated with nil or no data"},
    };
    for (const auto &c : cases) {
        // A new capture for each case, so one case's message is not read as the next one's.
        StderrCapture err;
        EXPECT_FALSE(LinkRelativizer::initWithData(c.page, kDomain, 0, std::nullopt));
        EXPECT_EQ(err.text().trimmed(), QString::fromLatin1(c.log));
    }
    // Framesets and meta-refresh pages are taken.
    EXPECT_TRUE(LinkRelativizer::initWithData(QByteArray("<frameset></frameset>"), kDomain, 0, std::nullopt));
    // Neither this page nor the frameset above contains "href"; they are accepted for their own
    // tags.
    const QByteArray refresh = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/new\"></head></html>";
    EXPECT_TRUE(LinkRelativizer::initWithData(refresh, kDomain, 0, std::nullopt));
}

TEST(LinkRelativizer, KeepsLongPagesAndValuesWhole)
{
    // Links that grow keep every byte after them; a value past the 998-byte buffer is not cut.
    QByteArray page = "<html><body>";
    QByteArray expected = page;
    // At depth 2 each link grows by 16 bytes, for example from "/p7" with 3 to
    // "../../p7/index.html" with 19. Over 300 links that is 4800 bytes more than came in, so
    // output space sized to the input would run out.
    for (int i = 0; i < 300; ++i) {
        page += "<a href=\"/p" + QByteArray::number(i) + "\">p</a>";
        expected += "<a href=\"../../p" + QByteArray::number(i) + "/index.html\">p</a>";
    }
    const QByteArray longExternal = "http://other.org/" + QByteArray(3000, 'x');
    const QByteArray longImage = "/img.png?" + QByteArray(2000, 'q');
    page += "<a href=\"" + longExternal + "\"><img src=\"" + longImage + "\">tail</body></html>";
    expected += "<a href=\"" + longExternal + "\"><img src=\"http://example.com" + longImage + "\">tail</body></html>";
    EXPECT_EQ(relativized(page, 2, nullptr), expected);
}

// Without a domain there is nothing to tell the site's own links by, so "/x" stays, and "/i.png"
// has no host to be put on. "//cdn.org/i.png" names its own host and just lacks the scheme, so it
// still becomes a full address.
TEST(LinkRelativizer, WithoutDomainLeavesLinksAndMakesNoAddress)
{
    const QByteArray page = "<a href=\"/x\"><img src=\"/i.png\"><img src=\"//cdn.org/i.png\">";
    const auto r = LinkRelativizer::initWithData(page, std::nullopt, 1, std::nullopt);
    // Stops here if the page is declined, as the next line uses the pointer.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outputData(), QByteArray("<a href=\"/x\"><img src=\"/i.png\"><img src=\"http://cdn.org/i.png\">"));
}

TEST(LinkRelativizer, LogsAnImageItCannotPlace)
{
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 1}};
    StderrCapture err;
    // The bare "href" in front is plain text that gets the page accepted. Knowing the domain is
    // not enough for "a b.png": it is relative to a folder, and the page has no base to give one,
    // so the tag is left as it was and the reason is logged.
    EXPECT_EQ(relativized("href<img src=\"a b.png\">", 0, nullptr), QByteArray("href<img src=\"a b.png\">"));
    EXPECT_EQ(err.text().trimmed(),
              QStringLiteral("unable to make a base url for relative image locations, baseUrl is (null), domain is "
                             "example.com, this url a b.png"));
}

} // namespace
