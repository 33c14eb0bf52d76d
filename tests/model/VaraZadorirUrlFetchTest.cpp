/*
 * Runs VaraZadorirUrl records through real HTTP fetches against a loopback server and checks the
 * status text, the redirect data and the order of the callbacks to their owner. FetchOwner plays
 * the owner: its sendAsyncServerResponse stamps the record, builds an HttpRequest and starts a
 * myNSURLConnection, and what follows comes back as callbacks logged in events. The fixture's
 * fetch starts that path and runs the event loop until threadHasFinished has been counted. Log and
 * counters add up across fetches, so a test that fetches in a loop has to reset them. The last
 * test calls a record's methods directly, with neither server nor owner.
 */
#include "EventWait.h"
#include "HlvnMetaRefreshReader.h"
#include "HttpStatusText.h"
#include "HttpTransport.h"
#include "LoopbackServer.h"
#include "StderrCapture.h"
#include "ScopedDefaults.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"
#include "myNSURLConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

}

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must sit in the
// namespace of QString. The macros open that namespace when Qt was built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Expected texts come from the same table as the wording of the codes, so a changed phrase there
// does not break these tests. Texts that are no plain HTTP status are spelled out in the tests.
QString status(int code)
{
    return HttpStatusText::statusText(code);
}

// Reads <meta http-equiv="refresh" content="0; url=..."> pages the simple way.
class FakeMetaRefreshReader : public HlvnMetaRefreshReader {
public:
    // Matches just the double-quoted form that refreshTo writes in the MetaRefreshes test; other
    // spellings count as ordinary pages.
    bool pageIsMetaRefresh(const QByteArray &data) override { return data.contains("http-equiv=\"refresh\""); }
    Reading readFirstHref(const QByteArray &data, HsStringEncoding) override
    {
        Reading reading;
        reading.parsed = true;
        const qsizetype from = data.indexOf("url=");
        // For content="0; url=/landing" the slice starts 4 bytes after the u of url= and ends
        // before the closing quote, giving /landing. Without url= the reading still counts as
        // parsed, but its href keeps its default.
        if (from >= 0) {
            const qsizetype to = data.indexOf('"', from);
            reading.href = QString::fromUtf8(data.mid(from + 4, to - from - 4));
        }
        return reading;
    }
};

// An owner with a tiny request builder; it notes every callback in order.
class FetchOwner : public VaraZadorirUrlOwner {
public:
    // Also the context object of the delayed resend, so replacing the transport drops a resend
    // that is still pending. Tests replace it to start without remembered connections or
    // credentials.
    std::unique_ptr<HttpTransport> transport = std::make_unique<HttpTransport>();
    QStringList events;
    // fetch waits on this count, so it must be back at 0 before the next fetch; otherwise the wait
    // ends at once and the checks see an unfinished record.
    int threadsFinished = 0;
    int sends = 0;

    QByteArray method = "GET";
    double timeout = 5.0;
    // A negative value leaves the bound to myNSURLConnection::defaultMaxBodyBytes, as
    // EndlessBodiesStayBounded checks.
    qint64 maxBody = -1;
    // Compared with the host of each request. With another value the request carries no
    // allowedOrigin, which the certificate test uses to play a foreign site.
    QString allowedHost = QStringLiteral("127.0.0.1");
    bool trust = false;
    bool authenticate = false;
    QString user;
    QString password;
    bool stopped = false;
    bool ignoreSlash = false;
    bool cacheData = false;
    bool soft404 = false;
    bool archive = false;
    // Keyed by the full URL string. A URL that is not in here yields a null record from
    // weHaveThisOneAlready, which stands for "not seen yet".
    QHash<QString, Record> known;

    // -1 means that the record had no body when links were extracted, which keeps that case apart
    // from an empty body of size 0.
    qint64 bodyAtExtraction = -1;
    QByteArray extractedBody;  // shares the record's buffer
    bool bodyAtThreadFinished = false;

