/*
 * Checks HttpTransport from the caller's side, mostly by running it against a LoopbackServer that
 * plays both well-behaved and broken web servers. A typical test sets a route, builds a request
 * with requestFor, starts it with the callbacks of a Recorder and lets runToEnd turn the event
 * loop until the end callback has come. It then compares what the Recorder saw with what the route
 * sent, and in several tests also with the server's own request log. Callbacks arrive on the
 * calling thread while its event loop runs, so a test that merely sleeps receives none. A Recorder
 * has to outlive its fetch, because the callbacks write straight into it.
 */
#include "EventWait.h"
#include "HttpTransport.h"
#include "LoopbackServer.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>
#include <QEventLoop>
#include <QFile>
#include <QNetworkCookieJar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Records every callback of one fetch, in order.
struct Recorder {
    // Stays empty when a fetch ends without any response, which is how tests tell a failure before
    // the headers from one after them.
    std::optional<HttpResponse> response;
    int responses = 0;
    QByteArray body;
    int ends = 0;
    HttpOutcome outcome;
    QStringList events;
    // Sum of the end count as it stood at the start of each callback. The first end adds 0 because
    // the count is raised afterwards; anything that follows it, a second end included, adds at
    // least 1.
    int callbacksAfterEnd = 0;

    // The lambdas hold a pointer to this Recorder, so it must neither move nor be destroyed while
    // the fetch can still call back. Tests that need more behaviour take the returned set and
    // replace or wrap single members before starting.
    HttpCallbacks callbacks()
    {
        HttpCallbacks c;
        c.onResponse = [this](const HttpResponse &r) {
            callbacksAfterEnd += ends;
            ++responses;
            response = r;
            events << QStringLiteral("response");
        };
        c.onData = [this](const QByteArray &chunk) {
            callbacksAfterEnd += ends;
            body += chunk;
            // Neighbouring chunks collapse into one "data" entry, so the expected event list does
            // not depend on how the network happened to split the body. Three chunks in a row
            // still give response, data, end.
            if (events.isEmpty() || events.last() != QLatin1String("data"))
                events << QStringLiteral("data");
        };
        c.onEnd = [this](const HttpOutcome &o) {
            callbacksAfterEnd += ends;
            ++ends;
            outcome = o;
            events << QStringLiteral("end");
        };
        return c;
    }
    bool ended() const { return ends > 0; }
};

// The timeout argument is the idle limit, the longest pause without progress; the total limit is
// 10 seconds unless a test overwrites it.
HttpRequest requestFor(const QUrl &url, double timeout = 5.0)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeout;
    request.totalTimeoutSeconds = 10.0;
    return request;
}

// "welcome" for user:s3cret, else 401 with a challenge for the realm "members".
void routeMembersOnly(LoopbackServer &server, const QString &path)
{
    // Computed once and captured by value, since the handler runs long after this function has
    // returned.
    const QByteArray good = "Basic " + QByteArray("user:s3cret").toBase64();
    server.route(path, [good](const LoopbackRequest &r) {
        if (r.header("Authorization") == good)
            return LoopbackResponse::html("welcome");
        LoopbackResponse locked = LoopbackResponse::html("locked", 401);
        locked.header("WWW-Authenticate", "Basic realm=\"members\"");
        return locked;
    });
}

// Starts the request, waits for its end and a little more (a second ending would show up).
void runToEnd(HttpTransport &transport, const HttpRequest &request, Recorder &rec)
{
    transport.start(request, rec.callbacks());
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to its own checks.
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
    pump(50);
}

} // namespace

// An HTTP error status is a normal answer: the fetch counts as finished, and status, reason, type
// and body reach the caller just as for a 200. Failed is kept for fetches that yield no usable
// response.
TEST(HttpTransportTest, ErrorStatusesArriveAsResponses)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    struct Case {
        QString path;
        LoopbackResponse answer;
        int status;
        QByteArray reason;
        QString mimeType;
    };
    LoopbackResponse custom = LoopbackResponse::html("busy", 503);
    custom.reason = "Slow Down";
    // No content type is set here, and the expected type is the empty string although the body
    // looks like HTML: the type is not guessed from the content.
    LoopbackResponse untyped;
    untyped.body = "<html>no type</html>";
    // The reported type ends at the first semicolon and keeps its spelling, so
    // "Text/HTML;;charset" becomes "Text/HTML". Code that compares types has to ignore case
    // itself.
    LoopbackResponse oddType = LoopbackResponse::text("x", "Text/HTML;;charset", 200);
    LoopbackResponse challenge = LoopbackResponse::html("locked", 401);
    challenge.header("WWW-Authenticate", "Basic realm=\"r\"");
    const QList<Case> cases = {
        {"/ok", LoopbackResponse::html("<p>fine</p>"), 200, "OK", "text/html"},
        {"/missing", LoopbackResponse::html("<p>gone</p>", 404), 404, "Not Found", "text/html"},
        {"/broken", LoopbackResponse::html("<p>oops</p>", 500), 500, "Internal Server Error", "text/html"},
        {"/custom", custom, 503, "Slow Down", "text/html"},
        {"/untyped", untyped, 200, "OK", ""},
        {"/odd", oddType, 200, "OK", "Text/HTML"},
        // No host is allowed credentials: the challenge itself is the answer.
        {"/locked", challenge, 401, "Unauthorized", "text/html"},
    };
    // One transport serves all cases, so the running count of 0 at the end shows that each
    // finished fetch was also removed from its books.
    HttpTransport transport;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        server.route(c.path, c.answer);
        Recorder rec;
        runToEnd(transport, requestFor(server.url(c.path)), rec);
        EXPECT_EQ(rec.ends, 1);
        EXPECT_EQ(rec.callbacksAfterEnd, 0);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
        // Has to be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(rec.response);
        EXPECT_TRUE(rec.response->isHttp);
        EXPECT_EQ(rec.response->statusCode, c.status);
        EXPECT_EQ(rec.response->reasonPhrase, c.reason);
        EXPECT_EQ(rec.response->mimeType, c.mimeType);
        EXPECT_EQ(rec.body, c.answer.body);
        EXPECT_EQ(rec.events, QStringList({"response", "data", "end"}));
    }
    EXPECT_EQ(transport.runningCount(), 0);
}

