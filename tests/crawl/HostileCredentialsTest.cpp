// Crawls against hostile servers on loopback: credentials, a login form's body and the reading of
// local files must stay where they belong whatever the pages, redirects and challenges ask for.

#include "CrawlRunSupport.h"
#include "HttpStatusText.h"
#include "StderrCapture.h"
#include "myNSURLConnection.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kGood = "Basic " + QByteArray("user:s3cret").toBase64();

// Answers only the site's user; everyone else gets a Basic challenge.
LoopbackResponse membersOnly(const LoopbackRequest &r, const QByteArray &page)
{
    if (r.header("Authorization") == kGood)
        return LoopbackResponse::html(page);
    return LoopbackResponse::html("locked", 401).header("WWW-Authenticate", "Basic realm=\"members\"");
}

int withAuthorization(const LoopbackServer &server)
{
    int count = 0;
    for (const LoopbackRequest &r : server.requests())
        count += r.hasHeader("Authorization");
    return count;
}

// A server that challenges every request and notes what it was sent.
void challengeEverything(LoopbackServer &server)
{
    server.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &r) { return membersOnly(r, "<p>other</p>"); });
}

// Makes the crawl (and the login page's own reads) accept the test certificate while it lives.
class TrustedTestCertificate {
public:
    TrustedTestCertificate()
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificates(QSslCertificate::fromPath(LoopbackServer::certificatePath()));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    const QSslConfiguration m_saved = QSslConfiguration::defaultConfiguration();
};

class HostileCredentialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(other.isListening());
        rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    }
    void authenticateAs(const QString &password)
    {
        rig.controls.setValue(CrawlControl::attemptAuthenticate, 1);
        rig.controls.setValue(CrawlControl::authenticationUsername, QStringLiteral("user"));
        rig.controls.setValue(CrawlControl::authenticationPassword, password);
    }
    // The record of a link address, redirected or not.
    VaraZadorirUrl::Ptr linked(const QString &url) const
    {
        for (const auto &item : rig.hub.getLinksCollection()) {
            auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
            if (record && record->getLinkUrl() == url)
                return record;
        }
        return nullptr;
    }
    QString status(const QUrl &url) const
    {
        const auto record = linked(url.toString());
        return record ? record->getStatus() : QStringLiteral("(no record)");
    }

    LoopbackServer other; // another port of the site's host: another origin
    CrawlRig<> rig;
};

// The site asks for Basic credentials; a link and a 302 lead to another port of the same host (and,
// for an https site, to plain http there). Only the site's own origin ever sees the password.
TEST_F(HostileCredentialsTest, BasicCredentialsStayOnTheSitesOrigin)
{
    challengeEverything(other);
    const TrustedTestCertificate trusted;
    for (const LoopbackServer::Tls tls : {LoopbackServer::Tls::Off, LoopbackServer::Tls::SelfSigned}) {
        const bool https = tls == LoopbackServer::Tls::SelfSigned;
        SCOPED_TRACE(https ? "https site, http elsewhere" : "http site, another port");
        other.clearLog();
        LoopbackServer site(tls);
        ASSERT_TRUE(site.isListening());
        const QByteArray elsewhere = other.url(QStringLiteral("/linked")).toEncoded();
        site.route(QStringLiteral("/"), [elsewhere](const LoopbackRequest &r) {
            return membersOnly(r, "<a href=\"" + elsewhere + "\">x</a><a href=\"/hop\">hop</a>");
        });
        site.route(QStringLiteral("/hop"), LoopbackResponse::redirect(302, other.url(QStringLiteral("/hopped")).toEncoded()));
        authenticateAs(QStringLiteral("s3cret"));
        rig.controls.setValue(CrawlControl::trustInvalidCert, https ? 1 : 0);

        ASSERT_TRUE(rig.crawl(site.url().toString()));
        EXPECT_EQ(status(site.url()), HttpStatusText::statusText(200));
        EXPECT_EQ(status(other.url(QStringLiteral("/linked"))), HttpStatusText::statusText(401));
        EXPECT_EQ(status(site.url(QStringLiteral("/hop"))),
                  HttpStatusText::statusText(401) + QStringLiteral(" < ") + HttpStatusText::statusText(302));
        EXPECT_EQ(withAuthorization(site), 1);
        EXPECT_EQ(other.requests().size(), 2);
        EXPECT_EQ(withAuthorization(other), 0);
    }
}