    void sendAsyncServerResponse(const Record &record) override
    {
        ++sends;
        events << QStringLiteral("send");
        // Must come before the connection starts: a response to a record without this stamp is
        // ignored, as UnstampedResponseIsIgnored shows.
        record->setSentRequest();
        HttpRequest request;
        request.url = QUrl(record->getLinkUrlForTesting());
        request.method = method;
        request.timeoutSeconds = timeout;
        request.maxBodyBytes = maxBody;
        // The fixture's site is every origin on allowedHost.
        if (request.url.host() == allowedHost)
            request.allowedOrigin = HttpOrigin::of(request.url);
        request.trustInvalidCertificate = trust;
        myNSURLConnection::initWithRequest(request, record, myNSURLConnection::ordinaryFetch, transport.get());
    }
    void sendAsyncServerResponseAfter(const Record &record, int delaySeconds) override
    {
        events << QStringLiteral("send after %1 s").arg(delaySeconds);
        // The record is captured by value because the caller's reference may be gone when the
        // timer fires. The resend goes through sendAsyncServerResponse, so it is stamped, logged
        // and counted in sends like a first send.
        QTimer::singleShot(delaySeconds * 1000, transport.get(), [this, record] { sendAsyncServerResponse(record); });
    }
    void statusHasChangedFordO(const Record &) override { events << QStringLiteral("statusHasChangedFordO"); }
    void archivePage(const Record &) override { events << QStringLiteral("archivePage"); }
    void incNumberDone(const Record &) override { events << QStringLiteral("incNumberDone"); }
    void extractLinks(const Record &record) override
    {
        events << QStringLiteral("extractLinks");
        const std::optional<QByteArray> data = record->getData();
        bodyAtExtraction = data ? data->size() : -1;
        extractedBody = data.value_or(QByteArray());
    }
    void threadHasFinished(const Record &record) override
    {
        events << QStringLiteral("threadHasFinished");
        ++threadsFinished;
        // Looks at the record at the very moment its slot is freed, since a check after the fetch
        // could not tell whether the body was dropped before or after that.
        bodyAtThreadFinished = record->getData().has_value();
    }
    void stop(const Record &) override { events << QStringLiteral("stop"); }
    void resetDomain(const Record &) override { events << QStringLiteral("resetDomain"); }
    Record weHaveThisOneAlready(const QString &url, const Record &, bool) override { return known.value(url); }

    bool stopPressed() override { return stopped; }
    bool shouldIgnoreSlash() override { return ignoreSlash; }
    bool getAuthentication() override { return authenticate; }
    QString getAuthenticationUserName() override { return user; }
    QString getAuthenticationPassword() override { return password; }
    bool getTrustInvalidCertificate() override { return trust; }
    bool shouldCacheData() override { return cacheData; }
    bool shouldArchive() override { return archive; }
    bool performSoft404CheckOnThisUrl(const Record &) override { return soft404; }
    HsStringEncoding getDetectedEncoding() override { return HsEncoding::UTF8; }
};

class VaraZadorirUrlFetchTest : public ::testing::Test {
protected:
    // The reader is shared beyond a single record, so it is set for each test and taken away again
    // in TearDown, lest the fake stay in place for tests elsewhere. If the server is not
    // listening, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        HlvnMetaRefreshReader::setShared(std::make_shared<FakeMetaRefreshReader>());
    }
    void TearDown() override
    {
        HlvnMetaRefreshReader::setShared(nullptr);
    }

    // Builds a record for a path on the plain HTTP server without sending it, so that a test can
    // still change it, for example with setRedirectCount or setIsStartingPoint.
    VaraZadorirUrl::Ptr record(const QString &path, bool internal = true)
    {
        VaraZadorirUrl::Ptr r = VaraZadorirUrl::initWithOwner(&owner);
        r->setLinkUrl(server.url(path).toString(), false);
        r->setIsInternal(internal);
        return r;
    }

    // Sends the record and waits until its slot is freed, then a little longer so that a second
    // ending would show.
    void fetch(const VaraZadorirUrl::Ptr &r, int expectedThreads = 1)
    {
        owner.sendAsyncServerResponse(r);
        // A timeout is a non-fatal failure here, so the caller's own checks still run and show how
        // far the record got.
        EXPECT_TRUE(waitUntil([&] { return owner.threadsFinished >= expectedThreads; }));
        pump(50);
    }

    // Declared before owner and therefore destroyed after it: the owner's transport goes away
    // while the server still exists.
    LoopbackServer server;
    FetchOwner owner;
};

// The order for a response that is loaded to its end: the status is reported first, the record is
// counted as done before its links are extracted, and the slot is freed last.
const QStringList kCompleted = {QStringLiteral("send"), QStringLiteral("statusHasChangedFordO"),
                                QStringLiteral("incNumberDone"), QStringLiteral("extractLinks"),
                                QStringLiteral("threadHasFinished")};
// The order when the headers already settle the matter. It differs from kCompleted just by the
// lacking extractLinks; the status is still reported and the slot still freed.
const QStringList kStoppedAfterHeaders = {QStringLiteral("send"), QStringLiteral("statusHasChangedFordO"),
                                          QStringLiteral("incNumberDone"), QStringLiteral("threadHasFinished")};

