/*
 * Builds a launched application around two scripted crawls that a test ends with its own lists of
 * pages. SetUp puts the store, the handlers and the crawls in place before the two launch calls;
 * crawlBoth then starts and finishes one site after the other, and runSmartMatch waits for the
 * matching it starts. The handlers write to the fixture's own members, so TearDown clears them
 * before the fixture goes.
 */
#pragma once

#include "FakeSiteCrawl.h"
#include "HS_AppDelegate.h"
#include "PageFactory.h"
#include "ScopedDefaults.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QStringList>
#include <gtest/gtest.h>

// A launched application with two scripted crawls: the old site's root is http://old.com, the new
// site's http://new.com. Beeps and alerts are counted; alerts are answered with `alertAnswer`.
class AppDelegateFixture : public ::testing::Test {
protected:
    using Site = HS_AppDelegate::Site;
    using Page = HS_AppDelegate::Page;

    void SetUp() override
    {
        UserDefaults::standard().useVolatileStore();
        UserInteraction::setBeepHandler([this] { ++beeps; });
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r.title);
            return alertAnswer;
        });
        oldCrawl.startingDir = QStringLiteral("http://old.com");
        newCrawl.startingDir = QStringLiteral("http://new.com");
        app.setCrawl(Site::Old, &oldCrawl);
        app.setCrawl(Site::New, &newCrawl);
        app.awakeFromNib();
        app.applicationDidFinishLaunching();
    }

    void TearDown() override
    {
        // Matching still running is waited for first, while the handlers are still in place.
        app.waitForSmartMatch();
        UserInteraction::setBeepHandler({});
        UserInteraction::setAlertHandler({});
        UserInteraction::setFilePanelHandler({});
    }

    // Both sites crawled to the end with these pages.
    void crawlBoth(const QList<Page> &oldPages, const QList<Page> &newPages)
    {
        app.handleControl(Site::Old);
        oldCrawl.finishWith(oldPages);
        app.handleControl(Site::New);
        newCrawl.finishWith(newPages);
    }

    void runSmartMatch()
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        ASSERT_TRUE(app.smartMatchMenuItem());
        app.waitForSmartMatch();
        ASSERT_FALSE(app.isSmartMatchBeingPerformed());
    }

    void setDefault(const char *key, const QVariant &value)
    {
        defaults.set(QLatin1String(key), value);
    }

    ScopedDefaults defaults;
    FakeSiteCrawl oldCrawl;
    FakeSiteCrawl newCrawl;
    // Declared after the crawls whose addresses it receives, so it is destroyed before them.
    HS_AppDelegate app;
    int beeps = 0;
    int alertAnswer = 0;
    QStringList alerts;
};
