// The running crawl as the controller drives it: filling the request slots the scheduler part counts,
// pause, resume, stop, the completion test with its bookkeeping, rechecks and the watchdog that ends a
// crawl whose requests fall silent.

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
#include "v7MainTabView.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

void reportInBackground(HlvnReportDataSource *report, VaraZadorirHub *hub)
{
    if (!report)
        return;
    QThread *thread = QThread::create([report, hub] { report->doReport(hub); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Slots and the scheduler

void VaraZadorirHub::threadHasFinished(const Record &record)
{
    if (record) {
        // The fetch of a page whose links are still being extracted gives its slot back now, so that
        // the next fetch overlaps the parse; the apply passes this on again later, to schedule only.
        if (PendingExtraction *pending = extractions.awaitingFinish(record)) {
            pending->finishArrived = true;
            // With nothing left to send the slot is kept until the links are in: given back then,
            // it refills at once, where slots given back early would wait idle and then refill
            // together, a batch whose requests go out one stagger step apart.
            if (extractions.mayReleaseSlotsEarly() && scheduler.hasWaitingRecord()) {
                pending->slotGivenBack = true;
                extractions.noteSlotReleasedEarly(record);
                releaseSlot(record);
            }
            return;
        }
        if (extractions.forgetSlotReleasedEarly(record)) {
            scheduleAfter(record);
            return;
        }
    }
    releaseSlot(record);
}

void VaraZadorirHub::offerWaitingRecords()
{
    if (stopPressed_ || !scheduler.hasWaitingRecord())
        return;
    const QList<Record> held = extractions.takeHeldSlots();
    // Each slot given back runs the scheduler; slots already idle take the records as one would.
    for (const Record &record : held) {
        extractions.noteSlotReleasedEarly(record);
        releaseSlot(record);
    }
    if (held.isEmpty() && scheduler.slotsInUse() < controlInteger(CrawlControl::numberOfThreads))
        getNextUrlToCrawl();
}

void VaraZadorirHub::releaseSlot(const Record &record)
{
    scheduler.releaseSlot();
    if (record)
        scheduler.forgetEnded(record);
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
    while (scheduler.hasFreeSlot(slotCount) && !stopPressed_) {
        const Record record = scheduler.claimNext();
        if (!record) {
            isFinished();
            return false;
        }
        record->setStatus(QStringLiteral(""));
        // Not sent yet: the completion test must not time it out from an earlier send.
        record->releaseAll();
        const int ms = static_cast<int>((delay * i + 0.02 * i) * 1000.0);
        const quint64 generation = scheduler.generation();
        auto send = [this, record, generation] {
            // A pause or a new crawl in between cancels the staggered send.
            if (generation != scheduler.generation() || stopPressed_ || !record->getStatus().isEmpty())
                return;
            sendAsyncServerResponse(record);
        };
        // The first of a batch goes out on the next pass, ahead of the queued work (a long link walk
        // goes on in turns): a freed slot is not left idle behind it.
        if (ms == 0)
            postUrgentCall(this, std::move(send));
        else
            QTimer::singleShot(ms, this, std::move(send));
        scheduler.takeSlot();
        ++i;
    }
    return i > 0;
}

bool VaraZadorirHub::isFinished()
{
    if (crawlFinished)
        return true;
    const int count = getCount();
    numberDone = scheduler.countDone(count, 2.0 * effectiveTimeout(), [this](const Record &record) { giveUpOn(record); });
    if (scheduler.isComplete(numberDone, count, !extractions.empty())) {
        completionBookkeeping(false);
        return true;
    }
    // Asked each time the scheduler reaches the end of the list: the line is made only when logged.
    if (hsLogEnabled(2))
        hsLog(2, QStringLiteral("Continuing - numberOfThreadsDetached is %1, numberdone %2 and count %3")
                     .arg(scheduler.slotsInUse())
                     .arg(numberDone)
                     .arg(count));
    if (stopPressed_) {
        completionBookkeeping(true);
        return true;
    }
    crawlWillContinue();
    return false;
}

void VaraZadorirHub::giveUpOn(const Record &record)
{
    scheduler.cancel(record);
    record->clearWTG();
    record->clearData();
    hsLog(1, QStringLiteral("giving up on %1 after %2 seconds").arg(record->getLinkUrlForTesting()).arg(record->getTimeSinceSent()));
    record->setStatus(HttpOutcome::timedOutText());
    statusHasChangedFordO(record);
    scheduler.releaseSlot();
}

// ---------------------------------------------------------------------------------------------------
// Completion

void VaraZadorirHub::reportAndArchive()
{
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

void VaraZadorirHub::completionBookkeeping(bool fromStep4)
{
    if (watchdog)
        watchdog->stop();
    // The records' occurrence lists are whole for now: the room kept for their growth goes back
    // before the results are shown or reported.
    for (const Item &item : getLinksCollection())
        if (const Record record = asRecord(item))
            record->squeezeOccurrences();
    if (!fromStep4)
        reportAndArchive();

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
    scheduler.releaseAllSlots();
    scheduler.rewind();
    // Abandoned for good: an answer arriving after Continue must not be taken as well as the new fetch.
    abandonLiveRequests();
    scheduler.newGeneration();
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
    if (scheduler.slotsInUse() < 1 && scheduler.recheckQueueEmpty()) {
        if (results)
            results->reloadAllData();
        hsLog(2, QStringLiteral("getNextUrlToRecheck calling doReport"));
        reportInBackground(reportManager, this);
    }
    const int slotCount = controlInteger(CrawlControl::numberOfThreads);
    int sent = 0;
    while (scheduler.hasFreeSlot(slotCount) && !stopPressed_ && !scheduler.recheckQueueEmpty()) {
        sendAsyncServerResponse(scheduler.takeRecheck());
        scheduler.takeSlot();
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
    if (freed || scheduler.slotsInUse() == 0)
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