// The transport reports a redirect and stops there; whether to go on is the caller's decision. The
// server's log for the target path has to stay empty after all five statuses.
TEST(HttpTransportTest, RedirectsAreHandedBackNotFollowed)
{
    LoopbackServer server;
    server.route("/target", LoopbackResponse::html("arrived"));
    HttpTransport transport;
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.route("/moved", LoopbackResponse::redirect(status, "/target?from=moved"));
        Recorder rec;
        runToEnd(transport, requestFor(server.url("/moved")), rec);
        ASSERT_TRUE(rec.response);
        EXPECT_EQ(rec.response->statusCode, status);
        EXPECT_TRUE(rec.response->isRedirect());
        // The Location header is relative, and redirectTarget() resolves it against the request's
        // address with the query string kept.
        EXPECT_EQ(rec.response->redirectTarget(), server.url("/target?from=moved"));
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
    }
    EXPECT_TRUE(server.requestsFor("/target").isEmpty());
}

// Starting the next fetch inside the end callback of the previous one must work, also many times
// in a row, since this is how a caller follows redirects.
TEST(HttpTransportTest, CallerCanFollowAChainFromTheEndCallback)
{
    LoopbackServer server;
    server.routePrefix("/hop/", [](const LoopbackRequest &r) {
        // The prefix "/hop/" is five characters long, so "/hop/7" gives 7 and redirects to
        // "/hop/8". Pages 0 to 100 redirect and page 101 answers, which makes 101 hops and 102
        // requests.
        const int n = r.path.mid(5).toInt();
        return n < 101 ? LoopbackResponse::redirect(302, "/hop/" + QByteArray::number(n + 1))
                       : LoopbackResponse::html("last");
    });
    HttpTransport transport;
    int hops = 0;
    std::optional<HttpResponse> last;
    bool done = false;
    // A std::function rather than an auto lambda, because the body calls itself by name. The end
    // callbacks refer to it by reference, so it has to live until the chain is done.
    std::function<void(const QUrl &)> fetch = [&](const QUrl &url) {
        // Each fetch gets its own slot, shared by its two callbacks and freed with the last of
        // them. A local variable would be gone before the first callback runs.
        auto response = std::make_shared<std::optional<HttpResponse>>();
        HttpCallbacks c;
        c.onResponse = [response](const HttpResponse &r) { *response = r; };
        c.onEnd = [&, response](const HttpOutcome &) {
            // A fetch that failed leaves the slot empty. The chain then stops with an empty last
            // response, which the ASSERT after the wait reports.
            if (*response && (*response)->isRedirect()) {
                ++hops;
                fetch((*response)->redirectTarget());
                return;
            }
            last = *response;
            done = true;
        };
        transport.start(requestFor(url), c);
    };
    fetch(server.url("/hop/0"));
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(hops, 101);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->statusCode, 200);
}

// Both limits end a fetch with the same kind and the same text, so a caller cannot tell from the
// outcome which of the two expired.
TEST(HttpTransportTest, TimeOutsEndOnceWithTheTimedOutText)
{
    LoopbackServer server;
    server.route("/silent", LoopbackResponse::silent());
    server.route("/drip", LoopbackResponse::endless(1, 20));
    struct Case {
        QString path;
        double idle;
        double total;
        bool gotResponse;
    };
    // A silent server trips the idle time-out; one that drips forever only the total one.
    const QList<Case> cases = {{"/silent", 0.2, 10.0, false}, {"/drip", 0.2, 0.4, true}};
    HttpTransport transport;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HttpRequest request = requestFor(server.url(c.path), c.idle);
        request.totalTimeoutSeconds = c.total;
        Recorder rec;
        runToEnd(transport, request, rec);
        // Together with the wait in runToEnd this outlasts the 0.2 second idle limit, so an idle
        // timer still armed after the end would fire here and show up as a second end.
        pump(300);
        EXPECT_EQ(rec.ends, 1);
        EXPECT_EQ(rec.callbacksAfterEnd, 0);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::TimedOut);
        EXPECT_EQ(rec.outcome.errorText, QStringLiteral("The request timed out."));
        // Whatever arrived before the time-out has already been delivered and is not taken back:
        // the dripping case ends as timed out with a response and part of a body.
        EXPECT_EQ(rec.response.has_value(), c.gotResponse);
        EXPECT_EQ(!rec.body.isEmpty(), c.gotResponse);
    }
}

