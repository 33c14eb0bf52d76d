/*
 * Loads pages from a server on this machine and checks which addresses give a parser, which base
 * address it holds and which encoding it settles on. A route fixes the answer for a path, and
 * initWithUrl() either returns a parser for that answer or a null pointer. The server's request
 * log tells an address refused beforehand from an answer refused after it arrived. Tests that read
 * from a parser therefore check the pointer first.
 */
#include "LoopbackServer.h"
#include "StderrCapture.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kPage = "<html><head><title>Fetched</title></head><body><a href=\"x\">x</a></body></html>";

LoopbackResponse typed(const QByteArray &body, const QByteArray &contentType, int status = 200)
{
    return LoopbackResponse::text(body, contentType, status);
}

}  // namespace

TEST(KXParserLoad, FetchesOnlyHtmlPagesOverHttp)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/page.html"), LoopbackResponse::html(kPage));
    server.route(QStringLiteral("/missing"), LoopbackResponse::html(kPage, 404));
    server.route(QStringLiteral("/doc.pdf"), LoopbackResponse::html(kPage));
    server.route(QStringLiteral("/plain"), typed(kPage, "text/plain"));
    server.route(QStringLiteral("/xhtml"), typed(kPage, "application/xhtml+xml"));
    server.route(QStringLiteral("/capitals"), typed(kPage, "TEXT/HTML"));
    // Only the body is filled in, so the answer names no content type.
    LoopbackResponse untyped;
    untyped.body = kPage;
    server.route(QStringLiteral("/untyped"), untyped);
    // The columns made and requested show where a load is refused: "/doc.PDF" never reaches the
    // server, while "/plain" is asked for and then refused for its type. The type is compared by
    // case, so "TEXT/HTML" is refused. An error status does not matter, as a 404 with an HTML body
    // still gives a parser.
    const struct {
        QString pathAndQuery;
        bool made;
        int status;
        bool requested;
    } cases[] = {
        {"/page.html", true, 200, true},
        {"/missing", true, 404, true},
        // Refused by their extension, in any case, before any request; a query behind it is fetched.
        {"/doc.PDF", false, 0, false},
        {"/archive.zip", false, 0, false},
        {"/doc.pdf?a=1", true, 200, true},
        {"/plain", false, 0, true},
        {"/xhtml", true, 200, true},
        {"/capitals", false, 0, true},
        {"/untyped", false, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pathAndQuery.toStdString());
        // Without this, the request of an earlier case would make a refused address look as if it
        // had been fetched.
        server.clearLog();
        auto p = KXParser::initWithUrl(server.url(c.pathAndQuery).toString(), QStringLiteral("RobotAgent/1"));
        ASSERT_EQ(p != nullptr, c.made);
        EXPECT_EQ(!server.requests().isEmpty(), c.requested);
        if (c.requested) {
            // The name given to initWithUrl() has to reach the server unchanged.
            EXPECT_EQ(server.requests().first().header("User-Agent"), "RobotAgent/1");
        }
        // Refusal was the expected outcome here, and there is no parser to ask.
        if (!p)
            continue;
        EXPECT_EQ(p->getInitialStatus(), c.status);
        EXPECT_EQ(p->getTitle(), QStringLiteral("Fetched"));
        // The parser is handed over standing at the first byte, whatever was read while loading.
        EXPECT_EQ(p->getCounter(), 0);
    }
    // A local file is never read, nor any address that is no web URL.
    EXPECT_EQ(KXParser::initWithUrl(QStringLiteral("file:///etc/hostname"), QString()), nullptr);
    EXPECT_EQ(KXParser::initWithUrl(QStringLiteral("not a url"), QString()), nullptr);
}

TEST(KXParserLoad, LogsAMissingContentType)
{
    // The message depends on this setting, so it must be in place before the load.
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 1}};
    LoopbackServer server;
    LoopbackResponse untyped;
    untyped.body = kPage;
    server.route(QStringLiteral("/untyped"), untyped);
    const QString url = server.url(QStringLiteral("/untyped")).toString();
    StderrCapture capture;
    EXPECT_EQ(KXParser::initWithUrl(url, QString()), nullptr);
    EXPECT_TRUE(capture.text().contains(QStringLiteral("can't establish content type for ") + url));
}

TEST(KXParserLoad, TakesTheBaseFromThePageOrTheFinalAddress)
{
    LoopbackServer server;
    server.route(QStringLiteral("/plain"), LoopbackResponse::html(kPage));
    server.route(QStringLiteral("/moved"), LoopbackResponse::redirect(302, "/dir/final"));
    server.route(QStringLiteral("/dir/final"), LoopbackResponse::html(kPage));
    server.route(QStringLiteral("/slash"), LoopbackResponse::html("<head><base href=\"/\"></head>"));
    server.route(QStringLiteral("/based"), LoopbackResponse::html("<head><base href=\"http://other/b/\"></head>"));
    // The page's own base element comes first, as in "/based". A base of "/" gives nothing usable
    // and falls back to the page's address. After a redirect that is the address finally reached,
    // not the one asked for.
    const struct {
        QString path;
        QString base;
    } cases[] = {
        {"/plain", server.url(QStringLiteral("/plain")).toString()},
        {"/moved", server.url(QStringLiteral("/dir/final")).toString()},
        {"/slash", server.url(QStringLiteral("/slash")).toString()},
        {"/based", "http://other/b/"},
    };
    for (const auto &c : cases) {
        auto p = KXParser::initWithUrl(server.url(c.path).toString(), QString());
        ASSERT_TRUE(p) << c.path.toStdString();
        // The base address may be unset, and the next line dereferences it.
        ASSERT_TRUE(p->getBaseHref());
        EXPECT_EQ(p->getBaseHref()->absoluteString(), c.base);
    }
}

TEST(KXParserLoad, ProbesTheEncoding)
{
    LoopbackServer server;
    // The rows go down the order of precedence. A charset in the header wins even over bytes that
    // are valid UTF-8, then comes a charset named in the page. With neither, the bytes decide:
    // \xc3\xa9 is valid UTF-8, but \xe9 followed by '<' is not, so that page is taken as Latin-1.
    const struct {
        QByteArray contentType;
        QByteArray body;
        HsStringEncoding encoding;
    } cases[] = {
        {"text/html; charset=iso-8859-1", "<p>caf\xc3\xa9</p>", HsEncoding::ISOLatin1},
        {"text/html", "<head><meta charset=\"shift_jis\"></head>", HsEncoding::ShiftJIS},
        {"text/html", "<p>caf\xc3\xa9</p>", HsEncoding::UTF8},
        {"text/html", "<p>caf\xe9</p>", HsEncoding::ISOLatin1},
    };
    for (const auto &c : cases) {
        // One path serves all the cases, so the new answer has to be set before each load.
        server.route(QStringLiteral("/p"), typed(c.body, c.contentType));
        auto p = KXParser::initWithUrl(server.url(QStringLiteral("/p")).toString(), QString());
        ASSERT_TRUE(p) << c.body.toStdString();
        EXPECT_EQ(p->getUseEncoding(), c.encoding) << c.body.toStdString();
    }
}