// Each case pairs a kind of response with the callbacks it must cause. An internal page is read to
// the end whatever its status, even 404, while plain text, images and external pages end without
// link extraction.
TEST_F(VaraZadorirUrlFetchTest, ResponsesGiveTheirStatusAndEndingPath)
{
    const QByteArray bigPage(4194304, 'x');
    server.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    server.route("/missing", LoopbackResponse::html("gone", 404));
    server.route("/text", LoopbackResponse::text("plain", "text/plain"));
    server.route("/image", LoopbackResponse::text(QByteArray(3000, 'i'), "image/png"));
    LoopbackResponse atLimit;
    atLimit.body = bigPage;
    server.route("/nocontenttype-4194304", atLimit);
    LoopbackResponse overLimit;
    overLimit.body = "short";
    // One byte more than the 4194304 that are still accepted without a content type. The body sent
    // is just "short", so the decision has to rest on the announced length and not on the bytes
    // received.
    overLimit.declaredLength = 4194305;
    server.route("/nocontenttype-4194305", overLimit);

    struct Case {
        QString path;
        bool internal;
        QString status;
        QStringList events;
        bool isHTML;
    };
    // The external /page still counts as HTML although its links are not extracted: the type comes
    // from the response, the ending path also from whether the record is internal.
    const QList<Case> cases = {
        {"/page", true, status(200), kCompleted, true},
        {"/missing", true, status(404), kCompleted, true},
        {"/text", true, status(200), kStoppedAfterHeaders, false},
        {"/page", false, status(200), kStoppedAfterHeaders, true}, // external, no soft-404 test
        {"/image", true, status(200), {"send", "statusHasChangedFordO", "incNumberDone", "threadHasFinished"}, false},
        {"/nocontenttype-4194304", true, status(200), kCompleted, true},
        {"/nocontenttype-4194305", true, status(200), kStoppedAfterHeaders, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.internal ? " internal" : " external"));
        owner.events.clear();
        owner.threadsFinished = 0;
        VaraZadorirUrl::Ptr r = record(c.path, c.internal);
        fetch(r);
        EXPECT_EQ(r->getStatus(), c.status);
        EXPECT_EQ(owner.events, c.events);
        EXPECT_EQ(r->getIsHTML(), c.isHTML);
        EXPECT_FALSE(r->getTimestamp().isEmpty());
    }
}

TEST_F(VaraZadorirUrlFetchTest, CompletedPageIsExtractedWithItsBodyWhichIsDroppedBeforeTheSlotIsFreed)
{
    server.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    VaraZadorirUrl::Ptr r = record("/page");
    fetch(r);
    // The markup <a href=x>x</a> is 15 bytes long, so the whole body was there at extraction.
    // Neither caching nor archiving is switched on, hence the record holds nothing afterwards.
    EXPECT_EQ(owner.bodyAtExtraction, 15);
    EXPECT_FALSE(owner.bodyAtThreadFinished);
    EXPECT_FALSE(r->getData().has_value());
}

TEST_F(VaraZadorirUrlFetchTest, ImageGetsItsSizesAndNoLinkExtraction)
{
    LoopbackResponse png = LoopbackResponse::text(QByteArray(5000, 'i'), "image/png");
    // Without a Content-Length the closing of the connection marks the end of the body, so the
    // size can come only from the bytes received.
    png.omitContentLength = true;
    png.closeAfter = true;
    server.route("/photo.png", png);
    VaraZadorirUrl::Ptr r = record("/photo.png");
    fetch(r);
    EXPECT_EQ(r->getStatus(), status(200));
    EXPECT_FALSE(owner.events.contains("extractLinks"));
    EXPECT_EQ(r->getFileSizeInBytes(), 5000);
    EXPECT_TRUE(r->getContentLengthUnavailable());
    // 5000 / 1024 is about 4.88, and the fraction is cut off rather than rounded up to 5.
    EXPECT_EQ(r->getFilesizecompressed(), 4.0f); // kept in whole KB
}

// A GET for a non-HTML text type stops after the headers, as the /text case above shows. A HEAD
// request instead runs through the full completed path, extractLinks included, although no body
// comes.
TEST_F(VaraZadorirUrlFetchTest, HeadRequestCompletesWithoutBody)
{
    server.route("/file.css", LoopbackResponse::text("body{}", "text/css"));
    owner.method = "HEAD";
    VaraZadorirUrl::Ptr r = record("/file.css");
    fetch(r);
    EXPECT_EQ(r->getStatus(), status(200));
    EXPECT_EQ(owner.events, kCompleted);
    // value(0) gives an empty request if none arrived, so a missing request fails the comparison
    // instead of indexing past the end.
    EXPECT_EQ(server.requestsFor("/file.css").value(0).method, "HEAD");
}

TEST_F(VaraZadorirUrlFetchTest, RedirectChainsKeepFinalAndFirstStatusAndLastTarget)
{
    server.route("/a", LoopbackResponse::redirect(301, "/b"));
    server.route("/b", LoopbackResponse::redirect(302, "/c"));
    server.route("/c", LoopbackResponse::html("<a href=x>x</a>"));

    for (bool dontReport : {false, true}) {
        SCOPED_TRACE(dontReport ? "dontReportRedirects" : "reported");
        ScopedDefaults defaults{{"dontReportRedirects", dontReport}};
        owner.threadsFinished = 0;
        VaraZadorirUrl::Ptr r = record("/a");
        fetch(r);
        // The chain is 301, 302, 200. The status keeps the last and the first of them, newest in
        // front, and leaves out the 302 in between; with dontReportRedirects just the 200 remains.
        // The target and the count of 2 are kept either way.
        EXPECT_EQ(r->getStatus(), dontReport ? status(200) : status(200) + " < " + status(301));
        EXPECT_EQ(r->getRedir(), server.url("/c").toString());
        EXPECT_EQ(r->getRedirectCount(), 2);
    }
}