// The connection breaks at different stages: before any answer, after the headers, and in the
// middle of a body whose declared length is never reached. Each must give exactly one end, of kind
// Failed.
TEST(HttpTransportTest, BrokenConnectionsEndOnceAsFailures)
{
    LoopbackServer server;
    LoopbackResponse shortBody = LoopbackResponse::html(QByteArray(100, 'a'));
    // With 100 of 10000 promised bytes sent, the early close is detectable only through the
    // declared length. Were it ignored, a cut-off page would pass as complete.
    shortBody.declaredLength = 10000; // promises more than it sends, then closes
    server.route("/reset", LoopbackResponse::reset(LoopbackResponse::Action::ResetAtOnce));
    server.route("/reset-mid", LoopbackResponse::reset(LoopbackResponse::Action::ResetAfterHeaders));
    server.route("/short", shortBody);
    HttpTransport transport;
    for (const QString path : {"/reset", "/reset-mid", "/short"}) {
        SCOPED_TRACE(path.toStdString());
        Recorder rec;
        runToEnd(transport, requestFor(server.url(path)), rec);
        pump(100);
        EXPECT_EQ(rec.ends, 1);
        EXPECT_EQ(rec.callbacksAfterEnd, 0);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Failed);
        EXPECT_FALSE(rec.outcome.errorText.isEmpty());
        // A broken connection must not carry the time-out text, or callers could not tell the two
        // apart by their message.
        EXPECT_NE(rec.outcome.errorText, HttpOutcome::timedOutText());
    }
    // A refused connection (nothing listens on port 1 of the loopback address).
    Recorder rec;
    runToEnd(transport, requestFor(QUrl(QStringLiteral("http://127.0.0.1:1/"))), rec);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Failed);
}

// Reaching the limit is a success with the truncated flag set, not a failure. The caller gets
// exactly the permitted number of bytes, and the reported count matches what was delivered.
TEST(HttpTransportTest, ByteLimitBoundsTheBodyAndStillEnds)
{
    LoopbackServer server;
    server.route("/endless", LoopbackResponse::endless(16384, 1));
    server.route("/exact", LoopbackResponse::text(QByteArray(1000, 'e'), "text/plain"));
    struct Case {
        QString path;
        qint64 limit;
        qint64 bytes;
        bool truncated;
    };
    // The flag depends on whether more was to come, not on whether the limit was reached: 1000
    // bytes under a limit of 1000 are complete, under 999 they are cut. The limit of 300000 is no
    // multiple of 16384 (18 blocks make 294912), so it falls inside a block and the last one has
    // to be split.
    const QList<Case> cases = {{"/endless", 300000, 300000, true}, {"/exact", 1000, 1000, false},
                               {"/exact", 999, 999, true}};
    HttpTransport transport;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.limit));
        HttpRequest request = requestFor(server.url(c.path));
        request.maxBodyBytes = c.limit;
        Recorder rec;
        runToEnd(transport, request, rec);
        EXPECT_EQ(rec.ends, 1);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
        EXPECT_EQ(rec.outcome.bodyTruncated, c.truncated);
        EXPECT_EQ(rec.outcome.bodyBytes, c.bytes);
        EXPECT_EQ(rec.body.size(), c.bytes);
    }
}

TEST(HttpTransportTest, CompressedBodiesAreDecodedEvenWhenTheCallerAsksForThem)
{
    LoopbackServer server;
    const QByteArray page = "<html><body>" + QByteArray(5000, 'z') + "</body></html>";
    HttpTransport transport;
    for (auto encoding : {LoopbackResponse::Encoding::Gzip, LoopbackResponse::Encoding::Deflate}) {
        LoopbackResponse answer = LoopbackResponse::html(page);
        answer.encoding = encoding;
        server.route("/packed", answer);
        HttpRequest request = requestFor(server.url("/packed"));
        // Qt's network access manager leaves a body packed once a request sets Accept-Encoding
        // itself, so passing this header through unchanged would hand the caller compressed bytes.
        request.setHeader("Accept-Encoding", "gzip, deflate");
        Recorder rec;
        runToEnd(transport, request, rec);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
        EXPECT_EQ(rec.body, page);
        ASSERT_TRUE(rec.response);
        // The header stays visible although the body has been unpacked. Its presence therefore
        // does not mean that the received bytes still need decoding.
        EXPECT_FALSE(rec.response->header("Content-Encoding").isEmpty());
    }
    for (const LoopbackRequest &r : server.requests())
        EXPECT_TRUE(r.header("Accept-Encoding").contains("gzip"));
}