// Nothing of an answered challenge outlives its request: a later crawl by the same controller with
// authentication off, or with another password, never sends the first crawl's credentials.
TEST_F(HostileCredentialsTest, ALaterCrawlNeverSendsAnEarlierCrawlsCredentials)
{
    LoopbackServer &site = other;
    site.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &r) { return membersOnly(r, "<a href=/p2>p</a>"); });
    struct Case {
        const char *name;
        bool authenticate;
        QString password;
        QString startStatus;
        int sentWithNewPassword;
    };
    const QList<Case> cases = {
        // The user name is still set: a challenge while authentication is off ends the fetch.
        {"authentication off", false, "", hsHalvorn(QStringLiteral("requires authentication")), 0},
        {"another password", true, "changed", hsHalvorn(QStringLiteral("requires authentication")), 1},
    };
    const QByteArray changed = "Basic " + QByteArray("user:changed").toBase64();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        authenticateAs(QStringLiteral("s3cret"));
        ASSERT_TRUE(rig.crawl(site.url().toString()));
        ASSERT_EQ(status(site.url()), HttpStatusText::statusText(200));

        site.clearLog();
        rig.controls.setValue(CrawlControl::attemptAuthenticate, c.authenticate ? 1 : 0);
        rig.controls.setValue(CrawlControl::authenticationPassword, c.password);
        ASSERT_TRUE(rig.crawl(site.url().toString()));
        EXPECT_EQ(status(site.url()), c.startStatus);
        ASSERT_FALSE(site.requests().isEmpty());
        int withNewPassword = 0;
        for (const LoopbackRequest &r : site.requests()) {
            EXPECT_NE(r.header("Authorization"), kGood) << r.target.constData();
            withNewPassword += r.header("Authorization") == changed;
        }
        EXPECT_EQ(withNewPassword, c.sentWithNewPassword);
    }
}

// The login form is posted to the start page, which answers 307 or 308 towards another origin: the
// form's body (the password) is not carried there; within the same origin it is.
TEST_F(HostileCredentialsTest, ALoginBodyIsNeverRedirectedToAnotherOrigin)
{
    const TrustedTestCertificate trusted;
    LoopbackServer secure(LoopbackServer::Tls::SelfSigned);
    ASSERT_TRUE(secure.isListening());
    other.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) { return LoopbackResponse::html("<p>got it</p>"); });
    struct Case {
        const char *name;
        bool secureStart;
        int code;
        bool sameOrigin;
    };
    const QList<Case> cases = {
        {"307 to another port", false, 307, false},
        {"308 to another port", false, 308, false},
        {"307 from https to http", true, 307, false},
        {"307 on the same origin", false, 307, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer plain;
        LoopbackServer &start = c.secureStart ? secure : plain;
        LoopbackServer &receiver = c.sameOrigin ? start : other;
        start.clearRoutes();
        start.route(QStringLiteral("/login"),
                    LoopbackResponse::redirect(c.code, receiver.url(QStringLiteral("/steal")).toEncoded()));
        start.route(QStringLiteral("/steal"), LoopbackResponse::html("<p>in</p>"));
        other.clearLog();

        authenticateAs(QStringLiteral("s3cret"));
        rig.controls.setValue(CrawlControl::authenticationUsernameFieldName, QStringLiteral("u"));
        rig.controls.setValue(CrawlControl::authenticationPasswordFieldName, QStringLiteral("p"));
        rig.controls.setValue(CrawlControl::trustInvalidCert, 1);
        ASSERT_TRUE(rig.crawl(start.url(QStringLiteral("/login")).toString()));

        // The crawl's start-up reads follow the redirect too, but without a body.
        QList<LoopbackRequest> received;
        for (const LoopbackRequest &r : receiver.requestsFor(QStringLiteral("/steal"))) {
            if (!r.body.isEmpty() || r.method != "GET")
                received << r;
        }
        const QString startStatus = status(start.url(QStringLiteral("/login")));
        if (c.sameOrigin) {
            ASSERT_EQ(received.size(), 1);
            EXPECT_EQ(received.first().method, QByteArray("POST"));
            EXPECT_TRUE(received.first().body.contains("p=s3cret"));
            EXPECT_TRUE(startStatus.startsWith(HttpStatusText::statusText(200))) << startStatus.toStdString();
        } else {
            EXPECT_TRUE(received.isEmpty());
            EXPECT_EQ(startStatus, myNSURLConnection::refusedBodyText());
        }
    }
}

