// Crawl progress: the done counter, bad and dubious counts, the tab view, the live pie chart and the
// application icon.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "Localization.h"
#include "Log.h"
#include "SEOManager.h"
#include "TWPieChartView.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "v7MainTabView.h"


// Moves the crawl's counters on after each request and passes the new figures to the tab view, pie
// chart and dock icon. The same numberDone and bad and dubious tallies then feed the count fields,
// including when a paused crawl is shown as if finished. Redraws are held back by comparing whole
// percentages with what is already on display, so visibilityProgressIndicator serves as the memory
// of the last bar update and must change only together with it. The last two methods borrow the
// same progress display for other long jobs.
void VaraZadorirHub::incNumberDone(const Record &record)
{
    // The counter stops at the list size, so a late reply after the list was emptied cannot raise
    // it. A null record still counts as done but skips the tallies and the PDF handling.
    const quint64 count = static_cast<quint64>(getCount());
    if (numberDone < count)
        ++numberDone;

    if (record) {
        if (!record->shouldBeMemberOfBadCollection()) {
            record->setIsInBadCollection(true);
            ++badCollectionCount;
        }
        if (record->shouldBeMemberOfDubiusCollection())
            ++dubiousCollectionCount;

        const QString effective = record->getActualLinkUrl();
        if (actionWhenFinished != FinishSearch &&
            pathExtensionOfUrlText(effective).contains(u"pdf", Qt::CaseInsensitive) &&
            defaults->boolForKey(QStringLiteral("includepdfsinsitemap")) && shouldBeInSitemapCollection(record)) {
            if (seoManager)
                seoManager->addPDF(record);
            // With no matching rule, or no config manager, the change frequency comes from the
            // sitemap control. A rule whose "update" is empty leaves the record's frequency
            // untouched.
            const std::optional<QVariantMap> rule = configManager ? configManager->ruleThatApplies(effective) : std::nullopt;
            if (!rule) {
                record->setChangeFrequency(controlText(CrawlControl::sitemapChangeFrequency));
            } else {
                const QString update = rule->value(QStringLiteral("update")).toString();
                if (!update.isEmpty())
                    record->setChangeFrequency(update);
            }
        }
    }

    // An emptied crawl list (a new start while this request was out) shows nothing.
    if (numberDone <= count && count > 0) {
        const double max = visibilityProgressIndicator.getMaxValue();
        // A maximum of zero means nothing has been shown yet. The -1 differs from every real
        // percentage, so even a first result of 0% gets through.
        const float shown = max != 0.0 ? static_cast<float>(visibilityProgressIndicator.getDoubleValue() / max * 100.0)
                                       : -1.0f;
        const float done = static_cast<float>(numberDone) / static_cast<float>(count) * 100.0f;
        // Only a new whole percent redraws: with 100 of 200 shown, 101 gives 50.5, still 50, and
        // is skipped, while 102 gives 51 and is drawn. The second test makes sure the last link is
        // drawn whatever the rounding.
        if (static_cast<int>(shown) != static_cast<int>(done) || count == numberDone) {
            if (mainTabView)
                mainTabView->updateScanningProgressMax(static_cast<int>(count), static_cast<int>(numberDone),
                                                       seoManager ? seoManager->getCount() : 0);
            updateLivePieChart(count);
            // The indicator shows what the tab view was told last.
            visibilityProgressIndicator.setMaxValue(static_cast<double>(count));
            visibilityProgressIndicator.setDoubleValue(static_cast<double>(numberDone));
        }
        dockIcon.update(numberDone, count, visibilityProgressIndicator);
    }

    if (mainTabView)
        mainTabView->updateInfoLinksChecked(
            QStringLiteral("%1 of %2 links checked").arg(static_cast<int>(numberDone)).arg(static_cast<int>(count)));
    if (seoManager)
        seoManager->incNumberDone();
}