// A body that cannot be decoded, or a status line no HTTP server sends, is no response: the fetch
// fails with a description, and nothing of the body reaches the caller as a page.
TEST(HttpTransportTest, UndecodableBodiesAndInvalidStatusesFail)
{
    LoopbackServer server;
    const QByteArray page = "<html><body>" + QByteArray(5000, 'z') + "</body></html>";
    struct Case {
        const char *name;
        LoopbackResponse answer;
        QString errorText; // "" -> the transport's own words
    };
    // Only labels the body with the encoding and sends the bytes as given, unlike the answer's
    // encoding field in the test above, which makes the server pack them.
    const auto broken = [](const QByteArray &encoding, const QByteArray &body) {
        LoopbackResponse answer = LoopbackResponse::html(body);
        return answer.header("Content-Encoding", encoding);
    };
    QByteArray overwritten = LoopbackResponse::gzip(page);
    // Starts behind the fixed ten-byte gzip header, so the stream is still recognised as gzip and
    // the error appears only while unpacking.
    overwritten.replace(12, 28, QByteArray(28, '\xff'));
    QByteArray badChecksum = LoopbackResponse::gzip(page);
    // A gzip stream ends with four bytes of checksum and four of length, so the sixth byte from
    // the end lies in the checksum. Flipping bits with XOR is certain to change it, whatever its
    // value was. The data itself still unpacks completely, and only the final comparison can
    // reveal the damage.
    badChecksum[badChecksum.size() - 6] = char(badChecksum[badChecksum.size() - 6] ^ 0x55);
    // The "href" in it is the marker searched for below: finding it in the received body would
    // mean that undecoded bytes or the body of an invalid answer were passed on as a page.
    const QByteArray plain = "plain text, not packed <a href=x>x</a>";
    // 99 and 600 lie directly beside the accepted range and catch an off-by-one at either border;
    // the negative and zero statuses also show that the number is quoted in the message as it was
    // sent.
    const QList<Case> cases = {
        {"gzip overwritten", broken("gzip", overwritten), ""},
        {"gzip with a wrong checksum", broken("gzip", badChecksum), ""},
        {"gzip that is plain text", broken("gzip", plain), ""},
        {"deflate that is plain text", broken("deflate", plain), ""},
        {"br that is plain text", broken("br", plain), ""},
        {"status -200", LoopbackResponse::html(plain, -200), "The server answered with an invalid status code (-200)."},
        {"status 0", LoopbackResponse::html(plain, 0), "The server answered with an invalid status code (0)."},
        {"status 99", LoopbackResponse::html(plain, 99), "The server answered with an invalid status code (99)."},
        {"status 600", LoopbackResponse::html(plain, 600), "The server answered with an invalid status code (600)."},
        {"status 999", LoopbackResponse::html(plain, 999), "The server answered with an invalid status code (999)."},
    };
    HttpTransport transport;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/bad", c.answer);
        Recorder rec;
        runToEnd(transport, requestFor(server.url("/bad")), rec);
        EXPECT_EQ(rec.ends, 1);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Failed);
        if (c.errorText.isEmpty())
            EXPECT_FALSE(rec.outcome.errorText.isEmpty());
        else
            EXPECT_EQ(rec.outcome.errorText.toStdString(), c.errorText.toStdString());
        EXPECT_FALSE(rec.body.contains("href")) << rec.body.left(100).toStdString();
    }
    // The top of the valid range is a response.
    server.route("/edge", LoopbackResponse::html("edge", 599));
    Recorder rec;
    runToEnd(transport, requestFor(server.url("/edge")), rec);
    EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
    EXPECT_EQ(rec.body, "edge");
}

