#pragma once

#include "CrawlControlValues.h"
#include "HlvnConfigManager.h"
#include "Localization.h"
#include "LoopbackServer.h"
#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"
#include "v7MainTabView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// The start address a crawl reads.
class StartAddress : public HlvnConfigManager {
public:
    QString address;
    QString getStartingUrlForCurrentSite(QObject *) override { return address; }
};

// Notes what a crawl tells the site's tab view.
class RecordingTabView : public v7MainTabView {
public:
    int finished = 0;
    int paused = 0;
    int continued = 0;
    int didntGetOffGround = 0;
    int progressCalls = 0;
    int linksCheckedCalls = 0;
    int lastMax = -1;
    int lastValue = -1;
    QString limit;
    void showResultsChoice(VaraZadorirHub *) override { ++finished; }
    void showResultsSitemap(QObject *) override { ++finished; }
    void crawlHasPaused(QObject *) override { ++paused; }
    void crawlHasContinued(QObject *) override { ++continued; }
    void crawlDidntGetOffGround(QObject *) override { ++didntGetOffGround; }
    void setLimitCrawl(const QString &directory) override { limit = directory; }
    void updateScanningProgressMax(int max, int value, int) override
    {
        ++progressCalls;
        lastMax = max;
        lastValue = value;
    }
    void updateInfoLinksChecked(const QString &) override { ++linksCheckedCalls; }
};

// A hub with a page store, controls and adapters, crawling a start address.
template <typename Hub = VaraZadorirHub>
struct CrawlRig {
    ScopedDefaults defaults{{"needNoHelp", true}};
    CrawlControlValues controls;
    StartAddress config;
    RecordingTabView tab;
    SEOManager store;
    Hub hub;

    CrawlRig()
    {
        controls.setValue(CrawlControl::linksLimitField, QStringLiteral("1000"));
        controls.setValue(CrawlControl::levelsLimitField, QStringLiteral("10"));
        controls.setValue(CrawlControl::numberOfThreads, 7);
        controls.setValue(CrawlControl::timeoutField, QStringLiteral("5"));
        controls.setValue(CrawlControl::delayField, QStringLiteral("0"));
        controls.setValue(CrawlControl::defaultLocalFileName, QStringLiteral("index.html"));
        hub.setControls(&controls);
        hub.setConfigManager(&config);
        hub.setMainTabView(&tab);
        hub.setSeoManager(&store);
        store.setMainTabView(&tab);
        hub.awakeFromNib();
    }
    ~CrawlRig()
    {
        hub.fullStop();
        pump(50);
    }

    // Runs the event loop until the condition holds or the time is up; answers the condition.
    static bool pumpUntil(const std::function<bool()> &condition, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return condition();
    }
    static void pump(int ms)
    {
        pumpUntil([] { return false; }, ms);
    }

    // A new crawl of the address, run to its end.
    bool crawl(const QString &address, int ms = 10000)
    {
        config.address = address;
        // A rig may crawl more than once: this crawl ends when the tab hears one more ending.
        const int before = tab.finished;
        hub.clear();
        hub.go();
        const bool ended = pumpUntil([this, before] { return tab.finished > before; }, ms);
        pump(20);
        return ended;
    }

    QStringList pageTitles() const
    {
        QStringList titles;
        for (const auto &item : hub.getInternalPagesCollection())
            titles << std::dynamic_pointer_cast<VaraZadorirUrl>(item)->getLinkPageTitle();
        return titles;
    }
    VaraZadorirUrl::Ptr record(const QString &url) const { return hub.getVaraZadorirUrlWithUrl(url); }
};
