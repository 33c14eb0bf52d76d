#include "LoopbackServer.h"
#include "RenderedPageBodies.h"
#include "ScopedDefaults.h"
#include "TextEncoding.h"
#include "UserDefaults.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"
#include "WebThumbGetter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QEvent>
#include <QNetworkRequest>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The engine's sandbox cannot start as root, which is how CI runs the tests; the test driver asks for
// it to be off, and so does this binary when started on its own.
const bool sandboxOffForTests = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// Records what the crawl would see of a fetch: the order of the progress calls and the body as
// link extraction gets it.
class RenderOwner : public VaraZadorirUrlOwner {
public:
    void incNumberDone(const Record &) override { calls << QStringLiteral("incNumberDone"); }
    void extractLinks(const Record &record) override
    {
        calls << QStringLiteral("extractLinks");
        body = record->getData().value_or(QByteArray());
        renderedAtExtraction = RenderedPageBodies::isRendered(*record);
        encodingAtExtraction = RenderedPageBodies::bodyEncoding(*record, HsEncoding::ISOLatin1);
    }
    void threadHasFinished(const Record &) override { calls << QStringLiteral("threadHasFinished"); }
    HsStringEncoding getDetectedEncoding() override { return HsEncoding::ISOLatin1; }

    QStringList calls;
    QByteArray body;
    bool renderedAtExtraction = false;
    HsStringEncoding encodingAtExtraction = 0;
};

// Runs the event loop until `done` holds or `ms` have passed; answers whether it holds.
bool spinUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

class WebThumbGetterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        WebThumbGetter::setSettleDelaySeconds(0.3);
        record = VaraZadorirUrl::initWithOwner(&owner);
        record->setLinkUrl(server.url().toString(), false);
        record->setIsInternal(true);
        record->setIsHTML(true);
        record->setSentRequest();
    }
    void TearDown() override
    {
        if (renderer)
            renderer->stopLoading();
        renderer.reset();
        record->setOwner(nullptr);
        record.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WebThumbGetter::setSettleDelaySeconds(5.0);
    }

    // Renders path with the given time-out and waits for the fetch to complete.
    bool render(const QString &path, int timeoutMs, int waitMs)
    {
        QNetworkRequest request(server.url(path));
        request.setRawHeader("X-Crawl", "yes");
        request.setRawHeader("Host", "elsewhere.test");
        request.setTransferTimeout(timeoutMs);
        renderer = WebThumbGetter::initWithRequest(request, record);
        return spinUntil([this] { return owner.calls.contains(QStringLiteral("threadHasFinished")); }, waitMs);
    }

    LoopbackServer server;
    RenderOwner owner;
    VaraZadorirUrl::Ptr record;
    std::shared_ptr<WebThumbGetter> renderer;
};

TEST_F(WebThumbGetterTest, answersWithTheMarkupItsScriptsBuiltAsUtf8)
{
    // The page says Latin-1 but is sent as UTF-8; its links exist only once the script has run.
    server.route("/", LoopbackResponse::html(
                          "<html><head><meta charset=\"iso-8859-1\"><title>t</title></head><body>"
                          "<div id=\"nav\"></div><img src=\"/pic.PNG\"><iframe src=\"/frame\"></iframe>"
                          "<script src=\"/build.js?v=2\"></script></body></html>"));
    server.route("/build.js", LoopbackResponse::text(
                                  "document.getElementById('nav').innerHTML = "
                                  "'<a href=\"/made-by-script\">caf\\u00e9</a>';",
                                  "application/javascript"));
    server.route("/frame", LoopbackResponse::html("<a href=\"/inside-frame\">f</a>"));
    ScopedDefaults defaults{{"WebKitCacheModelPreferenceKey", 7}};

    ASSERT_TRUE(render(QStringLiteral("/"), 20000, 25000));

    EXPECT_EQ(owner.calls, (QStringList{"incNumberDone", "extractLinks", "threadHasFinished"}));
    EXPECT_TRUE(owner.body.contains("<a href=\"/made-by-script\">"));
    EXPECT_FALSE(owner.body.contains("inside-frame"));
    // Read as UTF-8, the script's "é" survives; the caller is told so.
    EXPECT_TRUE(TextEncoding::decode(owner.body, HsEncoding::UTF8).value_or(QString()).contains(u"caf\u00e9"));
    EXPECT_TRUE(owner.renderedAtExtraction);
    EXPECT_EQ(owner.encodingAtExtraction, HsEncoding::UTF8);
    EXPECT_TRUE(renderer->getHasResponded());
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("WebKitCacheModelPreferenceKey")), 0);

    // The script loads; the image and the sub-frame's content do not.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/build.js")).size(), 1);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/pic.PNG")).isEmpty());
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/frame")).isEmpty());
    // The request's own headers go along, but the engine names the host itself, and it is a GET.
    const QList<LoopbackRequest> pages = server.requestsFor(QStringLiteral("/"));
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first().method, QByteArray("GET"));
    EXPECT_EQ(pages.first().header("X-Crawl"), QByteArray("yes"));
    EXPECT_EQ(pages.first().header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());

    // Once the record lets it go, the mark goes too.
    renderer->stopLoading();
    EXPECT_FALSE(RenderedPageBodies::isRendered(*record));
    EXPECT_TRUE(renderer->isStopped());
}