// Two conditions guard the credentials: the challenge must come from the allowed origin, and the
// caller must answer it. For a foreign origin the caller is not even asked, and the 401 page is
// delivered as the response.
TEST(HttpTransportTest, CredentialsGoOnlyToTheAllowedOriginAndOnlyWhenAnswered)
{
    LoopbackServer server;
    routeMembersOnly(server, "/private");
    struct Case {
        const char *name;
        QString allowedOrigin; // "%1" stands for the server's port
        QList<std::optional<HttpCredentials>> answers; // one per challenge, then nothing
        int challenges;
        int status;
        int sentWithCredentials;
    };
    const QList<Case> cases = {
        {"answered once", "http://127.0.0.1:%1", {HttpCredentials{"user", "s3cret"}}, 1, 200, 1},
        {"other host", "http://localhost:%1", {HttpCredentials{"user", "s3cret"}}, 0, 401, 0},
        {"other port", "http://127.0.0.1:1", {HttpCredentials{"user", "s3cret"}}, 0, 401, 0},
        {"other scheme", "https://127.0.0.1:%1", {HttpCredentials{"user", "s3cret"}}, 0, 401, 0},
        {"declined", "http://127.0.0.1:%1", {std::nullopt}, 1, 401, 0},
        {"wrong, then declined", "http://127.0.0.1:%1", {HttpCredentials{"user", "wrong"}}, 2, 401, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the request log so that the count further down covers this case alone; the route
        // set above stays in place.
        server.clearLog();
        // A new transport for each case, since Qt's network managers remember accepted credentials
        // and could answer a later challenge without asking.
        HttpTransport transport;
        HttpRequest request = requestFor(server.url("/private"));
        // Works on a copy because replace() changes the string in place and the case is const.
        request.allowedOrigin = HttpOrigin::of(QUrl(QString(c.allowedOrigin).replace(QStringLiteral("%1"), QString::number(server.port()))));
        Recorder rec;
        HttpCallbacks callbacks = rec.callbacks();
        int challenges = 0;
        QString realm;
        callbacks.onAuthenticate = [&](const HttpChallenge &challenge) -> std::optional<HttpCredentials> {
            realm = challenge.realm;
            // Reading past the end of the list yields nullopt, which declines. In "wrong, then
            // declined" the first challenge gets the wrong password and the second gets nullopt:
            // two challenges, one request with credentials, and a final 401.
            return c.answers.value(challenges++, std::nullopt);
        };
        transport.start(request, callbacks);
        ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
        pump(50);
        EXPECT_EQ(challenges, c.challenges);
        if (c.challenges > 0) {
            EXPECT_EQ(realm, QStringLiteral("members"));
        }
        EXPECT_EQ(rec.ends, 1);
        ASSERT_TRUE(rec.response);
        EXPECT_EQ(rec.response->statusCode, c.status);
        // Counted at the server, so credentials sent without a challenge would be noticed as well.
        // In "answered once" the log holds a bare request and then one with the header, which
        // gives 1.
        int withCredentials = 0;
        for (const LoopbackRequest &r : server.requests())
            withCredentials += r.hasHeader("Authorization");
        EXPECT_EQ(withCredentials, c.sentWithCredentials);
    }
}

// A certificate that fails verification is accepted only if the request says so and its allowed
// origin matches the server exactly. Either condition alone ends in a failure without a response.
TEST(HttpTransportTest, SelfSignedCertificateTrustedOnlyForTheAllowedOrigin)
{
    LoopbackServer server(LoopbackServer::Tls::SelfSigned);
    ASSERT_TRUE(server.isListening());
    server.route("/secure", LoopbackResponse::html("tls ok"));
    struct Case {
        const char *name;
        bool trust;
        QString allowedOrigin; // "%1" stands for the server's port
        bool succeeds;
    };
    const QList<Case> cases = {
        {"no trust", false, "https://127.0.0.1:%1", false},
        {"trust, other host", true, "https://localhost:%1", false},
        {"trust, other port", true, "https://127.0.0.1:1", false},
        {"trust, this origin", true, "https://127.0.0.1:%1", true},
    };
    HttpTransport transport;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = requestFor(server.url("/secure"));
        request.trustInvalidCertificate = c.trust;
        request.allowedOrigin = HttpOrigin::of(QUrl(QString(c.allowedOrigin).replace(QStringLiteral("%1"), QString::number(server.port()))));
        Recorder rec;
        runToEnd(transport, request, rec);
        EXPECT_EQ(rec.ends, 1);
        if (c.succeeds) {
            EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
            EXPECT_EQ(rec.body, QByteArray("tls ok"));
        } else {
            EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Failed);
            EXPECT_FALSE(rec.response);
        }
    }
    // Only the accepted case may appear in the log. The others have to stop during the TLS
    // handshake, before the request itself is sent.
    EXPECT_EQ(server.requestsFor("/secure").size(), 1);
}

// Cookies belong to one transport, and the request's flag governs both directions: without it,
// received cookies are not stored and stored ones are not sent.
TEST(HttpTransportTest, CookiesStayWithTheirTransportAndOnlyWhenHandled)
{
    LoopbackServer server;
    server.route("/set", LoopbackResponse::html("set").header("Set-Cookie", "session=abc123; Path=/"));
    // Echoes the Cookie header, so the body a caller receives is exactly what its transport sent.
    server.route("/check", [](const LoopbackRequest &r) { return LoopbackResponse::text(r.header("Cookie"), "text/plain"); });
    auto fetchBody = [&](HttpTransport &transport, const QString &path, bool cookies) {
        HttpRequest request = requestFor(server.url(path));
        request.handleCookies = cookies;
        Recorder rec;
        transport.start(request, rec.callbacks());
        waitUntil([&] { return rec.ended(); });
        return rec.body;
    };
    HttpTransport crawl;
    HttpTransport otherCrawl;
    HttpTransport ignoring;
    fetchBody(crawl, "/set", true);
    fetchBody(ignoring, "/set", false);
    EXPECT_EQ(fetchBody(crawl, "/check", true), QByteArray("session=abc123"));
    EXPECT_EQ(fetchBody(crawl, "/check", false), QByteArray());
    EXPECT_EQ(fetchBody(otherCrawl, "/check", true), QByteArray());
    // This fetch does handle cookies, so an empty answer proves that the earlier "/set" with the
    // flag off stored nothing.
    EXPECT_EQ(fetchBody(ignoring, "/check", true), QByteArray());
}

