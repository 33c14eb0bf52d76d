// Links whose names hold escapes: each must be requested as the page it names, and two spellings of
// one name must make one record.
#include "CrawlRunSupport.h"
#include "CrawlTestSupport.h"
#include "PageExtraction.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char *href;       // as written in the page
    const char *requested;  // the URL the crawl asks for
};

// Escapes of "%", "#", "?" and "/" must reach the server as written; the others decode in the record
// and are escaped again on the way out, as before.
const EscapeCase kCases[] = {
    {"100%25.html", "http://site.test/dir/100%25.html"},
    {"hash%23frag.html", "http://site.test/dir/hash%23frag.html"},
    {"q%3Fx.html", "http://site.test/dir/q%3Fx.html"},
    {"a%2Fb.html", "http://site.test/dir/a%2Fb.html"},
    {"a%2fb.html", "http://site.test/dir/a%2Fb.html"},
    {"caf%C3%A9.html", "http://site.test/dir/caf%C3%A9.html"},
    {"caf%c3%a9.html", "http://site.test/dir/caf%C3%A9.html"},
    {"caf\xc3\xa9.html", "http://site.test/dir/caf%C3%A9.html"},
    {"a%20b.html", "http://site.test/dir/a%20b.html"},
    {"a b.html", "http://site.test/dir/a%20b.html"},
    {"p.html?x=%3F", "http://site.test/dir/p.html?x=%3F"},
};

struct Resolved {
    QString key;        // the text the crawl knows the link by
    QString requested;  // the URL of the record's request
};

Resolved resolveAndRequest(const EscapeCase &c)
{
    PageExtraction::Input in;
    in.data = "<html><head><meta charset=\"utf-8\"></head><body><a href=\"" + QByteArray(c.href) + "\">x</a>";
    in.pageUrl = *StrictUrl::parse(QStringLiteral("http://site.test/dir/page.html"));
    in.effective = in.pageUrl.absoluteString();
    PageExtraction work(std::move(in));
    work.run();
    const PageExtraction::Link *link = work.nextLink();
    if (!link || !link->url)
        return {};
    // The record as the link walk makes it: its link URL is the decoded text.
    HubFixture f;
    const VaraZadorirUrl::Ptr record = f.addRecord(link->decoded);
    const std::optional<HttpRequest> request = f.hub.requestFor(record);
    return {link->key, request ? QString::fromLatin1(request->url.toEncoded()) : QString()};
}

}  // namespace

TEST(EscapedLinkTest, EachLinkIsRequestedAsTheNameItWrites)
{
    std::vector<Resolved> resolved;
    for (const EscapeCase &c : kCases) {
        SCOPED_TRACE(c.href);
        resolved.push_back(resolveAndRequest(c));
        EXPECT_EQ(resolved.back().requested.toStdString(), c.requested);
    }
    // One record for the spellings of one page, and only for them.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        for (size_t j = i + 1; j < std::size(kCases); ++j) {
            SCOPED_TRACE(std::string(kCases[i].href) + " / " + kCases[j].href);
            EXPECT_EQ(resolved[i].key == resolved[j].key, std::strcmp(kCases[i].requested, kCases[j].requested) == 0);
        }
    }
}

// A crawl reaches every page whose name holds an escape, once, under its own name.
TEST(EscapedLinkTest, ACrawlFetchesEachEscapedNameOnce)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    QByteArray index = "<html><head><meta charset=\"utf-8\"><title>Home</title></head><body>";
    for (const EscapeCase &c : kCases)
        index += "<a href=\"" + QByteArray(c.href) + "\">x</a>\n";
    server.route(QStringLiteral("/"), LoopbackResponse::html(index + "</body></html>"));
    const char *pages[] = {"/100%25.html", "/hash%23frag.html", "/q%3Fx.html",  "/a%2Fb.html",
                           "/caf%C3%A9.html", "/a%20b.html",   "/p.html"};
    for (const char *page : pages)
        server.route(QString::fromLatin1(page), LoopbackResponse::html("<html><head><title>T</title></head></html>"));

    CrawlRig<> rig;
    // Internal links lose their query: an escaped "?" is no query.
    rig.controls.setValue(CrawlControl::qsButton, 1);
    ASSERT_TRUE(rig.crawl(server.url().toString()));

    for (const char *page : pages) {
        SCOPED_TRACE(page);
        EXPECT_EQ(server.requestsFor(QString::fromLatin1(page)).size(), 1);
    }
    // The start page is asked for twice (the encoding probe and the crawl); nothing else was asked for.
    EXPECT_EQ(server.requests().size(), qsizetype(std::size(pages)) + 2);
    const auto records = rig.hub.getLinksCollection();
    ASSERT_EQ(records.size(), qsizetype(std::size(pages)) + 1);
    for (const auto &item : records) {
        const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        EXPECT_EQ(record->getStatus().toStdString(), "200 no error") << record->getActualLinkUrl().toStdString();
    }
}
