/*
 * Checks how a page address is cut down to the part after a site root, and how that text and the
 * page titles are cached in a match record. A table feeds address and root pairs to the static
 * cutting function and compares both the result and what reached stderr. Two further tests cover
 * the verbosity setting and the cached texts. The cached texts depend on order: once a text is
 * stored, later changes of root or page show only after the stored text is dropped.
 */
#include "CaseName.h"
#include "MatchRecord.h"
#include "PageFactory.h"
#include "SiteRelativeUrl.h"
#include "ScopedDefaults.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

// The texts are UTF-8 bytes and are converted with fromUtf8 before use, so an escaped letter such
// as the one in the café rows arrives as one character.
struct RelativeCase {
    const char *name;
    const char *url;
    const char *root;
    const char *expected;
    const char *logLine;  // "" when nothing is logged
};

// Each row of the table below runs as its own test.
class SiteRelativeUrlTable : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(SiteRelativeUrlTable, CutsTheRoot)
{
    const RelativeCase &c = GetParam();
    // The two rows that expect a log line need verbosity 1; at 0 the same call writes nothing, as
    // LogLinesNeedVerbosityOne shows.
    ScopedDefaults defaults{{"verbosity", 1}};
    StderrCapture capture;
    EXPECT_EQ(SiteRelativeUrl::url(QString::fromUtf8(c.url), QString::fromUtf8(c.root)), QString::fromUtf8(c.expected));
    const QString log = capture.text();
    // An empty logLine is a check too: stderr must then have stayed empty. Otherwise the line only
    // has to occur somewhere in the output.
    if (*c.logLine)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << log.toStdString();
    else
        EXPECT_TRUE(log.isEmpty()) << log.toStdString();
}

// The root is cut as text, so /shopping/x with root /shop leaves ping/x. A slash at the end of the
// root stays in the result: /blog/post-1?p=2 with root /blog/ gives /post-1?p=2.
INSTANTIATE_TEST_SUITE_P(
    Examples, SiteRelativeUrlTable,
    ::testing::Values(
        RelativeCase{"root itself", "http://example.com", "http://example.com", "/", ""},
        RelativeCase{"root itself with slash", "http://example.com/", "http://example.com", "/", ""},
        RelativeCase{"root with slash", "http://example.com", "http://example.com/", "/", ""},
        // plain text, not a path segment
        RelativeCase{"root cut inside a segment", "http://example.com/shopping/x", "http://example.com/shop",
                     "ping/x", ""},
        // the query stays
        RelativeCase{"query kept", "http://example.com/blog/post-1?p=2", "http://example.com/blog/", "/post-1?p=2", ""},
        // another scheme than the root's: the part after the host, logged
        RelativeCase{"other scheme logged", "https://example.com/a", "http://example.com", "/a",
                     "** domain / directory http://example.com not found in https://example.com/a"},
        // "/" alone is no root
        RelativeCase{"slash alone is no root", "http://example.com/a/b", "/", "/a/b", ""},
        RelativeCase{"no root keeps the port", "http://example.com:8080/a", "", ":8080/a", ""},
        RelativeCase{"no root keeps query and fragment", "http://Example.COM/a?x#f", "", "/a?x#f", ""},
        // text a URL may not hold: cut in the encoded form
        RelativeCase{"space encoded", "http://example.com/a b", "http://example.com", "/a%20b", ""},
        RelativeCase{"non ASCII encoded", "http://new.example/moved/caf\u00e9.html", "http://new.example",
                     "/moved/caf%C3%A9.html", ""},
        RelativeCase{"reserved characters encoded", "http://example.com/{x}\"y\"\t|%zz#a#b", "",
                     "/%7Bx%7D%22y%22%09%7C%25zz#a%23b", ""},
        RelativeCase{"non ASCII root", "http://example.com/caf\u00e9/a b?q=1 2", "http://example.com/caf\u00e9/",
                     "/a%20b?q=1%202", ""},
        RelativeCase{"encoded and raw space", "http://example.com/a%20b c", "http://example.com", "/a%20b%20c", ""},
        // not a URL even when encoded: unchanged
        RelativeCase{"not a URL unchanged", "http://example.com:8o/a b", "http://example.com",
                     "http://example.com:8o/a b",
                     "** unable to make url from http://example.com:8o/a b"},
        // no host: unchanged
        RelativeCase{"no host unchanged", "/about", "", "/about", "domain of /about is nil!"}),
    ByCaseName());

TEST(SiteRelativeUrl, LogLinesNeedVerbosityOne)
{
    // Same address and root as the row "other scheme logged": the result is still /a, only the log
    // line goes away.
    ScopedDefaults defaults{{"verbosity", 0}};
    StderrCapture capture;
    EXPECT_EQ(SiteRelativeUrl::url("https://example.com/a", "http://example.com"), "/a");
    EXPECT_TRUE(capture.text().isEmpty());
}

TEST(SiteRelativeUrl, DisplayTextsAreCachedInTheRecord)
{
    QString oldRoot = "http://old.com";
    // The roots are passed as functions. The first reads oldRoot by reference, so the assignment
    // further down reaches this object without building a new one.
    SiteRelativeUrl display([&] { return oldRoot; }, [] { return QStringLiteral("http://new.com/v2/"); });
    MatchRecord match;

    // Without pages: "" and nothing cached.
    EXPECT_EQ(display.fromUrlForDisplayFromMatch(match), "");
    EXPECT_EQ(display.toUrlForDisplayFromMatch(match), "");
    EXPECT_EQ(SiteRelativeUrl::fromTitleForDisplayFromMatch(match), "");
    EXPECT_EQ(SiteRelativeUrl::toTitleForDisplayFromMatch(match), "");
    // An empty text stored at this point would hide the pages that are set next.
    EXPECT_FALSE(match.fromrelative || match.torelative || match.fromtitle || match.totitle);

    match.from = makePage("http://old.com/about.html", "About");
    match.to = makePage("http://new.com/v2/about/", "About us");
    EXPECT_EQ(display.fromUrlForDisplayFromMatch(match), "/about.html");
    EXPECT_EQ(display.toUrlForDisplayFromMatch(match), "/about/");
    EXPECT_EQ(SiteRelativeUrl::fromTitleForDisplayFromMatch(match), "About");
    EXPECT_EQ(SiteRelativeUrl::toTitleForDisplayFromMatch(match), "About us");
    EXPECT_EQ(match.fromrelative, QString("/about.html"));
    EXPECT_EQ(match.totitle, QString("About us"));

    // Once stored, a later change of the root does not change the text.
    oldRoot = "http://old.com/about";
    EXPECT_EQ(display.fromUrlForDisplayFromMatch(match), "/about.html");

    // A typed target shows in full once its cache is dropped.
    match.to = makePage("http://elsewhere.org/landing");
    match.custom = true;
    // Without this reset the stored /about/ of the former target would be shown again.
    match.torelative.reset();
    EXPECT_EQ(display.toUrlForDisplayFromMatch(match), "http://elsewhere.org/landing");
}

} // namespace