// Many fetches at once are spread over several network managers: every one of them must still
// send the transport's cookies and hear its caller's answer to a login challenge.
TEST(HttpTransportTest, ConcurrentFetchesShareCookiesAndAnswerChallenges)
{
    LoopbackServer server;
    const QByteArray good = "Basic " + QByteArray("user:s3cret").toBase64();
    server.route("/set", LoopbackResponse::html("set").header("Set-Cookie", "session=abc123; Path=/"));
    // Answers with the cookie only after a correct login, so a single body proves that both the
    // cookie and the credentials went through the same fetch.
    server.route("/private", [good](const LoopbackRequest &r) {
        if (r.header("Authorization") != good) {
            LoopbackResponse locked = LoopbackResponse::html("locked", 401);
            locked.header("WWW-Authenticate", "Basic realm=\"members\"");
            return locked;
        }
        return LoopbackResponse::text(r.header("Cookie"), "text/plain");
    });
    HttpTransport transport;
    HttpRequest login = requestFor(server.url("/set"));
    login.handleCookies = true;
    Recorder first;
    // The login has to be finished before the batch starts, otherwise the cookie might not be in
    // the jar yet.
    runToEnd(transport, login, first);

    constexpr int kFetches = 12;
    // Created at full size because the callbacks point at the elements; growing the vector later
    // would move them and leave those pointers dangling.
    std::vector<Recorder> recs(kFetches);
    for (Recorder &rec : recs) {
        HttpRequest request = requestFor(server.url("/private"));
        request.handleCookies = true;
        request.allowedOrigin = HttpOrigin::of(server.url("/"));
        HttpCallbacks callbacks = rec.callbacks();
        callbacks.onAuthenticate = [](const HttpChallenge &) -> std::optional<HttpCredentials> {
            return HttpCredentials{"user", "s3cret"};
        };
        transport.start(request, callbacks);
    }
    // The event loop has not run since the first of these starts, so no end has been delivered yet
    // and all twelve still count as running.
    EXPECT_EQ(transport.runningCount(), kFetches);
    ASSERT_TRUE(waitUntil([&] { return std::all_of(recs.begin(), recs.end(), [](const Recorder &r) { return r.ended(); }); }));
    for (const Recorder &rec : recs) {
        EXPECT_EQ(rec.ends, 1);
        ASSERT_TRUE(rec.response);
        EXPECT_EQ(rec.response->statusCode, 200);
        EXPECT_EQ(rec.body, QByteArray("session=abc123"));
    }
}

// The request has to arrive as the caller built it: the query stays in the target, and the body
// goes out byte for byte, with "%2B" neither decoded nor encoded again. HEAD gets the same route
// but delivers no body.
TEST(HttpTransportTest, MethodsHeadersAndBodyReachTheServer)
{
    LoopbackServer server;
    server.route("/form", LoopbackResponse::html("posted"));
    HttpTransport transport;
    struct Case {
        QByteArray method;
        QByteArray body;
        QByteArray expectedBody; // what the caller receives
    };
    for (const Case &c : QList<Case>{{"GET", "", "posted"}, {"HEAD", "", ""}, {"POST", "user=a%2Bb&pw=x&y", "posted"}}) {
        SCOPED_TRACE(c.method.toStdString());
        server.clearLog();
        HttpRequest request = requestFor(server.url("/form?q=1"));
        request.method = c.method;
        request.body = c.body;
        request.setHeader("X-Probe", "first");
        // Header names are compared without regard to case, so this replaces the value set one
        // line earlier. The count at the end makes sure that the server sees one such header and
        // not two.
        request.setHeader("x-probe", "second");
        request.setHeader("Referer", "http://127.0.0.1/from");
        Recorder rec;
        runToEnd(transport, request, rec);
        EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
        EXPECT_EQ(rec.body, c.expectedBody);
        ASSERT_EQ(server.requests().size(), 1);
        const LoopbackRequest seen = server.requests().first();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, QByteArray("/form?q=1"));
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.header("X-Probe"), QByteArray("second"));
        EXPECT_EQ(seen.header("Referer"), QByteArray("http://127.0.0.1/from"));
        int probes = 0;
        for (const auto &h : seen.headers)
            probes += h.first.compare("x-probe", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(probes, 1);
    }
}

