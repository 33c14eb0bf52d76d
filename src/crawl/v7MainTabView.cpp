/*
 * Gives every notice of the tab view an empty body and both queries the answer false, so that an
 * application view overrides only what it needs and a crawl controller can call any of them
 * without further checks.
 */
#include "v7MainTabView.h"

// Defined outside the class, although defaulted, so that the virtual destructor has one home in
// this source.
v7MainTabView::~v7MainTabView() = default;

void v7MainTabView::showResultsChoice(VaraZadorirHub *) {}
void v7MainTabView::clearInfo() {}
void v7MainTabView::updateScanningProgressMax(int, int, int) {}
bool v7MainTabView::isLiveview() { return false; }
void v7MainTabView::updateInfoLinksChecked(const QString &) {}
void v7MainTabView::updateInfoOperation(const QString &) {}
void v7MainTabView::updateInfoPagesChecked(const QString &) {}
void v7MainTabView::setLimitCrawl(const QString &) {}
void v7MainTabView::crawlDidntGetOffGround(QObject *) {}
void v7MainTabView::crawlHasPaused(QObject *) {}
void v7MainTabView::crawlHasContinued(QObject *) {}
void v7MainTabView::crawlHasFinished(QObject *) {}
void v7MainTabView::showResultsRogue(QObject *) {}
void v7MainTabView::showResultsSitemap(QObject *) {}
void v7MainTabView::showResultsOrphans(QObject *) {}
void v7MainTabView::dataDidLoad(QObject *) {}
void v7MainTabView::showScanning(QObject *) {}
bool v7MainTabView::tabInView() { return false; }
void v7MainTabView::setNeedsDisplay(bool) {}