TEST_F(WebThumbGetterTest, scriptRedirectBeforeTheSettleIsReportedAndItsPageAnswers)
{
    server.route("/", LoopbackResponse::html("<html><body><a href=\"/first-only\">1</a><script>"
                                             "setTimeout(function(){ location.replace('/second'); }, 50);"
                                             "</script></body></html>"));
    server.route("/second", LoopbackResponse::html("<html><body><a href=\"/second-link\">2</a></body></html>"));

    ASSERT_TRUE(render(QStringLiteral("/"), 20000, 25000));

    EXPECT_EQ(record->getRedir(), server.url(QStringLiteral("/second")).toString());
    EXPECT_TRUE(owner.body.contains("/second-link"));
    EXPECT_FALSE(owner.body.contains("/first-only"));
    EXPECT_EQ(owner.calls.count(QStringLiteral("extractLinks")), 1);
}

TEST_F(WebThumbGetterTest, pageThatNeverSettlesEndsByTheTimeOutWithWhatItHas)
{
    // The script never arrives, so the document never finishes loading.
    server.route("/", LoopbackResponse::html("<html><body><a href=\"/before-the-script\">b</a>"
                                             "<script src=\"/never.js\"></script></body></html>"));
    server.route("/never.js", LoopbackResponse::silent());

    ASSERT_TRUE(render(QStringLiteral("/"), 1500, 15000));

    EXPECT_EQ(owner.calls, (QStringList{"incNumberDone", "extractLinks", "threadHasFinished"}));
    EXPECT_TRUE(owner.body.contains("/before-the-script"));
    EXPECT_TRUE(owner.renderedAtExtraction);
    EXPECT_TRUE(renderer->getHasResponded());
}

TEST_F(WebThumbGetterTest, authenticationChallengeIsLeftToTheTimeOut)
{
    LoopbackResponse locked = LoopbackResponse::html("<html><body>locked</body></html>", 401);
    locked.header("WWW-Authenticate", "Basic realm=\"r\"");
    server.route("/", locked);

    ASSERT_TRUE(render(QStringLiteral("/"), 1500, 15000));

    EXPECT_EQ(owner.calls, (QStringList{"incNumberDone", "extractLinks", "threadHasFinished"}));
    // Asked once, never answered with credentials (not even empty ones).
    const QList<LoopbackRequest> asked = server.requestsFor(QStringLiteral("/"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked.first().hasHeader("Authorization"));
}

TEST_F(WebThumbGetterTest, stoppedRendererNeverCallsItsRecord)
{
    server.route("/", LoopbackResponse::html("<html><body>x</body></html>"));
    QNetworkRequest request(server.url());
    request.setTransferTimeout(300);
    renderer = WebThumbGetter::initWithRequest(request, record);
    renderer->stopLoading();

    spinUntil([] { return false; }, 1000);
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_FALSE(renderer->getHasResponded());
}

} // namespace