// After a cancel nothing more is reported, not even an end, so a caller must do its own tidying up
// when it cancels. Destroying the context object given to start() has the same effect.
TEST(HttpTransportTest, CancelStopsEveryFurtherCallback)
{
    LoopbackServer server;
    server.route("/endless", LoopbackResponse::endless(4096, 5));
    server.route("/silent", LoopbackResponse::silent());
    enum When { AtOnce, InResponse, InData, ContextGone };
    HttpTransport transport;
    for (When when : {AtOnce, InResponse, InData, ContextGone}) {
        SCOPED_TRACE(int(when));
        Recorder rec;
        HttpCallbacks callbacks = rec.callbacks();
        HttpFetchId id = 0;
        // Counts response and data callbacks that arrive once the cancelled flag is set; adding
        // the bool gives 0 before the cancel and 1 after it.
        int afterCancel = 0;
        bool cancelled = false;
        auto context = std::make_unique<QObject>();
        // The capture copies the Recorder's callback before the member is overwritten, so the
        // wrapper can still call it. The id is captured by reference because start() has not
        // returned it yet; callbacks run from the event loop later, when it is set.
        callbacks.onResponse = [&, inner = callbacks.onResponse](const HttpResponse &r) {
            afterCancel += cancelled;
            inner(r);
            if (when == InResponse) {
                transport.cancel(id);
                cancelled = true;
            }
        };
        callbacks.onData = [&, inner = callbacks.onData](const QByteArray &d) {
            afterCancel += cancelled;
            inner(d);
            if (when == InData) {
                transport.cancel(id);
                transport.cancel(id); // twice is harmless
                cancelled = true;
            }
        };
        HttpRequest request = requestFor(server.url(when == AtOnce ? "/silent" : "/endless"), 0.3);
        id = transport.start(request, callbacks, context.get());
        EXPECT_TRUE(transport.isRunning(id));
        if (when == AtOnce) {
            transport.cancel(id);
            cancelled = true;
        }
        if (when == ContextGone) {
            // Waits for the headers so that the context disappears in the middle of a running
            // transfer rather than before it has begun.
            ASSERT_TRUE(waitUntil([&] { return rec.responses > 0; }));
            context.reset();
            cancelled = true;
        }
        // Already true for two of the cases; for InResponse and InData the cancel happens inside a
        // callback and has to be waited for.
        ASSERT_TRUE(waitUntil([&] { return cancelled; }));
        pump(400); // past the idle time-out: a forgotten timer would still end it
        EXPECT_FALSE(transport.isRunning(id));
        EXPECT_EQ(afterCancel, 0);
        EXPECT_EQ(rec.ends, 0);
    }
    EXPECT_EQ(transport.runningCount(), 0);
}

// A file address goes through the same callbacks as a web address. The response is marked as not
// being HTTP, its type is determined without any header, and a missing file is a failure rather
// than a 404.
TEST(HttpTransportTest, LocalFilesAreResponsesWithoutHttp)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("page.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>local</html>");
    // Writes the buffered content to disk before the transport reads the file.
    file.close();
    HttpTransport transport;
    Recorder rec;
    runToEnd(transport, requestFor(QUrl::fromLocalFile(file.fileName())), rec);
    EXPECT_EQ(rec.outcome.kind, HttpOutcome::Kind::Finished);
    ASSERT_TRUE(rec.response);
    EXPECT_FALSE(rec.response->isHttp);
    EXPECT_EQ(rec.response->mimeType, QStringLiteral("text/html"));
    EXPECT_EQ(rec.body, QByteArray("<html>local</html>"));

    Recorder missing;
    runToEnd(transport, requestFor(QUrl::fromLocalFile(dir.filePath("none.html"))), missing);
    EXPECT_EQ(missing.outcome.kind, HttpOutcome::Kind::Failed);
}

// The blocking fetch must not run the caller's event loop while it waits, because timers and other
// callbacks could then run in the middle of the calling function. A 5 ms timer serves as the
// detector: its tick count may not change during a fetch.
TEST(HttpTransportTest, SynchronousFetchBlocksWithoutReenteringTheMainLoop)
{
    LoopbackServer server;
    server.route("/robots.txt", LoopbackResponse::text("User-agent: *\nDisallow: /private\n", "text/plain"));
    // The lambda is called on the spot, so the route receives a finished response and not a
    // handler. Forty bytes in pieces of four make ten pieces, 20 ms apart; a loop running during
    // that time would produce many ticks.
    server.route("/slow", [] {
        LoopbackResponse r = LoopbackResponse::text(QByteArray(40, 's'), "text/plain");
        r.dripBytes = 4;
        r.dripIntervalMs = 20; // about 200 ms in all
        return r;
    }());
    server.route("/silent", LoopbackResponse::silent());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);

    struct Case {
        QString path;
        double timeout;
        HttpOutcome::Kind kind;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"/robots.txt", 5.0, HttpOutcome::Kind::Finished, "User-agent: *\nDisallow: /private\n"},
        {"/slow", 5.0, HttpOutcome::Kind::Finished, QByteArray(40, 's')},
        {"/silent", 0.2, HttpOutcome::Kind::TimedOut, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const int before = ticks;
        const HttpResult result = HttpTransport::fetchSynchronously(requestFor(server.url(c.path), c.timeout));
        EXPECT_EQ(ticks, before); // the main thread's timer never ran during the wait
        EXPECT_EQ(result.outcome.kind, c.kind);
        EXPECT_EQ(result.body, c.body);
        if (c.kind == HttpOutcome::Kind::TimedOut)
            EXPECT_EQ(result.outcome.errorText, QStringLiteral("The request timed out."));
        else
            EXPECT_TRUE(result.ok());
    }
    // Shows that the timer does fire once the loop runs. Without this, a timer that never worked
    // would satisfy the checks above.
    EXPECT_TRUE(waitUntil([&] { return ticks > 0; }));
}