TEST_F(VaraZadorirUrlFetchTest, RedirectLimitsOverARecordsLife)
{
    // /hop/N redirects to /hop/N-1; /hop/0 is the page.
    server.routePrefix("/hop/", [](const LoopbackRequest &request) {
        // Drops the five characters of "/hop/", so /hop/12 gives 12 and redirects to /hop/11.
        const int n = request.path.mid(5).toInt();
        if (n == 0)
            return LoopbackResponse::html("<a href=x>x</a>");
        return LoopbackResponse::redirect(302, "/hop/" + QByteArray::number(n - 1));
    });
    struct Case {
        int hops;
        QString status;
        int requests;
    };
    // From /hop/101 down to /hop/0 there are 102 requests and 101 redirects, all followed. From
    // /hop/102 the 102nd request is /hop/1, and its redirect, the 102nd, is refused, so /hop/0 is
    // not asked for. Both cases thus make 102 requests and differ in the ending.
    const QList<Case> cases = {
        {101, status(200) + " < " + status(302), 102},
        {102, QStringLiteral("recurring redirect"), 102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hops);
        server.clearLog();
        owner.events.clear();
        owner.threadsFinished = 0;
        VaraZadorirUrl::Ptr r = record("/hop/" + QString::number(c.hops));
        fetch(r);
        EXPECT_EQ(r->getStatus(), c.status);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(owner.events.count("incNumberDone"), 1);
        EXPECT_EQ(owner.threadsFinished, 1);
    }
}

TEST_F(VaraZadorirUrlFetchTest, RedirectLoopEndsAsRecurringRedirect)
{
    server.route("/ping", LoopbackResponse::redirect(302, "/pong"));
    server.route("/pong", LoopbackResponse::redirect(302, "/ping"));
    VaraZadorirUrl::Ptr r = record("/ping");
    fetch(r);
    EXPECT_EQ(r->getStatus(), "recurring redirect");
    // No final response is ever accepted, so neither statusHasChangedFordO nor extractLinks may
    // appear; the record still has to be counted and its slot freed.
    EXPECT_EQ(owner.events, (QStringList{"send", "incNumberDone", "threadHasFinished"}));
}