// The count is a divisor here, so callers must pass a non-zero one; incNumberDone checks this
// first.
void VaraZadorirHub::updateLivePieChart(quint64 count)
{
    TWPieChartView *chart = scanningPieChartView;
    if (!chart)
        return;
    // Read before any clear(), because the old slices decide whether a redraw is needed.
    const QList<float> current = chart->getCurrentPercentages();
    if (!defaults->boolForKey(QStringLiteral("showPiecharts"))) {
        chart->clear();
        if (!current.isEmpty())
            chart->setNeedsDisplay(true);
        return;
    }
    const float bad = static_cast<float>(badCollectionCount) / static_cast<float>(count) * 100.0f;
    const float dubious = static_cast<float>(dubiousCollectionCount) / static_cast<float>(count) * 100.0f;
    // A missing slice counts as 0, so an empty chart stays empty until a share reaches one
    // percent: 3 bad of 400 is 0.75 and is skipped, 4 of 400 is drawn.
    const float shownBad = current.size() > 0 ? current.at(0) : 0.0f;
    const float shownDubious = current.size() > 1 ? current.at(1) : 0.0f;
    if (static_cast<int>(shownBad) == static_cast<int>(bad) && static_cast<int>(shownDubious) == static_cast<int>(dubious))
        return;
    fillLinksPieChart(chart, true);
}

void VaraZadorirHub::updateV7CountFields()
{
    if (!controls)
        return;
    controls->setValue(CrawlControl::tfLinksChecked,
                       QStringLiteral("%1 of %2").arg(static_cast<int>(numberDone)).arg(getCount()));
    controls->setValue(CrawlControl::tfBadLinksFound, badCollectionCount);
    // The text colour is copied from one of two colour wells, so it follows whatever those
    // controls hold.
    controls->setValue(CrawlControl::tfBadLinksFoundColour,
                       controls->value(badCollectionCount >= 1 ? CrawlControl::colorWell4xxText
                                                               : CrawlControl::colorWell2xxText));
}

void VaraZadorirHub::viewPartialResults()
{
    hsLogAlways(QStringLiteral("request to view partial results"));
    // The button's caption is the test for a paused crawl, so it must match the text hsHalvorn
    // returns for "Continue"; otherwise the request ends in a beep and nothing changes.
    if (controlText(CrawlControl::goButton) != hsHalvorn(QStringLiteral("Continue"))) {
        UserInteraction::beep();
        return;
    }
    const bool deleteGood = controlState(CrawlControl::deleteGood) == 1;
    if (numberDone > 1 && deleteGood)
        deleteGoodData(this);
    tellConfigManagerTheEndStatus();
    if (defaults->boolForKey(QStringLiteral("animateDockIcon"))) {
        dockIcon.setLastCustomIcon(DockIconProgress::lastStep);
        DockIconProgress::showIcon(dockIcon.iconForStep(DockIconProgress::lastStep, visibilityProgressIndicator));
    }
    crawlFinished = true;
    if (seoManager) {
        seoManager->setCrawlFinished(true);
        if (deleteGood)
            seoManager->clear(this);
        else
            seoManager->reloadAllData();
    }
    if (results)
        results->reloadAllData();
    // Runs after the reloads above, and the returned list of scheduled actions is dropped here.
    takeAction(actionWhenFinished);
    updateV7CountFields();
    fillLinksPieChart(linksPieChartView, false);
    if (getCount() <= 1 && controls)
        controls->setValue(CrawlControl::noResultsWarning, 1);
    sitemapInfoLine();
}

void VaraZadorirHub::updateOrphanBrowsingStatus(const QString &status, int max, int value)
{
    if (!mainTabView)
        return;
    mainTabView->updateInfoOperation(QStringLiteral("Scanning remote server..."));
    // The third argument is 0 because this job has no SEO count to show, unlike the crawl's own
    // update.
    mainTabView->updateScanningProgressMax(max, value, 0);
    mainTabView->updateInfoLinksChecked(status);
}

void VaraZadorirHub::updateSaveDbStatus(const QString &status, int max, int value)
{
    if (!mainTabView)
        return;
    mainTabView->updateInfoOperation(QStringLiteral("Saving data..."));
    mainTabView->updateScanningProgressMax(max, value, 0);
    mainTabView->updateInfoLinksChecked(status);
}