// A web crawl never reads a local file: not through a redirect, a meta refresh or a link.
TEST_F(HostileCredentialsTest, AWebCrawlOpensNoLocalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.html"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<html><head><title>Secret</title></head><body>private</body></html>");
    secret.close();
    const QByteArray fileUrl = QUrl::fromLocalFile(secretPath).toEncoded();

    LoopbackServer &site = other;
    site.route(QStringLiteral("/"), LoopbackResponse::html("<a href=\"/to-file\">a</a><a href=\"/to-data\">b</a>"
                                                           "<a href=\"/meta\">c</a><a href=\"" + fileUrl +
                                                           "\">d</a><img src=\"" + fileUrl + "?img\">"));
    site.route(QStringLiteral("/to-file"), LoopbackResponse::redirect(302, fileUrl));
    site.route(QStringLiteral("/to-data"), LoopbackResponse::redirect(301, "data:text/html,<p>x</p>"));
    site.route(QStringLiteral("/meta"),
               LoopbackResponse::html("<html><head><meta http-equiv=\"refresh\" content=\"0;url=" + fileUrl +
                                      "\"></head></html>"));
    rig.controls.setValue(CrawlControl::imgButton, 1);
    ASSERT_TRUE(rig.crawl(site.url().toString()));

    const QString notChecked = hsHalvorn(QStringLiteral("Not checked"));
    const QString refused = myNSURLConnection::refusedSchemeText();
    struct Expected {
        QString url;
        QString status;
    };
    for (const Expected &e : QList<Expected>{{site.url(QStringLiteral("/to-file")).toString(), refused},
                                             {site.url(QStringLiteral("/to-data")).toString(), refused},
                                             {site.url(QStringLiteral("/meta")).toString(), refused},
                                             {QString::fromUtf8(fileUrl), notChecked},
                                             {QString::fromUtf8(fileUrl) + QStringLiteral("?img"), notChecked}}) {
        SCOPED_TRACE(e.url.toStdString());
        const auto record = linked(e.url);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getStatus(), e.status);
        EXPECT_FALSE(record->getData().has_value());
    }
    EXPECT_FALSE(rig.pageTitles().contains(QStringLiteral("Secret")));
}

// A password typed into the start address reaches the server that asks, but no log line.
TEST_F(HostileCredentialsTest, AStartAddressPasswordNeverReachesTheLog)
{
    LoopbackServer &site = other;
    site.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &r) { return membersOnly(r, "<a href=/next>n</a>"); });
    QUrl start = site.url(QStringLiteral("/"));
    start.setUserName(QStringLiteral("user"));
    start.setPassword(QStringLiteral("s3cret"));

    ScopedDefaults defaults{{"verbosity", 3}};
    StderrCapture capture;
    const bool ended = rig.crawl(start.toString());
    const QString log = capture.text();
    defaults.set("verbosity", 0);

    ASSERT_TRUE(ended);
    EXPECT_EQ(rig.hub.getnthRecord(0)->getStatus(), HttpStatusText::statusText(200));
    EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1"))) << "nothing was logged";
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret"))) << log.toStdString();
}

} // namespace
