// The scheduler of a running crawl: request slots, pause, resume, stop, the completion test with its
// bookkeeping, the recheck scheduler and the watchdog that ends a crawl whose requests fall silent.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnReportDataSource.h"
#include "HttpOutcome.h"
#include "Localization.h"
#include "Log.h"
#include "SEOManager.h"
#include "TWPieChartView.h"
#include "UrgentCall.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "myNSURLConnection.h"
#include "v7MainTabView.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// The transport's own idle time-out, which a request gets when the field holds none.
constexpr double kTransportTimeout = 60.0;

// Pages at most whose request slots are given back before their links are applied; beyond it a page
// keeps its slot until applied, so that a main thread falling behind bounds the pages held.
constexpr size_t kMaxPagesAheadOfApply = 64;

void reportInBackground(HlvnReportDataSource *report, VaraZadorirHub *hub)
{
    if (!report)
        return;
    QThread *thread = QThread::create([report, hub] { report->doReport(hub); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

double VaraZadorirHub::effectiveTimeout() const
{
    const double timeout = controlDouble(CrawlControl::timeoutField);
    return timeout > 0 ? timeout : kTransportTimeout;
}

// ---------------------------------------------------------------------------------------------------
// Slots and the scheduler

void VaraZadorirHub::threadHasFinished(const Record &record)
{
    if (record) {
        // The fetch of a page whose links are still being extracted gives its slot back now, so that
        // the next fetch overlaps the parse; the apply passes this on again later, to schedule only.
        for (PendingExtraction &pending : pendingExtractions) {
            if (pending.page == record && !pending.finishArrived) {
                pending.finishArrived = true;
                // With nothing left to send the slot is kept until the links are in: given back then,
                // it refills at once, where slots given back early would wait idle and then refill
                // together, a batch whose requests go out one stagger step apart.
                if (pendingExtractions.size() <= kMaxPagesAheadOfApply && getnthRecord(nextUrlToCrawl)) {
                    pending.slotGivenBack = true;
                    slotsReleasedEarly.append(record);
                    releaseSlot(record);
                }
                return;
            }
        }
        if (slotsReleasedEarly.removeOne(record)) {
            scheduleAfter(record);
            return;
        }
    }
    releaseSlot(record);
}

void VaraZadorirHub::offerWaitingRecords()
{
    if (stopPressed_ || !getnthRecord(nextUrlToCrawl))
        return;
    QList<Record> held;
    if (pendingExtractions.size() <= kMaxPagesAheadOfApply) {
        for (PendingExtraction &pending : pendingExtractions) {
            if (pending.finishArrived && !pending.slotGivenBack) {
                pending.slotGivenBack = true;
                held.append(pending.page);
            }
        }
    }
    // Each slot given back runs the scheduler; slots already idle take the records as one would.
    for (const Record &record : held) {
        slotsReleasedEarly.append(record);
        releaseSlot(record);
    }
    if (held.isEmpty() && numberOfThreadsDetached < controlInteger(CrawlControl::numberOfThreads))
        getNextUrlToCrawl();
}

void VaraZadorirHub::releaseSlot(const Record &record)
{
    numberOfThreadsDetached = std::max(0, numberOfThreadsDetached - 1);
    if (record) {
        // A record sent again from its own callbacks (a refresh) keeps its new request tracked.
        const auto it = liveConnections.constFind(record.get());
        if (it != liveConnections.cend()) {
            const std::shared_ptr<myNSURLConnection> connection = it->connection.lock();
            if (!connection || !connection->isRunning())
                liveConnections.erase(it);
        }
    }
    scheduleAfter(record);
}

void VaraZadorirHub::scheduleAfter(const Record &record)
{
    if (record && record->isBeingRechecked())
        getNextUrlToRecheck();
    else
        getNextUrlToCrawl();
}

bool VaraZadorirHub::event(QEvent *event)
{
    return runUrgentCall(event) || twDataSource::event(event);
}

bool VaraZadorirHub::getNextUrlToCrawl()
{
    const int slotCount = controlInteger(CrawlControl::numberOfThreads);
    const double delay = controlDouble(CrawlControl::delayField);
    int i = 0;
    while ((numberOfThreadsDetached < slotCount || numberOfThreadsDetached == 0) && !stopPressed_) {
        Record record = getnthRecord(nextUrlToCrawl);
        if (!record) {
            isFinished();
            return false;
        }
        while (record->isGoodLink() || record->isExempt()) {
            ++nextUrlToCrawl;
            record = getnthRecord(nextUrlToCrawl);
            if (!record) {
                isFinished();
                return false;
            }
        }
        ++nextUrlToCrawl;
        record->setStatus(QStringLiteral(""));
        // Not sent yet: the completion test must not time it out from an earlier send.
        record->releaseAll();
        const int ms = static_cast<int>((delay * i + 0.02 * i) * 1000.0);
        const quint64 generation = crawlGeneration;
        auto send = [this, record, generation] {
            // A pause or a new crawl in between cancels the staggered send.
            if (generation != crawlGeneration || stopPressed_ || !record->getStatus().isEmpty())
                return;
            sendAsyncServerResponse(record);
        };
        // The first of a batch goes out on the next pass, ahead of the queued work (a long link walk
        // goes on in turns): a freed slot is not left idle behind it.
        if (ms == 0)
            postUrgentCall(this, std::move(send));
        else
            QTimer::singleShot(ms, this, std::move(send));
        ++numberOfThreadsDetached;
        ++i;
    }
    return i > 0;
}

bool VaraZadorirHub::isFinished()
{
    if (crawlFinished)
        return true;
    const double limit = 2.0 * effectiveTimeout();
    quint64 done = 0;
    const int count = getCount();
    for (int n = 0; n < count; ++n) {
        const Record record = getnthRecord(n);
        if (!record)
            continue;
        if (!record->getStatus().isEmpty())
            ++done;
        else if (record->getTimeSinceSent() > limit)
            giveUpOn(record);
    }
    numberDone = std::min<quint64>(done, static_cast<quint64>(count));
    // A page still being parsed may add links yet; a fetch still out may change its record yet.
    if (numberDone == static_cast<quint64>(count) && numberOfThreadsDetached < 1 && pendingExtractions.empty() &&
        !anyFetchOut()) {
        completionBookkeeping(false);
        return true;
    }
    // Asked each time the scheduler reaches the end of the list: the line is made only when logged.
    if (hsLogEnabled(2))
        hsLog(2, QStringLiteral("Continuing - numberOfThreadsDetached is %1, numberdone %2 and count %3")
                     .arg(numberOfThreadsDetached)
                     .arg(numberDone)
                     .arg(count));
    if (stopPressed_) {
        completionBookkeeping(true);
        return true;
    }
    crawlWillContinue();
    return false;
}

bool VaraZadorirHub::anyFetchOut() const
{
    for (const LiveRequest &request : liveConnections) {
        const std::shared_ptr<myNSURLConnection> connection = request.connection.lock();
        if (connection && connection->isRunning())
            return true;
    }
    return false;
}

void VaraZadorirHub::giveUpOn(const Record &record)
{
    const auto it = liveConnections.constFind(record.get());
    if (it != liveConnections.cend()) {
        if (const std::shared_ptr<myNSURLConnection> connection = it->connection.lock())
            connection->cancel();
        liveConnections.erase(it);
    }
    record->clearWTG();
    record->clearData();
    hsLog(1, QStringLiteral("giving up on %1 after %2 seconds").arg(record->getLinkUrlForTesting()).arg(record->getTimeSinceSent()));
    record->setStatus(HttpOutcome::timedOutText());
    statusHasChangedFordO(record);
    numberOfThreadsDetached = std::max(0, numberOfThreadsDetached - 1);
}

// ---------------------------------------------------------------------------------------------------
// Completion

void VaraZadorirHub::completionBookkeeping(bool fromStep4)
{
    if (watchdog)
        watchdog->stop();
    // The records' occurrence lists are whole for now: the room kept for their growth goes back
    // before the results are shown or reported.
    for (const Item &item : getLinksCollection())
        if (const Record record = asRecord(item))
            record->squeezeOccurrences();
    if (!fromStep4) {
        crawlDidStop();
        if (controls)
            controls->setValue(CrawlControl::goButton, QStringLiteral("Go"));
        if (numberDone > 1) {
            if (controlState(CrawlControl::deleteGood) == 1)
                deleteGoodData(this);
            if (actionWhenFinished == FinishScheduledScan) {
                hsLog(2, QStringLiteral("doing report on main thread from isFinished (WithActions) "));
                if (reportManager)
                    reportManager->doReport(this);
            } else {
                hsLog(2, QStringLiteral("doing report from isFinished on background thread"));
                reportInBackground(reportManager, this);
            }
        }
        if (controlState(CrawlControl::archiveButton) == 1 && results)
            results->saveArchive(this);
    }

    tellConfigManagerTheEndStatus();
    if (defaults->boolForKey(QStringLiteral("animateDockIcon"))) {
        DockIconProgress::showIcon(DockIconProgress::getApplicationIcon());
        dockIcon.setLastCustomIcon(DockIconProgress::lastStep);
    }
    crawlFinished = true;
    if (seoManager) {
        seoManager->setCrawlFinished(true);
        if (controlState(CrawlControl::deleteGood) == 1)
            seoManager->clear(this);
        else
            seoManager->reloadAllData();
    }
    if (results)
        results->reloadAllData();
    if (configManager)
        configManager->weHaveNewData();
    if (defaults->objectExists(QStringLiteral("autosave")) && defaults->boolForKey(QStringLiteral("autosave")) && results)
        results->autosaveData(this);

    if (scanningHttpsSite && !insecureList.isEmpty()) {
        alertToRogueHttp();
    } else if (!defaults->boolForKey(QStringLiteral("needNoHelp"))) {
        QTimer::singleShot(5000, this, [this] {
            // A later answer "no more help" (or a second crawl's offer) makes this one moot.
            if (!defaults->boolForKey(QStringLiteral("needNoHelp")))
                offerHelp();
        });
    }

    hsLog(2, QStringLiteral("taking action, action is %1").arg(actionWhenFinished));
    takeAction(actionWhenFinished);
    updateV7CountFields();
    fillLinksPieChart(linksPieChartView, false);
    if (getCount() == 1) {
        const Record only = getnthRecord(0);
        if (only && only->isGoodLink() && controls)
            controls->setValue(CrawlControl::noResultsWarning, 1);
    }
    sitemapInfoLine();
}

void VaraZadorirHub::fillLinksPieChart(TWPieChartView *chart, bool requireColours)
{
    if (!chart)
        return;
    const QColor badColour = SEOManager::colourFromDefaults(defaults->objectForKey(QStringLiteral("v7BadColour")));
    const QColor dubiousColour = SEOManager::colourFromDefaults(defaults->objectForKey(QStringLiteral("v7DubiousColour")));
    if (requireColours && (!badColour.isValid() || !dubiousColour.isValid())) {
        hsLog(1, QStringLiteral("don't have default colours"));
        return;
    }
    const int count = getCount();
    float bad = 0.0f;
    float dubious = 0.0f;
    if (count > 0) {
        bad = static_cast<float>(badCollectionCount) / static_cast<float>(count) * 100.0f;
        dubious = static_cast<float>(dubiousCollectionCount) / static_cast<float>(count) * 100.0f;
    }
    const float other = static_cast<float>(100.0 - static_cast<double>(dubious + bad));
    chart->clear();
    chart->addItemWithPercent(bad, badColour);
    chart->addItemWithPercent(dubious, dubiousColour);
    chart->addItemWithPercent(other, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.75f));
    chart->setNeedsDisplay(true);
}

void VaraZadorirHub::sitemapInfoLine()
{
    if (!controls)
        return;
    if (actionWhenFinished == FinishSearch) {
        QString terms = controlText(CrawlControl::filterSitemapByTerm);
        if (getMultipleTermSearch()) {
            terms = terms.split(u'\n').join(QStringLiteral(" OR "));
        } else {
            terms.replace(u'\r', QStringLiteral("\\r"));
            terms.replace(u'\n', QStringLiteral("\\n"));
        }
        const QString line = controlState(CrawlControl::reverseSearch) == 1
                                 ? QStringLiteral("Showing pages that don't contain '%1'").arg(terms)
                                 : QStringLiteral("Showing pages containing '%1'").arg(terms);
        controls->setValue(CrawlControl::filterSitemapInfoText, line);
        controls->setValue(CrawlControl::filterSitemapInfoButton, 0);
        return;
    }
    const int canonical = seoManager ? seoManager->getExcludedFromSitemapBecauseCanonical() : 0;
    const int noindex = seoManager ? seoManager->getExcludedFromSitemapBecauseNoIndex() : 0;
    QString line;
    if (canonical > 0)
        line += QStringLiteral("%1 excluded due to canonical").arg(canonical);
    if (canonical > 0 && noindex > 0)
        line += QStringLiteral(", ");
    if (noindex > 0)
        line += QStringLiteral("%1 excluded due to robots noindex").arg(noindex);
    controls->setValue(CrawlControl::filterSitemapInfoText, line);
    controls->setValue(CrawlControl::filterSitemapInfoButton, 1);
}

// ---------------------------------------------------------------------------------------------------
// Pause, resume, stop

void VaraZadorirHub::abandonLiveRequests()
{
    const auto live = liveConnections;
    liveConnections.clear();
    for (const LiveRequest &request : live) {
        if (const std::shared_ptr<myNSURLConnection> connection = request.connection.lock())
            connection->cancel();
        // The record loses what it had received; it is fetched anew.
        request.record->clearWTG();
        if (request.record->getStatus().isEmpty()) {
            request.record->clearData();
            request.record->releaseAll();
        }
    }
}

void VaraZadorirHub::stop()
{
    fullStop();
    if (results)
        results->reloadData();
    hsLog(2, QStringLiteral("stop calling doReport"));
    reportInBackground(reportManager, this);
    if (mainTabView)
        mainTabView->crawlHasPaused(this);
}

void VaraZadorirHub::continueCrawl()
{
    hsLogAlways(QStringLiteral("continuing crawl"));
    stopPressed_ = false;
    if (seoManager)
        seoManager->setStopPressed(false);
    crawlWillContinue();
    startWatchdog();
    getNextUrlToCrawl();
    if (mainTabView)
        mainTabView->crawlHasContinued(this);
}

void VaraZadorirHub::fullStop()
{
    stopPressed_ = true;
    // Pages fetched before the stop keep their links, as they would had they been parsed at once.
    drainExtractions();
    if (seoManager)
        seoManager->setStopPressed(true);
    crawlDidStop();
    numberOfThreadsDetached = 0;
    nextUrlToCrawl = 0;
    // Abandoned for good: an answer arriving after Continue must not be taken as well as the new fetch.
    abandonLiveRequests();
    ++crawlGeneration;
    if (watchdog)
        watchdog->stop();
}

void VaraZadorirHub::emergencyMemoryStop()
{
    if (stopPressed_)
        return;
    UserInteraction::alert(hsHalvorn(QStringLiteral("Failed to allocate memory")),
                           hsHalvorn(QStringLiteral("Unable to allocate memory. Attempting to stop and preserve the data "
                                                    "already collected. Try crawling again using blacklisting or "
                                                    "whitelisting to limit the search.")),
                           {hsHalvorn(QStringLiteral("OK"))});
    stopPressed_ = true;
    crawlDidStop();
}

void VaraZadorirHub::crawlDidStop()
{
    if (!controls)
        return;
    controls->setValue(CrawlControl::visibilityProgressIndicator, 0);
    controls->setValue(CrawlControl::goButton, hsHalvorn(QStringLiteral("Continue")));
}

void VaraZadorirHub::crawlWillContinue()
{
    if (!controls)
        return;
    controls->setValue(CrawlControl::visibilityProgressIndicator, 1);
    controls->setValue(CrawlControl::goButton, hsHalvorn(QStringLiteral("Pause")));
}

void VaraZadorirHub::statusHasChangedFordO(const Record &record)
{
    if (!record)
        return;
    record->setIsInBadCollection(!record->shouldBeMemberOfBadCollection());
    if (record->isBeingRechecked() && record == currentItem && results)
        results->updateInspector();
}

bool VaraZadorirHub::getNextUrlToRecheck()
{
    if (numberOfThreadsDetached < 1 && recheckQueue.isEmpty()) {
        if (results)
            results->reloadAllData();
        hsLog(2, QStringLiteral("getNextUrlToRecheck calling doReport"));
        reportInBackground(reportManager, this);
    }
    const int slotCount = controlInteger(CrawlControl::numberOfThreads);
    int sent = 0;
    while ((numberOfThreadsDetached < slotCount || numberOfThreadsDetached == 0) && !stopPressed_ &&
           !recheckQueue.isEmpty()) {
        const Record record = recheckQueue.first();
        recheckQueue.removeAll(record);
        sendAsyncServerResponse(record);
        ++numberOfThreadsDetached;
        ++sent;
    }
    return sent > 0;
}

// ---------------------------------------------------------------------------------------------------
// Watchdog

void VaraZadorirHub::startWatchdog()
{
    if (!watchdog) {
        watchdog = new QTimer(this);
        connect(watchdog, &QTimer::timeout, this, [this] { watchdogFired(); });
    }
    // Half the time-out: a silent request is given up between two and two and a half time-outs.
    const double ms = std::clamp(effectiveTimeout() * 500.0, 100.0, 30000.0);
    watchdog->start(static_cast<int>(ms));
}

void VaraZadorirHub::watchdogFired()
{
    if (stopPressed_ || crawlFinished) {
        watchdog->stop();
        return;
    }
    const double limit = 2.0 * effectiveTimeout();
    bool freed = false;
    const int count = getCount();
    for (int n = 0; n < count; ++n) {
        const Record record = getnthRecord(n);
        if (record && record->getStatus().isEmpty() && record->getTimeSinceSent() > limit) {
            giveUpOn(record);
            freed = true;
        }
    }
    if (freed || numberOfThreadsDetached == 0)
        getNextUrlToCrawl();
}

void VaraZadorirHub::tellConfigManagerTheEndStatus()
{
    countBadCollection();
    if (!configManager)
        return;
    configManager->setStatusForCurrentSite(QStringLiteral("%1 %2 %3 %4, %5 %6")
                                               .arg(numberDone)
                                               .arg(hsHalvorn(QStringLiteral("of")))
                                               .arg(getCount())
                                               .arg(hsHalvorn(QStringLiteral("links checked")))
                                               .arg(badCollectionCount)
                                               .arg(hsHalvorn(QStringLiteral("bad"))));
    configManager->setDateStampForCurrentSite(QDateTime::currentDateTime());
}
