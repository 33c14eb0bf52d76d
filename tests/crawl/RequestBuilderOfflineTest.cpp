/*
 * Checks the requests that the builder makes from link records, without a server or an event loop.
 * A test sets crawl controls or user defaults, passes a record to requestFor() or a half-made
 * request to makeLoginPost(), and reads the URL, headers, body, origin or timeout that comes back.
 * An empty result means that no request is to be sent. The scope and the builder share the
 * fixture's controls, so a value set just before a call takes effect in that call.
 */
#include "CrawlControlValues.h"
#include "HttpTransport.h"
#include "HubLinkStore.h"
#include "RequestBuilder.h"
#include "ScopeRules.h"
#include "ScopedDefaults.h"
#include "UserDefaults.h"
#include "VaraZadorirUrlOwner.h"
#include "myNSURLConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The request builder over plain objects: nothing is sent, the requests are read as built.
class RequestBuilderOfflineTest : public ::testing::Test {
protected:
    RequestBuilderOfflineTest()
    {
        // Scope and builder must read the same controls, so both get this one object. The site's
        // domain is the host h, while its own origin is http on port 8080 only; the tests rely on
        // that difference.
        scope.setControls(&controls);
        builder.setControls(&controls);
        scope.domains() = {QStringLiteral("h")};
        scope.addSiteOrigin(QUrl(QStringLiteral("http://h:8080/")));
    }
    VaraZadorirUrl::Ptr record(const QString &url, bool internal = true)
    {
        const auto r = VaraZadorirUrl::create();
        r->setLinkUrl(url, false);
        r->setIsInternal(internal);
        return r;
    }

    // Members are built in this order and destroyed in reverse: the defaults outlive the rest,
    // owner and store exist before the scope takes them, and the scope before the builder does.
    ScopedDefaults defaults;
    QList<HubLinkStore::Item> list;
    HubLinkStore store{list};
    VaraZadorirUrlOwner owner;
    CrawlControlValues controls;
    ScopeRules scope{owner, store, UserDefaults::standard()};
    HttpTransport transport;
    bool localCrawl = false;
    // The lambda reads localCrawl at each call, so a test can switch the kind of crawl after the
    // builder has been made.
    RequestBuilder builder{scope, UserDefaults::standard(), transport, [this] { return localCrawl; }};
};

TEST_F(RequestBuilderOfflineTest, CredentialsAndTrustGoOnlyToTheSiteOwnOrigin)
{
    controls.setValue(CrawlControl::trustInvalidCert, 1);
    const std::pair<const char *, bool> cases[] = {
        {"http://h:8080/page", true},
        {"http://h/page", false},  // another port is another origin
        {"https://h:8080/page", false},
        {"http://other:8080/page", false},
    };
    for (const auto &[url, own] : cases) {
        SCOPED_TRACE(url);
        const std::optional<HttpRequest> request = builder.requestFor(record(QString::fromLatin1(url)));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->allowedOrigin.isEmpty(), !own);
        if (own) {
            EXPECT_EQ(request->allowedOrigin, HttpOrigin::of(QUrl(QString::fromLatin1(url))));
        }
        // The trust travels with the request; the transport grants it to the allowed origin alone.
        EXPECT_TRUE(request->trustInvalidCertificate);
    }
}