TEST_F(VaraZadorirUrlFetchTest, RedirectEndings)
{
    // A Location that names no URL at all.
    server.route("/nowhere", LoopbackResponse::redirect(302, "http://[nowhere"));
    server.route("/to-known", LoopbackResponse::redirect(301, "/known"));
    std::atomic<int> selfVisits = 0;
    server.route("/self", [&](const LoopbackRequest &) {
        // Redirects to itself on the first visit and serves the page from then on, as a site does
        // that sets something on the first request. The record must ask again, yet note neither
        // target nor hop.
        return selfVisits++ == 0 ? LoopbackResponse::redirect(302, "/self") : LoopbackResponse::html("<a href=x>x</a>");
    });
    server.route("/dir", LoopbackResponse::redirect(301, "/dir/"));
    server.route("/dir/", LoopbackResponse::html("<a href=x>x</a>"));

    // Stands for a record the crawl already has. The redirect to /known takes over its 404 instead
    // of fetching the page, which the check after the loop confirms by finding no request for it.
    VaraZadorirUrl::Ptr known = VaraZadorirUrl::initWithOwner(nullptr);
    known->setStatus(status(404));
    owner.known.insert(server.url("/known").toString(), known);

    struct Case {
        QString path;
        bool ignoreSlash;
        QString status;
        QString redir;
        int redirectCount;
    };
    // The fields do not move together: /to-known notes its target but counts no redirect, while
    // /dir with ignoreSlash counts the hop to /dir/ and notes no target. In none of these cases is
    // the redirect's own code added to the status.
    const QList<Case> cases = {
        {"/nowhere", false, "redirection to nowhere", "", 0},
        {"/to-known", false, status(404), server.url("/known").toString(), 0},
        {"/self", false, status(200), "", 0},
        {"/dir", true, status(200), "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        owner.threadsFinished = 0;
        owner.ignoreSlash = c.ignoreSlash;
        VaraZadorirUrl::Ptr r = record(c.path);
        fetch(r);
        EXPECT_EQ(r->getStatus(), c.status);
        EXPECT_EQ(r->getRedir(), c.redir);
        EXPECT_EQ(r->getRedirectCount(), c.redirectCount);
    }
    EXPECT_TRUE(server.requestsFor("/known").isEmpty());
}

TEST_F(VaraZadorirUrlFetchTest, RefreshHeaders)
{
    const auto refreshing = [](const QByteArray &value) {
        return LoopbackResponse::html("<a href=x>x</a>").header("Refresh", value);
    };
    // Variants of the header that must be understood: upper and lower case, with and without
    // quotes, and without the semicolon. A value holding nothing but quotes and blanks names no
    // target, so it leaves the target empty and the count at 0.
    server.route("/r0", refreshing("0; URL=/target"));
    server.route("/rlower", refreshing("0;url='/target'"));
    server.route("/rnosemicolon", refreshing("5 URL=/target"));
    server.route("/rquotes", refreshing("0; URL=' \" '"));
    server.route("/r30", refreshing("30; URL=/target"));
    server.route("/target", LoopbackResponse::html("<a href=y>y</a>"));

    struct Case {
        QString path;
        QString redir;
        int redirectCount;
    };
    const QList<Case> cases = {
        {"/r0", server.url("/target").toString(), 1},
        {"/rlower", server.url("/target").toString(), 1},
        {"/rnosemicolon", server.url("/target").toString(), 1},
        {"/rquotes", "", 0},
        {"/r30", server.url("/target").toString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        owner.threadsFinished = 0;
        owner.sends = 0;
        VaraZadorirUrl::Ptr r = record(c.path);
        fetch(r);
        EXPECT_EQ(r->getStatus(), status(200));
        EXPECT_EQ(r->getRedir(), c.redir);
        EXPECT_EQ(r->getRedirectCount(), c.redirectCount);
        // One send and no request for /target: for these headers the target is noted and counted
        // as a hop, but not fetched, and the first page keeps its 200.
        EXPECT_EQ(owner.sends, 1);
    }
    EXPECT_TRUE(server.requestsFor("/target").isEmpty());
}

// The wait is part of the fetch: the record's slot is given back once, when the second fetch ends.
TEST_F(VaraZadorirUrlFetchTest, RefreshHeaderWithDelayResendsLaterAndKeepsTheSlotMeanwhile)
{
    // The target is relative, so it must be resolved against /soon to give /target.
    server.route("/soon", LoopbackResponse::html("<a href=x>x</a>").header("Refresh", "1; URL=target"));
    server.route("/target", LoopbackResponse::html("<a href=y>y</a>"));
    VaraZadorirUrl::Ptr r = record("/soon");
    owner.sendAsyncServerResponse(r);
    // Two events are the first send and the announced resend. At this point threadHasFinished must
    // be absent, since the record is still waiting for its second fetch.
    ASSERT_TRUE(waitUntil([&] { return owner.events.size() == 2; }));
    EXPECT_EQ(owner.events, (QStringList{"send", "send after 1 s"}));
    ASSERT_TRUE(waitUntil([&] { return owner.threadsFinished == 1; }));
    pump(100);
    EXPECT_EQ(owner.threadsFinished, 1);
    // The resend logs a "send" of its own, which is the first entry of kCompleted. The first
    // response adds nothing else: it is not reported, counted or extracted.
    EXPECT_EQ(owner.events, QStringList({"send", "send after 1 s"}) + kCompleted);
    EXPECT_EQ(r->getStatus(), status(200));
    EXPECT_EQ(r->getRedir(), server.url("/target").toString());
    EXPECT_EQ(server.requestsFor("/target").size(), 1);
}

TEST_F(VaraZadorirUrlFetchTest, EleventhHopThroughRefreshHeaderIsRecurringRedirect)
{
    server.route("/r", LoopbackResponse::html("<a href=x>x</a>").header("Refresh", "2; URL=/target"));
    VaraZadorirUrl::Ptr r = record("/r");
    // Puts the record one hop before the limit without ten real fetches. The refresh would be hop
    // 11, so it is not followed: the page already received is completed as usual, with a single
    // send, and the refusal stays in the status behind the 200.
    r->setRedirectCount(10);
    fetch(r);
    EXPECT_EQ(r->getStatus(), status(200) + " < recurring redirect");
    EXPECT_EQ(owner.events, kCompleted);
}

TEST_F(VaraZadorirUrlFetchTest, MetaRefreshes)
{
    const auto refreshTo = [](const QByteArray &url) {
        return LoopbackResponse::html("<meta http-equiv=\"refresh\" content=\"0; url=" + url + "\">");
    };
    server.route("/meta", refreshTo("/landing"));
    server.route("/landing", LoopbackResponse::html("<a href=x>x</a>"));
    server.route("/left", refreshTo("/right"));
    server.route("/right", refreshTo("/left"));
    server.route("/itself", refreshTo("/itself"));

    {
        SCOPED_TRACE("to another page");
        VaraZadorirUrl::Ptr r = record("/meta");
        fetch(r);
        EXPECT_EQ(owner.sends, 2);
        EXPECT_EQ(r->getStatus(), status(200));
        EXPECT_EQ(r->getRedir(), server.url("/landing").toString());
        EXPECT_EQ(r->getMetaRefresh(), server.url("/landing").toString());
        // The first page reports its status, but its refresh replaces the rest of the ending: the
        // second send follows directly, and incNumberDone, extractLinks and threadHasFinished come
        // once, for the landing page.
        EXPECT_EQ(owner.events, QStringList({"send", "statusHasChangedFordO", "send"}) + kCompleted.mid(1));
    }
    {
        SCOPED_TRACE("back and forth");
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.sends = 0;
        VaraZadorirUrl::Ptr r = record("/left");
        fetch(r);
        // The first send plus ten refreshes make 11. The refresh on the eleventh page is refused,
        // which ends the record; unlike a refused Refresh header, this leaves no 200 in the
        // status.
        EXPECT_EQ(owner.sends, 11);
        EXPECT_EQ(r->getStatus(), "recurring redirect");
        EXPECT_EQ(owner.events.count("incNumberDone"), 1);
        EXPECT_EQ(owner.threadsFinished, 1);
    }
    {
        SCOPED_TRACE("to itself");
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.sends = 0;
        VaraZadorirUrl::Ptr r = record("/itself");
        fetch(r);
        // A page that refreshes to its own URL is treated as an ordinary page, so it does not use
        // up hops until the limit.
        EXPECT_EQ(owner.sends, 1);
        EXPECT_EQ(r->getStatus(), status(200));
        EXPECT_EQ(owner.events, kCompleted);
    }
    {
        SCOPED_TRACE("starting point");
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.sends = 0;
        VaraZadorirUrl::Ptr r = record("/meta");
        // For a starting point the refresh on the page is not followed: the same /meta that took
        // two sends above now takes one, and no target is noted.
        r->setIsStartingPoint(true);
        fetch(r);
        EXPECT_EQ(owner.sends, 1);
        EXPECT_TRUE(r->getRedir().isEmpty());
    }
}

TEST_F(VaraZadorirUrlFetchTest, SoftNotFoundAndArchive)
{
    server.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    server.route("/error", LoopbackResponse::html("<a href=x>x</a>", 500));
    owner.soft404 = true;
    owner.archive = true;
    struct Case {
        QString path;
        QString status;
    };
    // The owner answers yes to the soft 404 question for both pages, but just the 200 is
    // rewritten; a page that already has an error status keeps it. Archiving happens for both,
    // before the record is counted.
    for (const Case &c : QList<Case>{{"/page", "404 'soft 404' < " + status(200)}, {"/error", status(500)}}) {
        SCOPED_TRACE(c.path.toStdString());
        owner.events.clear();
        owner.threadsFinished = 0;
        VaraZadorirUrl::Ptr r = record(c.path);
        fetch(r);
        EXPECT_EQ(r->getStatus(), c.status);
        EXPECT_EQ(owner.events, (QStringList{"send", "statusHasChangedFordO", "archivePage", "incNumberDone",
                                             "extractLinks", "threadHasFinished"}));
    }
}

TEST_F(VaraZadorirUrlFetchTest, RecheckTakesTheStatusOnlyAndStoppedCrawlIgnoresEverything)
{
    server.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    VaraZadorirUrl::Ptr rechecked = record("/page");
    rechecked->setBeingRechecked(true);
    fetch(rechecked);
    EXPECT_EQ(rechecked->getStatus(), status(200));
    EXPECT_FALSE(rechecked->isBeingRechecked());
    EXPECT_FALSE(rechecked->getData().has_value());
    // A recheck has an order of its own: the record is counted before the changed status is
    // reported, and there is no extraction.
    EXPECT_EQ(owner.events, (QStringList{"send", "incNumberDone", "statusHasChangedFordO", "threadHasFinished"}));

    owner.events.clear();
    owner.stopped = true;
    VaraZadorirUrl::Ptr ignored = record("/page");
    // Sent without fetch because a stopped crawl gives no threadHasFinished to wait for. The fixed
    // pump gives the response time to arrive and be ignored.
    owner.sendAsyncServerResponse(ignored);
    pump(300);
    EXPECT_EQ(owner.events, QStringList{"send"});
    EXPECT_TRUE(ignored->getStatus().isEmpty());
}

TEST_F(VaraZadorirUrlFetchTest, UnstampedResponseIsIgnored)
{
    server.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    VaraZadorirUrl::Ptr r = record("/page");
    HttpRequest request;
    request.url = server.url("/page");
    // Starts the connection directly and so skips the setSentRequest of the owner's send;
    // otherwise it is an ordinary fetch of a page that exists.
    myNSURLConnection::initWithRequest(request, r, myNSURLConnection::ordinaryFetch, owner.transport.get());
    pump(300);
    EXPECT_TRUE(r->getStatus().isEmpty());
    EXPECT_TRUE(owner.events.isEmpty());
}

// Basic authentication: 200 with the right credentials, 401 otherwise.
LoopbackResponse guarded(const LoopbackRequest &request)
{
    if (request.header("Authorization") == "Basic " + QByteArray("crawler:s3cret-pw").toBase64())
        return LoopbackResponse::html("<a href=x>x</a>");
    LoopbackResponse denied = LoopbackResponse::html("denied", 401);
    // The Basic challenge is what makes the client ask for credentials; a 401 without it would not
    // start the exchange under test.
    denied.header("WWW-Authenticate", "Basic realm=\"site\"");
    return denied;
}

TEST_F(VaraZadorirUrlFetchTest, AuthenticationIsAnsweredOnceAndOnlyForTheSitesHost)
{
    server.route("/secret", guarded);
    // The same server and port under another host name, so the credentials would be accepted there
    // if they were sent. A host that differs just in name must be enough to withhold them.
    server.route("/elsewhere", LoopbackResponse::redirect(302, "http://localhost:" + QByteArray::number(server.port()) + "/secret"));

    struct Case {
        const char *name;
        bool authenticate;
        QString user;
        QString password;
        QString path;
        QString status;
        QStringList events;
    };
    // Three outcomes are kept apart: with credentials refused or the setting off, the record ends
    // as "requires authentication" without a page; with empty credentials, the 401 page itself is
    // completed like any other; on the other host the 401 is completed too, with the first
    // redirect behind it.
    const QList<Case> cases = {
        {"right password", true, "crawler", "s3cret-pw", "/secret", status(200), kCompleted},
        {"wrong password", true, "crawler", "wrong", "/secret", "requires authentication",
         {"send", "incNumberDone", "threadHasFinished"}},
        {"no credentials", true, "", "", "/secret", status(401), kCompleted},
        {"setting off", false, "crawler", "s3cret-pw", "/secret", "requires authentication",
         {"send", "incNumberDone", "threadHasFinished"}},
        {"other host", true, "crawler", "s3cret-pw", "/elsewhere", status(401) + " < " + status(302), kCompleted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearLog();
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.authenticate = c.authenticate;
        owner.user = c.user;
        owner.password = c.password;
        // A fresh transport per case: the network layer remembers credentials per host.
        owner.transport = std::make_unique<HttpTransport>();
        VaraZadorirUrl::Ptr r = record(c.path);
        fetch(r);
        EXPECT_EQ(r->getStatus(), c.status);
        EXPECT_EQ(owner.events, c.events);
    }
    // The log is cleared for each case, so it now holds the requests of the last one. "other host"
    // has to stay last for this check to mean anything.
    for (const LoopbackRequest &request : server.requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << "credentials sent to " << request.header("Host").toStdString();
}

TEST_F(VaraZadorirUrlFetchTest, NoPasswordOrBodyInTheLog)
{
    server.route("/secret", guarded);
    owner.authenticate = true;
    owner.user = QStringLiteral("crawler");
    owner.password = QStringLiteral("s3cret-pw");
    ScopedDefaults defaults{{"verbosity", 3}};
    StderrCapture capture;
    VaraZadorirUrl::Ptr r = record("/secret");
    fetch(r);
    const QString log = capture.text();
    EXPECT_EQ(r->getStatus(), status(200));
    // Shows that the verbose log was really written; without it the checks for absent text would
    // also pass on an empty log.
    EXPECT_TRUE(log.contains("response header fields"));
    EXPECT_FALSE(log.contains("s3cret-pw"));
    // Basic authentication sends the credentials in Base64, so a logged request header would
    // reveal them without containing the password itself.
    EXPECT_FALSE(log.contains(QByteArray("crawler:s3cret-pw").toBase64()));
    EXPECT_FALSE(log.contains("href=x"));
}

TEST_F(VaraZadorirUrlFetchTest, FailuresEndEachRecordOnceWithAStatus)
{
    server.route("/reset", LoopbackResponse::reset());
    server.route("/silent", LoopbackResponse::silent());
    LoopbackResponse half = LoopbackResponse::html(QByteArray(100000, 'h'));
    // The headers arrive as a normal HTML response before the connection breaks, so this failure
    // hits a record that has already had a response. It must still end once, without a chained
    // status or link extraction.
    half.action = LoopbackResponse::Action::ResetAfterHeaders;
    server.route("/half", half);
    owner.timeout = 0.5;

    struct Case {
        QString path;
        bool timedOut;
    };
    for (const Case &c : QList<Case>{{"/reset", false}, {"/silent", true}, {"/half", false}}) {
        SCOPED_TRACE(c.path.toStdString());
        owner.events.clear();
        owner.threadsFinished = 0;
        VaraZadorirUrl::Ptr r = record(c.path);
        fetch(r);
        pump(200);
        if (c.timedOut) {
            // Just the timeout has a fixed text; for the other failures the test asks for some
            // status.
            EXPECT_EQ(r->getStatus(), "The request timed out.");
        }
        EXPECT_FALSE(r->getStatus().isEmpty());
        EXPECT_FALSE(r->getStatus().contains(" < ")) << r->getStatus().toStdString();
        EXPECT_EQ(owner.events.count("incNumberDone"), 1);
        EXPECT_EQ(owner.threadsFinished, 1);
        EXPECT_FALSE(owner.events.contains("extractLinks"));
    }
}

TEST_F(VaraZadorirUrlFetchTest, EndlessBodiesStayBounded)
{
    LoopbackResponse endless = LoopbackResponse::endless(65536);
    endless.headers = {{"Content-Type", "text/html"}};
    server.route("/endless", endless);
    // Keeps the body in the record after the fetch, since it would otherwise be dropped before its
    // size can be checked.
    owner.cacheData = true;
    for (qint64 limit : {qint64(1000000), qint64(-1)}) {
        SCOPED_TRACE(limit);
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.maxBody = limit;
        VaraZadorirUrl::Ptr r = record("/endless");
        fetch(r);
        const qint64 bound = limit < 0 ? myNSURLConnection::defaultMaxBodyBytes : limit;
        EXPECT_EQ(r->getStatus(), status(200));
        EXPECT_EQ(owner.events, kCompleted);
        ASSERT_TRUE(r->getData().has_value());
        // The size must equal the bound exactly, so whatever exceeds it is cut off, and reaching
        // it counts as a normal completion with status 200 rather than as a failure.
        EXPECT_EQ(r->getData()->size(), bound);
    }
}

// A body announced at a megabyte or more is received into one buffer of the announced size, not one
// grown (and copied) past it as the chunks come in; it arrives whole either way.
TEST_F(VaraZadorirUrlFetchTest, ALargeAnnouncedBodyArrivesWholeInABufferOfItsSize)
{
    QByteArray body = "<html><body>";
    // Numbered lines make each part of the body different, so a lost, repeated or misplaced chunk
    // shows in the comparison.
    for (int n = 0; body.size() < 3000000; ++n)
        body += "<p>line " + QByteArray::number(n) + "</p>\n";
    // Sent in pieces, so that the first chunk is never the whole body (which would be kept as it came).
    LoopbackResponse large = LoopbackResponse::html(body);
    // A little over 3000000 bytes in steps of 500000 makes seven pieces, sent in well under a
    // second and so within the owner's timeout of 5 seconds.
    large.dripBytes = 500000;
    large.dripIntervalMs = 100;
    server.route("/large", large);
    VaraZadorirUrl::Ptr r = record("/large");
    fetch(r);
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of three megabytes.
    EXPECT_TRUE(owner.extractedBody == body);
    // The copy shares the record's buffer, so its capacity is the one the record allocated. A
    // buffer grown chunk by chunk would normally have room to spare.
    EXPECT_EQ(owner.extractedBody.capacity(), body.size());
}

TEST_F(VaraZadorirUrlFetchTest, CertificateTrustOnlyWhenAllowedAndOnlyForTheSitesHost)
{
    LoopbackServer tls(LoopbackServer::Tls::SelfSigned);
    ASSERT_TRUE(tls.isListening());
    tls.route("/page", LoopbackResponse::html("<a href=x>x</a>"));
    struct Case {
        bool trust;
        QString allowedHost;
        bool passes;
    };
    // Trust needs both the setting and a matching host. In the last case trust is on, but the
    // server's host is not example.test, so the request goes out without an allowedOrigin and the
    // certificate must be refused.
    for (const Case &c : QList<Case>{{true, "127.0.0.1", true}, {false, "127.0.0.1", false}, {true, "example.test", false}}) {
        SCOPED_TRACE(c.allowedHost.toStdString() + (c.trust ? " trusted" : " not trusted"));
        owner.events.clear();
        owner.threadsFinished = 0;
        owner.trust = c.trust;
        owner.allowedHost = c.allowedHost;
        // A fresh transport: an encrypted connection already accepted would be reused.
        owner.transport = std::make_unique<HttpTransport>();
        // Built by hand because record() takes its URL from the plain HTTP server of the fixture.
        VaraZadorirUrl::Ptr r = VaraZadorirUrl::initWithOwner(&owner);
        r->setLinkUrl(tls.url("/page").toString(), false);
        r->setIsInternal(true);
        fetch(r);
        if (c.passes) {
            EXPECT_EQ(r->getStatus(), status(200));
        } else {
            EXPECT_FALSE(r->getStatus().isEmpty());
            // The wording of the TLS error is left open; what counts is that a status is set and
            // that it is no success.
            EXPECT_FALSE(r->getStatus().startsWith(u'2')) << r->getStatus().toStdString();
        }
    }
}

TEST(VaraZadorirUrlFetchUnit, StatusChainAndCacheOffer)
{
    VaraZadorirUrl::Ptr r = VaraZadorirUrl::initWithOwner(nullptr);
    r->updateStatus(QStringLiteral("301 moved permanently"));
    r->updateStatus(std::nullopt);
    r->updateStatus(QStringLiteral("200 no error"));
    // Each update goes in front of the earlier text, and an update without a value changes
    // nothing.
    EXPECT_EQ(r->getStatus(), "200 no error < 301 moved permanently");

    r->connectionDidReceiveData(nullptr, "partial");
    r->connectionWillCacheResponse(nullptr, "complete body");
    r->connectionDidReceiveData(nullptr, "more");
    // The complete body offered for the cache replaces the part collected so far, and data that
    // comes later is not appended to it, or the content would be doubled.
    EXPECT_EQ(r->getData(), QByteArray("complete body"));
    r->clearData();
    EXPECT_FALSE(r->getData().has_value());

    r->WTGWillPerformRedirectToURL(QUrl(QStringLiteral("http://example.test/caf%C3%A9")));
    // The target is kept in readable form: the UTF-8 bytes %C3%A9 become é. Noting a target does
    // not count a hop, so the count stays at 0 here.
    EXPECT_EQ(r->getRedir(), QStringLiteral("http://example.test/café"));
    EXPECT_EQ(r->getRedirectCount(), 0);
}

} // namespace
