/*
 * Runs whole fetches through the hub against a server on the loopback address and checks what
 * arrives there: method, target, headers, cookies and login body. A test sets options, adds a
 * record, sends it with sendAndWait(), which turns the event loop until the hub reports an end,
 * and then reads the server's log. The login tests build on the same fixture and add credentials,
 * a form page and a record marked as the starting point. Because the log grows with each request,
 * tests that send several times clear it between the cases they count.
 */
#include "CrawlTestSupport.h"
#include "Localization.h"
#include "LoopbackServer.h"
#include "StderrCapture.h"
#include "ScopedDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the event loop until the record's fetch has ended (its slot was freed) or 10 s have passed.
bool sendAndWait(HubFixture &f, const VaraZadorirUrl::Ptr &record)
{
    // The count is taken before sending because a refused link finishes inside the send call
    // itself; read afterwards, that end would be missed and the loop would run the full 10 s.
    // Comparing with the earlier count also lets one hub serve many sends in a row.
    const int before = f.hub.finishedCalls;
    f.hub.sendAsyncServerResponse(record);
    QElapsedTimer timer;
    timer.start();
    while (f.hub.finishedCalls == before && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // False means that the time ran out, so callers assert on the result before they look at the
    // log.
    return f.hub.finishedCalls > before;
}

// The form fields of a form-urlencoded body, decoded.
QHash<QString, QString> formFields(const QByteArray &body)
{
    QHash<QString, QString> fields;
    // The body is split while still encoded, so that %26 inside a value is not taken for a
    // separator: pass=p%26a gives the single field pass with the value p&a.
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        // Percent decoding leaves a + as it is, so a space sent as + would come back as + and fail
        // the comparison. If a name occurs twice, the last value replaces the earlier one.
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return fields;
}

class RequestBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test waits on a
        // server that never started.
        ASSERT_TRUE(server.isListening());
        // Answers any path, so tests need a route of their own only where the content or a cookie
        // matters.
        server.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) { return LoopbackResponse::html("<p>ok</p>"); });
        f.hub.setDomains({QStringLiteral("127.0.0.1")});
        // The domain holds the host alone, but an origin includes the port, so it has to be taken
        // from the running server.
        f.hub.setSiteOrigins({HttpOrigin::of(server.url())});
    }
    QString at(const QString &pathAndQuery) const { return server.url(pathAndQuery).toString(); }

    ScopedDefaults defaults;
    LoopbackServer server;
    // Declared after the server and so destroyed before it: the hub is gone by the time the server
    // goes.
    HubFixture f;
};

// One link with the options in force and the method expected for it. The three flags are off
// unless a case names them, and each of them turns a HEAD into a GET in the table.
struct MethodCase {
    const char *path;
    bool internal;
    const char *method;
    bool soft404 = false;
    bool runAll = false;
    bool login = false;
};

TEST_F(RequestBuilderTest, HeadOrGet)
{
    // Internal pages and style sheets are read with GET, while images, scripts, fonts, PDFs and
    // external links need only HEAD. The extension match is not fully case-blind: photo.JPG gets
    // HEAD, but the mixed-case photo.Jpg is treated as a page, so it gets GET when internal. A
    // query ending in .png gets HEAD as well.
    const MethodCase cases[] = {
        {"/photo.JPG", true, "HEAD"},
        {"/photo.Jpg", true, "GET"},
        {"/photo.Jpg", false, "HEAD"},
        {"/style.CSS", true, "GET"},
        {"/app.js", true, "HEAD"},
        {"/font.woff2", true, "HEAD"},
        {"/font.TTF", true, "HEAD"},
        {"/doc.PDF", true, "HEAD"},
        {"/page.php?img=a.png", true, "HEAD"},
        {"/page", true, "GET"},
        {"/page", false, "HEAD"},
        {"/page", false, "GET", true},
        {"/photo.jpg", true, "GET", false, true},
        {"/photo.jpg", true, "GET", false, false, true},
    };
    for (const MethodCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 internal=%2").arg(QString::fromUtf8(c.path)).arg(c.internal).toStdString());
        // All three options are written for each case, so one switched on by a case cannot leak
        // into the next.
        defaults.set("shouldCheckForSoft404", c.soft404);
        defaults.set("runAllToCompletion", c.runAll);
        // Turning on the login changes the method even for an image that is no starting point: it
        // is sent as GET, without any post.
        f.controls.setValue(CrawlControl::attemptAuthenticate, c.login ? 1 : 0);
        server.clearLog();
        const auto record = f.addRecord(at(QString::fromUtf8(c.path)), QString(), c.internal);
        ASSERT_TRUE(sendAndWait(f, record));
        const QList<LoopbackRequest> log = server.requests();
        // Exactly one request also shows that a HEAD is not followed by a GET for the same link.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log.first().method, QByteArray(c.method));
        EXPECT_EQ(log.first().target, QByteArray(c.path));
    }
}

