#include "../crawl/CrawlRunSupport.h"
#include "WebThumbGetter.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

const bool sandboxOffForTests = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// A crawl of the scripted fixture site, with internal HTML pages rendered by the browser engine when
// the site's javascript setting is on.
class JavascriptCrawlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        server.serveFolder(QStringLiteral("/"), QStringLiteral(HS_FIXTURES "/sites/scripted"));
        // A script whose answer never comes keeps its page loading for ever.
        server.route(QStringLiteral("/never.js"), LoopbackResponse::silent());
        WebThumbGetter::installAsRecordRenderer();
        WebThumbGetter::setSettleDelaySeconds(0.2);
    }
    void TearDown() override { WebThumbGetter::setSettleDelaySeconds(5.0); }

    QString at(const QString &path) const { return server.url(path).toString(); }

    // The link URLs of the crawl list, as found.
    static QStringList linkUrls(const CrawlRig<> &rig)
    {
        QStringList urls;
        for (const auto &item : rig.hub.getLinksCollection())
            urls << std::dynamic_pointer_cast<VaraZadorirUrl>(item)->getLinkUrl();
        return urls;
    }
    static VaraZadorirUrl::Ptr linkEndingWith(const CrawlRig<> &rig, const QString &tail)
    {
        for (const auto &item : rig.hub.getLinksCollection()) {
            auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
            if (record->getLinkUrl().endsWith(tail))
                return record;
        }
        return nullptr;
    }

    LoopbackServer server;
};

TEST_F(JavascriptCrawlTest, LinksMadeByScriptsAreFoundOnlyWithJavascriptOn)
{
    struct Case {
        int runJS;
        QStringList titles;
    };
    const Case cases[] = {
        {0, {"Scripted home", "Static"}},
        {1, {"Scripted home", "Static", "Built by script", "Built later"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runJS);
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::runJS, c.runJS);
        ASSERT_TRUE(rig.crawl(at("/index.html"), 30000));
        QStringList titles = rig.pageTitles();
        QStringList want = c.titles;
        titles.sort();
        want.sort();
        EXPECT_EQ(titles, want);
        const QStringList urls = linkUrls(rig);
        EXPECT_EQ(urls.contains(at("/built.html")), c.runJS == 1) << urls.join(u' ').toStdString();
        if (c.runJS == 1) {
            const auto built = rig.record(at("/built.html"));
            ASSERT_TRUE(built);
            EXPECT_EQ(built->getLinkText(), QStringLiteral("Built"));
            EXPECT_EQ(built->getStatus(), QStringLiteral("200 no error"));
        }
    }
}

TEST_F(JavascriptCrawlTest, APageThatNeverSettlesEndsByTheCrawlsTimeOut)
{
    CrawlRig<> rig;
    rig.controls.setValue(CrawlControl::runJS, 1);
    rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("2"));
    QElapsedTimer clock;
    clock.start();
    // Well below the renderer's own time-out for a request that names none (60 seconds).
    ASSERT_TRUE(rig.crawl(at("/slow.html"), 25000));
    EXPECT_LT(clock.elapsed(), 25000);

    // The page keeps the status of its response and gives the links that were there at the time-out.
    const auto slow = rig.record(at("/slow.html"));
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->getStatus(), QStringLiteral("200 no error"));
    EXPECT_EQ(slow->getLinkPageTitle(), QStringLiteral("Never settles"));
    const auto stat = rig.record(at("/static.html"));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->getLinkPageTitle(), QStringLiteral("Static"));
    EXPECT_TRUE(rig.hub.isCrawlFinished());
}

TEST_F(JavascriptCrawlTest, RenderedMarkupOfALatin1PageIsReadAsUtf8)
{
    struct Case {
        int runJS;
        bool scriptLink;
    };
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runJS);
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::runJS, c.runJS);
        ASSERT_TRUE(rig.crawl(at("/latin.html"), 30000));

        const auto page = rig.record(at("/latin.html"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->getLinkPageTitle(), QStringLiteral(u"Café crème"));

        const auto menu = linkEndingWith(rig, QStringLiteral(u"/menú.html"));
        ASSERT_TRUE(menu) << linkUrls(rig).join(u' ').toStdString();
        EXPECT_EQ(menu->getLinkText(), QStringLiteral(u"Menú del día"));

        // A rendered page that only refreshes to another leads to its target, non-ASCII letters intact.
        // (Read from the wire, a refresh target is taken as UTF-8 only, so the Latin-1 page is not one.)
        const auto moved = linkEndingWith(rig, QStringLiteral("/refresh.html"));
        ASSERT_TRUE(moved);
        if (c.runJS == 1) {
            EXPECT_TRUE(QUrl::fromPercentEncoding(moved->getRedir().toUtf8()).endsWith(u"/señal.html"))
                << moved->getRedir().toStdString();
        }

        const auto signal = linkEndingWith(rig, QStringLiteral(u"/señal.html"));
        ASSERT_EQ(signal != nullptr, c.scriptLink) << linkUrls(rig).join(u' ').toStdString();
        if (signal) {
            EXPECT_EQ(signal->getLinkText(), QStringLiteral(u"Señal €"));
        }
    }
}

TEST_F(JavascriptCrawlTest, AnErrorPageIsAnsweredWhenItSettlesNotAtTheTimeOut)
{
    // A page sent with a 404 status is still a document whose scripts run; the crawl does not wait a
    // whole time-out for it.
    server.route(QStringLiteral("/gone.html"),
                 LoopbackResponse::html("<html><head><title>Gone</title></head><body><div id=\"nav\"></div>"
                                        "<script>document.getElementById('nav').innerHTML = "
                                        "'<a href=\"/static.html\">Back</a>';</script></body></html>",
                                        404));
    server.route(QStringLiteral("/start.html"),
                 LoopbackResponse::html("<html><body><a href=\"/gone.html\">Gone</a></body></html>"));
    CrawlRig<> rig;
    rig.controls.setValue(CrawlControl::runJS, 1);
    rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("60"));
    rig.controls.setValue(CrawlControl::checkErrorPages, 1);
    ASSERT_TRUE(rig.crawl(at("/start.html"), 20000));
    const auto gone = rig.record(at("/gone.html"));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->getStatus(), QStringLiteral("404 not found"));
    // Its script-made link was followed.
    EXPECT_TRUE(rig.record(at("/static.html")));
}

} // namespace
