#include "HttpTransport.h"
#include "LoopbackServer.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Sends raw request bytes on one connection and reads until the server closes or goes quiet.
QByteArray exchange(const LoopbackServer &server, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    while (socket.waitForReadyRead(300))
        answer += socket.readAll();
    return answer;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(LoopbackServerTest, ServesAFolderAsASiteAndNeverOutsideIt)
{
    LoopbackServer server;
    const QString site = QStringLiteral(HS_FIXTURES "/loopback-site");
    server.serveFolder("/", site);
    struct Case {
        QString path;
        int status;
        QString mimeType;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"/", 200, "text/html", fileBytes(site + "/index.html")},
        {"/about/", 200, "text/html", fileBytes(site + "/about/index.html")},
        {"/style.css", 200, "text/css", fileBytes(site + "/style.css")},
        {"/nothing.html", 404, "text/html", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HttpRequest request;
        request.url = server.url(c.path);
        const HttpResult result = HttpTransport::fetchSynchronously(request);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.response->statusCode, c.status);
        EXPECT_EQ(result.response->mimeType, c.mimeType);
        if (c.status == 200) {
            EXPECT_EQ(result.body, c.body);
        }
    }
    // Raw targets that climb out of the folder, sent as is on one kept-alive connection.
    const QByteArray answer = exchange(server, "GET /../tls/loopback-key.pem HTTP/1.1\r\nHost: x\r\n\r\n"
                                               "GET /%2e%2e/tls/loopback-key.pem HTTP/1.1\r\nHost: x\r\n\r\n"
                                               "GET /about/..%2f..%2fsupport HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.count("HTTP/1.1 404 Not Found"), 3);
    EXPECT_FALSE(answer.contains("PRIVATE KEY"));
    EXPECT_EQ(server.requests().size(), cases.size() + 3);
}

TEST(LoopbackServerTest, ScriptedAnswersKeepTheirBytes)
{
    LoopbackServer server;
    LoopbackResponse refresh = LoopbackResponse::html("<meta http-equiv=\"refresh\" content=\"0; url=/next\">");
    refresh.header("Refresh", "5; URL=/next");
    server.route("/refresh", refresh);
    LoopbackResponse untilClose = LoopbackResponse::text("rest of the stream", "");
    untilClose.omitContentLength = true;
    server.route("/until-close", untilClose);
    server.route("/post", [](const LoopbackRequest &r) { return LoopbackResponse::text(r.method + ":" + r.body, "text/plain"); });

    const QByteArray first = exchange(server, "GET /refresh HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(first.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(first.contains("\r\nRefresh: 5; URL=/next\r\n"));
    EXPECT_TRUE(first.endsWith("url=/next\">"));

    const QByteArray second = exchange(server, "GET /until-close HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_FALSE(second.contains("Content-Length"));
    EXPECT_FALSE(second.contains("Content-Type"));
    EXPECT_TRUE(second.endsWith("\r\n\r\nrest of the stream"));

    const QByteArray third = exchange(server, "POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\na=b&c");
    EXPECT_TRUE(third.endsWith("POST:a=b&c"));
    ASSERT_EQ(server.requestsFor("/post").size(), 1);
    EXPECT_EQ(server.requestsFor("/post").first().header("content-length"), QByteArray("5"));
}