TEST_F(RequestBuilderOfflineTest, HeadersOfARequest)
{
    defaults.set(QStringLiteral("userAgentString"), QStringLiteral("ScribeTest/1.0"));
    // Slot 2 is filled while slot 1 stays unset: a gap in the numbered slots must not stop the
    // later ones from being read.
    controls.setValue(CrawlControl::customHeaderKey2, QStringLiteral("X-Test"));
    controls.setValue(CrawlControl::customHeaderValue2, QStringLiteral("two"));
    controls.setValue(CrawlControl::customHeaderValue3, QStringLiteral("no key, not sent"));
    // Host names the port only if the URL does: h:8080, but plain h. An IPv6 address keeps its
    // brackets. The Google Docs host gets a fixed browser agent in place of the configured one.
    struct Case {
        const char *url;
        QByteArray host;
        QByteArray agent;
    } cases[] = {
        {"http://h:8080/a", "h:8080", "ScribeTest/1.0"},
        {"http://h/a", "h", "ScribeTest/1.0"},
        {"http://[::1]:81/a", "[::1]:81", "ScribeTest/1.0"},
        {"https://docs.google.com/d/1", "docs.google.com", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6; rv:25.0) Gecko/20100101 Firefox/25.0"},
        {"feed://h/rss", "h", "ScribeTest/1.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<HttpRequest> request = builder.requestFor(record(QString::fromLatin1(c.url)));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->header("Host"), c.host);
        EXPECT_EQ(request->header("User-Agent"), c.agent);
        EXPECT_EQ(request->header("Accept-Encoding"), QByteArray("gzip, deflate"));
        EXPECT_EQ(request->header("X-Test"), QByteArray("two"));
        EXPECT_FALSE(request->handleCookies);
        // A feed link is fetched over a scheme that the transport can use, so the request's URL
        // must differ from the record's.
        EXPECT_NE(request->url.scheme(), QStringLiteral("feed"));
    }
    // The option is read for each request; the builder made before the change must follow it.
    controls.setValue(CrawlControl::handleCookies, 1);
    EXPECT_TRUE(builder.requestFor(record(QStringLiteral("http://h/a")))->handleCookies);
}

TEST_F(RequestBuilderOfflineTest, LoginPostGoesOnlyToTheSiteOwnOriginAndCarriesTheFieldsEncoded)
{
    controls.setValue(CrawlControl::authenticationUsernameFieldName, QStringLiteral("user"));
    controls.setValue(CrawlControl::authenticationUsername, QStringLiteral("a+b@c"));
    controls.setValue(CrawlControl::authenticationPasswordFieldName, QStringLiteral("pass"));
    controls.setValue(CrawlControl::authenticationPassword, QStringLiteral("p&a=s s"));
    controls.setValue(CrawlControl::customPostKey3, QStringLiteral("remember"));
    controls.setValue(CrawlControl::customPostValue3, QStringLiteral("1"));

    // The port equals the site's and only the host differs. A refused login must leave the request
    // as it was, with no method or body half filled in.
    HttpRequest offSite;
    offSite.url = QUrl(QStringLiteral("http://other:8080/login"));
    EXPECT_FALSE(builder.makeLoginPost(offSite, offSite.url.toString()));
    EXPECT_TRUE(offSite.method.isEmpty() || offSite.method == "GET");
    EXPECT_TRUE(offSite.body.isEmpty());

    HttpRequest onSite;
    onSite.url = QUrl(QStringLiteral("http://h:8080/login"));
    ASSERT_TRUE(builder.makeLoginPost(onSite, onSite.url.toString()));
    EXPECT_EQ(onSite.method, QByteArray("POST"));
    // Names and values are encoded before they are joined, so the password's own & and = become
    // %26 and %3D and cannot split the pair. The space becomes %20, and + becomes %2B because a
    // form reader would take a bare + for a space.
    EXPECT_EQ(onSite.body, QByteArray("user=a%2Bb%40c&pass=p%26a%3Ds%20s&remember=1"));
    EXPECT_EQ(onSite.header("Content-Length"), QByteArray::number(onSite.body.size()));
    EXPECT_EQ(onSite.header("Host"), QByteArray("h:8080"));
    EXPECT_EQ(onSite.allowedOrigin, HttpOrigin::of(onSite.url));
}

TEST_F(RequestBuilderOfflineTest, LocalFilesOnlyForACrawlOfLocalFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The spaces around the name must be trimmed, or the path checked at the end would not match.
    controls.setValue(CrawlControl::defaultLocalFileName, QStringLiteral(" start.html "));
    const QString folderUrl = QUrl::fromLocalFile(folder.path()).toString();

    const auto web = record(folderUrl);
    // In a web crawl a file URL is refused, and here the builder itself writes the reason into the
    // record.
    EXPECT_FALSE(builder.requestFor(web));
    EXPECT_EQ(web->getStatus(), myNSURLConnection::refusedSchemeText());

    localCrawl = true;
    const std::optional<HttpRequest> request = builder.requestFor(record(folderUrl));
    ASSERT_TRUE(request);
    // The file start.html is not created in the folder: the builder appends the name without
    // needing the file to exist.
    EXPECT_EQ(request->url.toLocalFile(), folder.path() + QStringLiteral("/start.html"));  // a folder's default file
}

TEST_F(RequestBuilderOfflineTest, RecordsThatMakeNoRequest)
{
    // The path goes one level down with a, then two up, which ends above the root.
    const auto climbing = record(QStringLiteral("http://h/a/../../b"));
    EXPECT_FALSE(builder.requestFor(climbing));
    EXPECT_TRUE(climbing->getStatus().isEmpty());  // the sender gives it its status
    EXPECT_FALSE(builder.requestFor(nullptr));

    // A record fetched before is requested anew as a recheck: its result is cleared first.
    const auto checked = record(QStringLiteral("http://h/c"));
    checked->setStatus(QStringLiteral("404 Not Found"));
    checked->setRedir(QStringLiteral("http://h/d"));
    ASSERT_TRUE(builder.requestFor(checked));
    EXPECT_TRUE(checked->isBeingRechecked());
    EXPECT_TRUE(checked->getStatus().isEmpty());
    EXPECT_TRUE(checked->getRedir().isEmpty());
}

TEST_F(RequestBuilderOfflineTest, TimeoutIsTheFieldsOrTheTransportsOwn)
{
    // An unset, zero or negative field falls back to 60 seconds; text such as 2.5 is read as a
    // fraction of seconds, not rounded.
    const std::pair<QVariant, double> cases[] = {
        {QVariant(), 60.0}, {QStringLiteral("0"), 60.0}, {QStringLiteral("-3"), 60.0}, {QStringLiteral("2.5"), 2.5},
    };
    for (const auto &[field, seconds] : cases) {
        SCOPED_TRACE(field.toString().toStdString());
        controls.setValue(CrawlControl::timeoutField, field);
        EXPECT_DOUBLE_EQ(builder.effectiveTimeout(), seconds);
        EXPECT_DOUBLE_EQ(builder.requestFor(record(QStringLiteral("http://h/t")))->totalTimeoutSeconds, seconds);
    }
}

} // namespace
