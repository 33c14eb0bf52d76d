#include "EventWait.h"
#include "HttpTransport.h"
#include "LoopbackServer.h"
#include "myNSURLConnection.h"
#include "myNSURLConnectionDelegate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Notes every callback; can refuse hops or cancel on the response.
class RecordingDelegate : public myNSURLConnectionDelegate {
public:
    QStringList events;
    QList<HttpRequest> requests;
    bool refuseHops = false;
    bool cancelOnResponse = false;
    int endings = 0;

    std::optional<HttpRequest> connectionWillSendRequest(myNSURLConnection *, const HttpRequest &request,
                                                         const HttpResponse *redirectResponse) override
    {
        events << (redirectResponse ? QStringLiteral("hop %1").arg(redirectResponse->statusCode) : QStringLiteral("first"));
        requests << request;
        if (redirectResponse && refuseHops)
            return std::nullopt;
        return request;
    }
    void connectionDidReceiveResponse(myNSURLConnection *connection, const HttpResponse &response) override
    {
        events << QStringLiteral("response %1").arg(response.statusCode);
        if (cancelOnResponse)
            connection->cancel();
    }
    void connectionDidReceiveData(myNSURLConnection *, const QByteArray &) override
    {
        if (events.last() != QLatin1String("data"))
            events << QStringLiteral("data");
    }
    void connectionDidFailWithError(myNSURLConnection *, const QString &error) override
    {
        ++endings;
        events << QStringLiteral("failed ") + error;
    }
    void connectionDidFinishLoading(myNSURLConnection *) override
    {
        ++endings;
        events << QStringLiteral("finished");
    }
};

class MyNSURLConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        server.route("/page", LoopbackResponse::html("<p>page</p>"));
        server.route("/see-other", LoopbackResponse::redirect(303, "/page"));
        server.route("/temporary", LoopbackResponse::redirect(307, "/page"));
        server.route("/moved", LoopbackResponse::redirect(301, "/page"));
    }

    HttpRequest post(const QString &path)
    {
        HttpRequest request;
        request.url = server.url(path);
        request.method = "POST";
        request.body = "a=1&b=2";
        request.setHeader("Host", "127.0.0.1");
        return request;
    }

    LoopbackServer server;
    HttpTransport transport;
};

TEST_F(MyNSURLConnectionTest, FollowsHopsAskingTheDelegateEachTime)
{
    struct Case {
        QString path;
        QByteArray method;
        QByteArray body;
        QString hop;
    };
    const QList<Case> cases = {
        {"/see-other", "GET", "", "hop 303"},
        {"/moved", "GET", "", "hop 301"},
        {"/temporary", "POST", "a=1&b=2", "hop 307"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        server.clearLog();
        auto delegate = std::make_shared<RecordingDelegate>();
        myNSURLConnection::Ptr connection =
            myNSURLConnection::initWithRequest(post(c.path), delegate, myNSURLConnection::ordinaryFetch, &transport);
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->getIdentifier(), 16);
        connection.reset(); // the running connection keeps itself
        ASSERT_TRUE(waitUntil([&] { return delegate->endings == 1; }));
        pump(50);
        EXPECT_EQ(delegate->events, (QStringList{"first", c.hop, "response 200", "data", "finished"}));
        ASSERT_EQ(delegate->requests.size(), 2);
        EXPECT_TRUE(delegate->requests[1].header("Host").isEmpty());
        const QList<LoopbackRequest> pages = server.requestsFor("/page");
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].method, c.method);
        EXPECT_EQ(pages[0].body, c.body);
    }
}

TEST_F(MyNSURLConnectionTest, RefusedHopAndCancelEndSilently)
{
    auto refusing = std::make_shared<RecordingDelegate>();
    refusing->refuseHops = true;
    std::weak_ptr<myNSURLConnection> weak =
        myNSURLConnection::initWithRequest(post("/moved"), refusing, myNSURLConnection::ordinaryFetch, &transport);
    ASSERT_TRUE(waitUntil([&] { return refusing->events.size() == 2; }));
    pump(200);
    EXPECT_EQ(refusing->events, (QStringList{"first", "hop 301"}));
    EXPECT_TRUE(server.requestsFor("/page").isEmpty());
    EXPECT_TRUE(weak.expired());

    auto cancelling = std::make_shared<RecordingDelegate>();
    cancelling->cancelOnResponse = true;
    HttpRequest get;
    get.url = server.url("/page");
    weak = myNSURLConnection::initWithRequest(get, cancelling, myNSURLConnection::ordinaryFetch, &transport);
    ASSERT_TRUE(waitUntil([&] { return cancelling->events.size() == 2; }));
    pump(200);
    EXPECT_EQ(cancelling->events, (QStringList{"first", "response 200"}));
    EXPECT_TRUE(weak.expired());
}

TEST_F(MyNSURLConnectionTest, NoConnectionWithoutTransportDelegateOrUrl)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    HttpRequest good;
    good.url = server.url("/page");
    HttpRequest empty;
    EXPECT_FALSE(myNSURLConnection::initWithRequest(good, delegate, 16, nullptr));
    EXPECT_FALSE(myNSURLConnection::initWithRequest(good, nullptr, 16, &transport));
    EXPECT_FALSE(myNSURLConnection::initWithRequest(empty, delegate, 16, &transport));
    EXPECT_TRUE(delegate->events.isEmpty());
}

} // namespace