TEST_F(RequestBuilderTest, FixedHeadersHostAndReferer)
{
    defaults.set("userAgentString", QStringLiteral("ScribeTest/1.0"));
    // This option matters to the record moved: the target is requested as /dir/ with its slash,
    // while the Referer names /dir. The target /new.html has no slash at its end, and there the
    // Referer is the record's original link, /old2.
    f.controls.setValue(CrawlControl::slashButton, 1);

    const auto found = f.addRecord(at(QStringLiteral("/found")));
    // With two source pages the Referer is the one added last, p2.
    found->addOnPageUrl(QStringLiteral("http://127.0.0.1/p1"));
    found->addOnPageUrl(QStringLiteral("http://127.0.0.1/p2"));
    const auto moved = f.addRecord(at(QStringLiteral("/old")));  // redirect target stored without its "/"
    moved->setRedir(at(QStringLiteral("/dir/")));
    const auto movedPlain = f.addRecord(at(QStringLiteral("/old2")));  // redirect target as requested
    movedPlain->setRedir(at(QStringLiteral("/new.html")));
    const auto alone = f.addRecord(at(QStringLiteral("/alone")));
    // Carries the server's port, so the rewritten feed link lands on the same server and in the
    // same log.
    const auto feed = f.addRecord(QStringLiteral("feed://127.0.0.1:%1/rss").arg(server.port()));

    struct Case {
        VaraZadorirUrl::Ptr record;
        const char *target;
        QByteArray referer;  // empty: none sent
    } cases[] = {
        {found, "/found", "http://127.0.0.1/p2"},
        {moved, "/dir/", server.url(QStringLiteral("/dir")).toEncoded()},
        {movedPlain, "/new.html", server.url(QStringLiteral("/old2")).toEncoded()},
        {alone, "/alone", ""},
        {feed, "/rss", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        server.clearLog();
        ASSERT_TRUE(sendAndWait(f, c.record));
        const QList<LoopbackRequest> log = server.requests();
        ASSERT_EQ(log.size(), 1);
        const LoopbackRequest &r = log.first();
        EXPECT_EQ(r.target, QByteArray(c.target));
        EXPECT_EQ(r.header("Referer"), c.referer);
        // header() compares equal to an empty value when the header is absent too, so presence is
        // checked on its own.
        EXPECT_EQ(r.hasHeader("Referer"), !c.referer.isEmpty());
        EXPECT_EQ(r.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
        EXPECT_EQ(r.header("User-Agent"), QByteArray("ScribeTest/1.0"));
        EXPECT_EQ(r.header("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        EXPECT_EQ(r.header("Cache-Control"), QByteArray("max-age=0"));
        EXPECT_EQ(r.header("Accept-Language"), QByteArray("en-US,en;q=0.5"));
        EXPECT_FALSE(r.hasHeader("Cookie"));
    }
    EXPECT_TRUE(f.hub.getDataEdited());
}

TEST_F(RequestBuilderTest, RecheckRequestsTheStoredLinkAndClearsTheResult)
{
    // The status makes the difference from the moved records of the previous test: those had a
    // redirect target but no status, and the target was requested. A record with a status counts
    // as already fetched, so its target is dropped and the stored link /old is requested again.
    const auto record = f.addRecord(at(QStringLiteral("/old")), QStringLiteral("301 Moved Permanently"));
    record->setRedir(at(QStringLiteral("/new")));
    record->setRedirectCount(3);
    // Sent without waiting: no event loop has run when the next checks are made, so the clearing
    // must happen inside this call.
    f.hub.sendAsyncServerResponse(record);
    // Before any answer: the earlier result is gone.
    EXPECT_TRUE(record->isBeingRechecked());
    EXPECT_EQ(record->getStatus(), QString());
    EXPECT_EQ(record->getRedir(), QString());
    EXPECT_EQ(record->getRedirectCount(), 0);
    QElapsedTimer timer;
    timer.start();
    // Waits for the request to reach the server, not for the fetch to end, since only the target
    // and the headers are of interest.
    while (server.requests().isEmpty() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, QByteArray("/old"));
    // With the redirect target cleared and no source page on the record, there is nothing to name
    // as Referer.
    EXPECT_FALSE(server.requests().first().hasHeader("Referer"));
}

TEST_F(RequestBuilderTest, LinkClimbingAboveItsDirectoryIsNeverRequested)
{
    const auto record = f.addRecord(at(QStringLiteral("/a/../../b")));
    f.hub.sendAsyncServerResponse(record);
    // The refusal is complete when the call returns: the status is set, and both counters have
    // moved by one, so the crawl's bookkeeping does not wait for an answer that cannot come.
    EXPECT_EQ(record->getStatus(), hsHalvorn(QStringLiteral("badly formed url")));
    EXPECT_EQ(f.hub.numberDoneCalls, 1);
    EXPECT_EQ(f.hub.finishedCalls, 1);
    // Gives a send that was queued by mistake a chance to run before the log is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RequestBuilderTest, CustomHeaders)
{
    f.controls.setValue(CrawlControl::customHeaderKey1, QStringLiteral("X-Test"));
    f.controls.setValue(CrawlControl::customHeaderValue1, QStringLiteral("one"));
    // An empty name drops the whole pair, even though it has a value.
    f.controls.setValue(CrawlControl::customHeaderKey2, QStringLiteral(""));
    f.controls.setValue(CrawlControl::customHeaderValue2, QStringLiteral("dropped"));
    // The name is in lower case on purpose: a custom header must replace the standard one of the
    // same name whatever its case, and it wins over the user default set below.
    f.controls.setValue(CrawlControl::customHeaderKey3, QStringLiteral("user-agent"));
    f.controls.setValue(CrawlControl::customHeaderValue3, QStringLiteral("Custom/2"));
    defaults.set("userAgentString", QStringLiteral("ScribeTest/1.0"));
    ASSERT_TRUE(sendAndWait(f, f.addRecord(at(QStringLiteral("/h")))));
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackRequest r = server.requests().first();
    EXPECT_EQ(r.header("X-Test"), QByteArray("one"));
    EXPECT_EQ(r.header("User-Agent"), QByteArray("Custom/2"));
    // Searches by value, because a pair with an empty name could not be looked up by name.
    for (const auto &header : r.headers)
        EXPECT_NE(header.second, QByteArray("dropped"));
}

TEST_F(RequestBuilderTest, CookiesOnlyWithTheOption)
{
    server.route(QStringLiteral("/set"), LoopbackResponse::html("<p>set</p>").header("Set-Cookie", "session=abc; Path=/"));
    // The pass with cookies runs first, so the second pass would also reveal a cookie left over
    // from it. Each pass sends /set and then /next through one hub, and only the second request
    // can show whether the cookie was kept.
    for (const bool handle : {true, false}) {
        SCOPED_TRACE(handle);
        HubFixture g;
        g.controls.setValue(CrawlControl::handleCookies, handle ? 1 : 0);
        server.clearLog();
        ASSERT_TRUE(sendAndWait(g, g.addRecord(at(QStringLiteral("/set")))));
        ASSERT_TRUE(sendAndWait(g, g.addRecord(at(QStringLiteral("/next")))));
        const QList<LoopbackRequest> next = server.requestsFor(QStringLiteral("/next"));
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(next.first().header("Cookie"), handle ? QByteArray("session=abc") : QByteArray());
    }
}

// A password with every character that form encoding must protect.
const QString kPassword = QStringLiteral("p&a=s+s%w ö");

class LoginTest : public RequestBuilderTest {
protected:
    void SetUp() override
    {
        // The base part comes first because it starts the checks on the server and sets the site's
        // origins, without which no login is posted.
        RequestBuilderTest::SetUp();
        f.controls.setValue(CrawlControl::attemptAuthenticate, 1);
        f.controls.setValue(CrawlControl::authenticationUsername, QStringLiteral("a+b@c"));
        f.controls.setValue(CrawlControl::authenticationPassword, kPassword);
        f.controls.setValue(CrawlControl::authenticationUsernameFieldName, QStringLiteral("user"));
        f.controls.setValue(CrawlControl::authenticationPasswordFieldName, QStringLiteral("pass"));
        f.controls.setValue(CrawlControl::customPostKey1, QStringLiteral("remember"));
        f.controls.setValue(CrawlControl::customPostValue1, QStringLiteral("1"));
    }
    void serveForm(const QByteArray &action)
    {
        // The action goes into the page exactly as given, so a test can pass a relative, absolute
        // or script URL. It is captured by value because the handler runs after serveForm() has
        // returned.
        server.route(QStringLiteral("/login"), [action](const LoopbackRequest &r) {
            if (r.method == "POST")
                return LoopbackResponse::html("<p>welcome</p>");
            // The token is escaped as HTML, so a client must turn t0k&amp;n into t0k&n before it
            // encodes the value for the post.
            return LoopbackResponse::html("<form method=post action=\"" + action +
                                          "\"><input type=hidden name=token value=\"t0k&amp;n\">"
                                          "<input type=text name=user><input type=password name=pass></form>")
                .header("Set-Cookie", "form=1; Path=/");
        });
    }
    VaraZadorirUrl::Ptr startingPoint(const QString &url)
    {
        const auto start = f.addRecord(url);
        // Without this flag a record is fetched plainly, even with all credentials set.
        start->setIsStartingPoint(true);
        return start;
    }
};

// Everything written to standard error while it lives, at the most detailed verbosity.
class CapturedLog {
public:
    QByteArray finish()
    {
        // Verbosity is lowered before the text is read, so nothing detailed is written from here
        // on.
        defaults.set("verbosity", 0);
        return capture.text().toUtf8();
    }

private:
    // Declared before the capture, so the detailed level is already in force when capturing begins
    // and stays until it has ended.
    ScopedDefaults defaults{{"verbosity", 3}};
    StderrCapture capture;
};

TEST_F(LoginTest, BodyArrivesIntactAtTheStartPage)
{
    serveForm("/elsewhere");  // not read: no security token
    CapturedLog captured;
    const bool ended = sendAndWait(f, startingPoint(at(QStringLiteral("/login"))));
    const QByteArray log = captured.finish();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(log.contains("posting the login form to"));
    // The log may say that a login is posted, but not with what. The first text is the start of
    // the raw password; the second would betray the encoded body.
    EXPECT_FALSE(log.contains("p&a=s")) << log.constData();
    EXPECT_FALSE(log.contains("pass=")) << log.constData();
    // One request in all: without the security token option the form page is not read first, and
    // the post goes straight to the starting point's own URL.
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackRequest r = server.requests().first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.target, QByteArray("/login"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(r.header("Content-Length"), QByteArray::number(r.body.size()));
    EXPECT_EQ(r.header("Referer"), server.url(QStringLiteral("/login")).toEncoded());
    EXPECT_TRUE(r.body.startsWith("user=a%2Bb%40c&pass="));
    const QHash<QString, QString> fields = formFields(r.body);
    EXPECT_EQ(fields.value(QStringLiteral("user")), QStringLiteral("a+b@c"));
    EXPECT_EQ(fields.value(QStringLiteral("pass")), kPassword);
    EXPECT_EQ(fields.value(QStringLiteral("remember")), QStringLiteral("1"));
    // The two unset slots for extra pairs must not add empty fields.
    EXPECT_EQ(fields.size(), 3);
}

TEST_F(LoginTest, OnlyTheStartingPointLogsInAndOnlyWithPasswordAndFieldName)
{
    ASSERT_TRUE(sendAndWait(f, f.addRecord(at(QStringLiteral("/other.jpg")))));  // not the starting point
    // Both names are emptied, but the missing password field name alone is enough to prevent the
    // login; the user name field is not required, as the last part shows.
    f.controls.setValue(CrawlControl::authenticationUsernameFieldName, QStringLiteral(""));
    f.controls.setValue(CrawlControl::authenticationPasswordFieldName, QStringLiteral(""));
    ASSERT_TRUE(sendAndWait(f, startingPoint(at(QStringLiteral("/start")))));  // no password field name
    const QList<LoopbackRequest> log = server.requests();
    ASSERT_EQ(log.size(), 2);
    for (const LoopbackRequest &r : log) {
        // The .jpg link would normally get a HEAD; it is a GET here because the login option is
        // on.
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_TRUE(r.body.isEmpty());
    }

    f.controls.setValue(CrawlControl::authenticationPasswordFieldName, QStringLiteral("pw"));
    server.clearLog();
    ASSERT_TRUE(sendAndWait(f, startingPoint(at(QStringLiteral("/start2")))));
    ASSERT_EQ(server.requests().size(), 1);
    // Without a user field name only the password pair and the extra pairs are posted.
    EXPECT_EQ(formFields(server.requests().first().body),
              (QHash<QString, QString>{{QStringLiteral("pw"), kPassword}, {QStringLiteral("remember"), QStringLiteral("1")}}));
}

TEST_F(LoginTest, SecurityTokenPostsHiddenFieldsToTheFormAction)
{
    f.controls.setValue(CrawlControl::securityToken, 1);
    // The form page sets a cookie that must return with the post, which needs cookie handling
    // switched on.
    f.controls.setValue(CrawlControl::handleCookies, 1);
    serveForm("/do-login?step=1");
    ASSERT_TRUE(sendAndWait(f, startingPoint(at(QStringLiteral("/login")))));
    // Looked up by path, since the log also holds the GET of the form page. The action's query,
    // step=1, must survive in the target.
    const QList<LoopbackRequest> posts = server.requestsFor(QStringLiteral("/do-login"));
    ASSERT_EQ(posts.size(), 1);
    const LoopbackRequest r = posts.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.target, QByteArray("/do-login?step=1"));
    EXPECT_EQ(r.header("Cookie"), QByteArray("form=1"));
    // The Referer is the page that held the form, not the action it posts to.
    EXPECT_EQ(r.header("Referer"), server.url(QStringLiteral("/login")).toEncoded());
    const QHash<QString, QString> fields = formFields(r.body);
    EXPECT_EQ(fields.value(QStringLiteral("token")), QStringLiteral("t0k&n"));
    EXPECT_EQ(fields.value(QStringLiteral("pass")), kPassword);
}

TEST_F(LoginTest, ActionOnAnotherHostIsRefused)
{
    f.controls.setValue(CrawlControl::securityToken, 1);
    // Another port of the same host is another server too.
    for (const QByteArray &action : {QByteArray("http://evil.invalid/steal"), QByteArray("//evil.invalid/steal"),
                                    QByteArray("javascript:post()"), QByteArray("http://127.0.0.1:1/steal"),
                                    QByteArray("//127.0.0.1:1/steal")}) {
        SCOPED_TRACE(action.constData());
        // An action that starts with // takes the login page's scheme but names its own host, so
        // it has to be resolved before its origin can be compared.
        serveForm(action);
        server.clearLog();
        ASSERT_TRUE(sendAndWait(f, startingPoint(at(QStringLiteral("/login")))));
        const QList<LoopbackRequest> log = server.requests();
        ASSERT_EQ(log.size(), 2);  // the form page, then the start page itself without a login
        for (const LoopbackRequest &r : log) {
            EXPECT_EQ(r.method, QByteArray("GET"));
            // The login is given up, not redirected to the start page: no post follows there
            // either.
            EXPECT_FALSE(r.body.contains("pass"));
        }
    }
}

TEST_F(LoginTest, HttpsLoginNeverPostsToHttp)
{
    LoopbackServer secure(LoopbackServer::Tls::SelfSigned);
    ASSERT_TRUE(secure.isListening());
    // The login page's own synchronous read must accept the test certificate.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(QSslCertificate::fromPath(LoopbackServer::certificatePath()));
    QSslConfiguration::setDefaultConfiguration(trusting);

    const QByteArray plainAction = server.url(QStringLiteral("/do-login")).toEncoded();
    secure.route(QStringLiteral("/login"), LoopbackResponse::html("<form action=\"" + plainAction +
                                                                  "\"><input type=hidden name=t value=1></form>"));
    f.controls.setValue(CrawlControl::securityToken, 1);
    // Covers the fetch made through the hub, while the default configuration changed above covers
    // the synchronous read; the test needs both to reach the form.
    f.controls.setValue(CrawlControl::trustInvalidCert, 1);
    // Both are the site's origins; the password still goes only to the login page's own.
    f.hub.setSiteOrigins({HttpOrigin::of(secure.url()), HttpOrigin::of(server.url())});
    ASSERT_TRUE(sendAndWait(f, startingPoint(secure.url(QStringLiteral("/login")).toString())));
    QSslConfiguration::setDefaultConfiguration(saved);

    // The plain server must see nothing at all. The two GETs on the secure one are the read of the
    // form and then the start page, fetched without a login.
    EXPECT_TRUE(server.requests().isEmpty());
    const QList<LoopbackRequest> log = secure.requests();
    ASSERT_EQ(log.size(), 2);
    for (const LoopbackRequest &r : log) {
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_TRUE(r.body.isEmpty());
    }
}

} // namespace