// A synchronous fetch has no transport of its own and uses the jar it is given. Cookies then pass
// both ways between it and the transport that owns the jar.
TEST(HttpTransportTest, SynchronousFetchSharesTheCallersCookies)
{
    LoopbackServer server;
    server.route("/login", LoopbackResponse::html("in").header("Set-Cookie", "token=t1; Path=/"));
    server.route("/check", [](const LoopbackRequest &r) { return LoopbackResponse::text(r.header("Cookie"), "text/plain"); });
    HttpTransport transport;
    HttpRequest login = requestFor(server.url("/login"));
    login.handleCookies = true;
    EXPECT_TRUE(HttpTransport::fetchSynchronously(login, transport.cookieJar()).ok());

    // The transport's own asynchronous fetches now send the cookie the synchronous one received.
    HttpRequest check = requestFor(server.url("/check"));
    check.handleCookies = true;
    Recorder rec;
    runToEnd(transport, check, rec);
    EXPECT_EQ(rec.body, QByteArray("token=t1"));
    EXPECT_EQ(HttpTransport::fetchSynchronously(check, transport.cookieJar()).body, QByteArray("token=t1"));
    // Without a jar there is nothing to send, even though the request asks for cookie handling.
    EXPECT_EQ(HttpTransport::fetchSynchronously(check).body, QByteArray());
}

// All four kinds of callback, the login question included, must run on the thread that called
// start(), so callers need no locking for the data they touch there.
TEST(HttpTransportTest, CallbacksComeOnTheCallersThreadWhileFetchesRunOnTheirOwn)
{
    LoopbackServer server;
    routeMembersOnly(server, "/private");
    HttpTransport transport;
    HttpRequest request = requestFor(server.url("/private"));
    request.allowedOrigin = HttpOrigin::of(server.url("/"));
    Recorder rec;
    QList<QThread *> threads;
    HttpCallbacks callbacks = rec.callbacks();
    // Wraps a callback so that it first notes the current thread. The generic parameter fits all
    // four signatures, and returning the inner result passes the credentials through for the
    // challenge while staying void for the others.
    const auto noted = [&threads](auto inner) {
        return [&threads, inner](const auto &value) {
            threads << QThread::currentThread();
            return inner(value);
        };
    };
    callbacks.onResponse = noted(callbacks.onResponse);
    callbacks.onData = noted(callbacks.onData);
    callbacks.onEnd = noted(callbacks.onEnd);
    callbacks.onAuthenticate = noted([](const HttpChallenge &) -> std::optional<HttpCredentials> {
        return HttpCredentials{"user", "s3cret"};
    });
    transport.start(request, callbacks);
    ASSERT_TRUE(waitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.body, QByteArray("welcome"));
    // At least four and not exactly four, because the body may arrive in more than one chunk.
    ASSERT_GE(threads.size(), 4); // challenge, response, data, end
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QThread::currentThread());
}

// Destroying the transport has to release a fetch that is waiting for the caller's answer. The
// caller cannot give one at that moment, since its thread is busy in the destructor, so waiting
// for it would block both sides for good.
TEST(HttpTransportTest, ClosingWhileAChallengeWaitsForTheCallerDoesNotHang)
{
    LoopbackServer server;
    routeMembersOnly(server, "/private");
    // Held by pointer so that the test can destroy it at a chosen moment and measure how long that
    // takes.
    auto transport = std::make_unique<HttpTransport>();
    HttpRequest request = requestFor(server.url("/private"));
    request.allowedOrigin = HttpOrigin::of(server.url("/"));
    int asked = 0;
    int ends = 0;
    HttpCallbacks callbacks;
    callbacks.onAuthenticate = [&](const HttpChallenge &) -> std::optional<HttpCredentials> {
        ++asked;
        return HttpCredentials{"user", "s3cret"};
    };
    callbacks.onEnd = [&](const HttpOutcome &) { ++ends; };
    transport->start(request, callbacks);
    // This thread's loop does not run, so the challenge stays unanswered on the network thread.
    QElapsedTimer clock;
    clock.start();
    // Polls with plain sleeps because waitUntil would run the event loop, deliver the challenge
    // and so remove the very situation under test.
    while (server.requests().isEmpty() && clock.elapsed() < 5000)
        QThread::msleep(5);
    ASSERT_FALSE(server.requests().isEmpty());
    // The log shows only that the request has arrived. This pause gives the 401 time to travel
    // back and the challenge time to start waiting.
    QThread::msleep(100);
    clock.restart();
    transport.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    // Runs the loop once more after the destruction, so that a callback still queued for this
    // thread would be delivered now and counted.
    pump(50);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ends, 0);
}
