#pragma once

#include <QString>

class QObject;
class VaraZadorirHub;

// The site's tab view as a crawl controller sees it: progress, pause and finish notices to the
// application. Every operation answers neutrally (nothing done, NO) unless the application's view
// overrides it, so a controller without a view, or with a view that has no use for a notice, goes on.
class v7MainTabView {
public:
    virtual ~v7MainTabView();

    // The crawl is done and its results can be shown; the application learns of the end here.
    virtual void showResultsChoice(VaraZadorirHub *hub);
    virtual void clearInfo();
    virtual void updateScanningProgressMax(int max, int value, int pages);
    virtual bool isLiveview();
    virtual void updateInfoLinksChecked(const QString &text);
    virtual void updateInfoOperation(const QString &text);
    virtual void updateInfoPagesChecked(const QString &text);
    virtual void setLimitCrawl(const QString &directory);
    virtual void crawlDidntGetOffGround(QObject *sender);
    virtual void crawlHasPaused(QObject *sender);
    virtual void crawlHasContinued(QObject *sender);
    virtual void crawlHasFinished(QObject *sender);
    virtual void showResultsRogue(QObject *sender);
    virtual void showResultsSitemap(QObject *sender);
    virtual void showResultsOrphans(QObject *sender);
    virtual void dataDidLoad(QObject *sender);
    virtual void showScanning(QObject *sender);
    virtual bool tabInView();
    virtual void setNeedsDisplay(bool needed);
};
