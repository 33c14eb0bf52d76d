/*
 * Runs the configured finish actions of a crawl one after another and collects the names of those
 * that worked. File names come from the typed address and the time, and the hub supplies the
 * stores and services that do the exporting. The CSV files are saved before the e-mail is sent,
 * because its body tells where they are. The summary and alert run either at the end of that
 * sequence or, when validation was started, later through validationIsFinished().
 */
#include "ScheduledScanActions.h"

#include "HlvnConfigManager.h"
#include "HlvnReportDataSource.h"
#include "HubReportQueries.h"
#include "Log.h"
#include "ReportText.h"
#include "SEOManager.h"
#include "SEOReportSource.h"
#include "SitemapService.h"
#include "SummaryReport.h"
#include "UrlOpener.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "WorkFolder.h"
#include "v7MainTabView.h"

#include <QDir>
#include <QUrl>

namespace {

void notAvailable(const char *what)
{
    hsLog(1, QStringLiteral("%1 not available: the SEO side is missing").arg(QLatin1String(what)));
}

} // namespace

// Both objects are held by reference and must outlive this one.
ScheduledScanActions::ScheduledScanActions(VaraZadorirHub &hub, SummaryReport &summary) : hub(hub), summary(summary)
{
}

// An action with a target counts only when its switch is on and its target is filled in. Bad links
// and SEO results count by the switch alone; a missing save folder shows up later, in savePath().
bool ScheduledScanActions::actionsSet() const
{
    const FinishActionSettings &s = settings;
    return (s.onFinishOpen && !s.onFinishOpenFile.isEmpty()) ||
           (s.onFinishSaveSummary && !s.onFinishSaveDirectory.isEmpty()) ||
           (s.onFinishSendEmail && !s.onFinishEmailAddress.isEmpty()) ||
           (s.onFinishSaveSitemap && !s.onFinishSitemapFilepath.isEmpty()) ||
           (s.onFinishFTPSitemap && !s.onFinishSitemapFTPServer.isEmpty()) || s.onFinishSaveBadLinks ||
           s.onFinishSaveSEO;
}

QString ScheduledScanActions::typedAddress() const
{
    return hub.getUrlField().value_or(QString());
}

QString ScheduledScanActions::fileNameStem() const
{
    QString address = typedAddress();
    if (address.startsWith(QLatin1String("http://")))
        address.remove(0, 7);
    // Stands in when the hub has no config manager, so the name is still cleaned.
    HlvnConfigManager fallback;
    HlvnConfigManager *config = hub.getConfigManager() ? hub.getConfigManager() : &fallback;
    // The adapter's cleaning, then ours, so that the name stays inside its folder whatever it answers.
    return WorkFolder::safeFileName(config->filenameFromURL(address));
}

// Answers an empty path when no save folder is set, and callers must test for that before writing.
// The time goes down to the minute, so two saves with the same suffix within one minute get the
// same path.
QString ScheduledScanActions::savePath(const QString &suffix) const
{
    if (settings.onFinishSaveDirectory.isEmpty()) {
        hsLog(1, QStringLiteral("%1 not saved: no folder to save it in").arg(suffix));
        return QString();
    }
    // One arg() call for all three parts, so a percent sign in the stem is not read as a place
    // holder.
    const QString name = QStringLiteral("%1-%2-%3").arg(fileNameStem(), ReportText::timeStamp(), suffix);
    return QDir(settings.onFinishSaveDirectory).filePath(name);
}

// Finds the service and does the logging for both sitemap actions; the step itself only has to
// answer a result. The step is not called when the store or its service is missing.
bool ScheduledScanActions::sitemapStep(const char *what,
                                       const std::function<Result<void>(SitemapService &)> &step) const
{
    SitemapService *service = hub.getSeoManager() ? hub.getSeoManager()->getSitemapService() : nullptr;
    if (!service) {
        notAvailable(what);
        return false;
    }
    const Result<void> done = step(*service);
    if (!done)
        hsLog(1, QStringLiteral("%1 failed: %2").arg(QLatin1String(what), done.error()));
    return done.ok();
}

bool ScheduledScanActions::saveSEO(const QString &path) const
{
    SEOReportSource *source = hub.getSeoManager() ? hub.getSeoManager()->getReportSource() : nullptr;
    if (!source) {
        notAvailable("SEO results");
        return false;
    }
    const bool saved = source->exportSEOAsCSVAndSaveTo(path);
    if (!saved)
        hsLog(1, QStringLiteral("SEO results not saved to %1").arg(path));
    return saved;
}

// A missing report manager is treated like a failed export: logged, and answered with false.
bool ScheduledScanActions::saveBadLinks(const QString &path) const
{
    HlvnReportDataSource *report = hub.getReportManager();
    const bool saved = report && report->exportBadLinksAsFlatCSVAndSaveTo(path);
    if (!saved)
        hsLog(1, QStringLiteral("Bad links not saved to %1").arg(path));
    return saved;
}

// The failure is logged here and also returned, so a caller needs to look at the result only to
// decide what comes next.
Result<void> ScheduledScanActions::sendEmailTo(const QString &address, const QString &subject,
                                               const QString &body) const
{
    const Result<void> sent = mailer.send(address, subject, body);
    if (!sent)
        hsLog(1, QStringLiteral("error running mail script - %1").arg(sent.error()));
    return sent;
}

// The alert does not depend on the summary: it appears even when the summary was not asked for or
// failed. False therefore covers both "not asked for" and "not saved".
bool ScheduledScanActions::summaryAndAlert()
{
    bool saved = false;
    if (settings.onFinishSaveSummary) {
        // The suffix must follow the format, as the report is written in the format whatever the
        // file is called.
        const bool pdf = settings.summaryFormat == SummaryReport::Pdf;
        const QString path = savePath(pdf ? QStringLiteral("summary.pdf") : QStringLiteral("summary.html"));
        if (!path.isEmpty()) {
            const Result<void> written = summary.saveCustomSummaryReportTo(path, settings.summaryFormat);
            if (!written)
                hsLog(1, QStringLiteral("Summary report not saved: %1").arg(written.error()));
            saved = written.ok();
        }
    }
    if (settings.onFinishAlert)
        UserInteraction::alert(QStringLiteral("Finished Scan"),
                               QStringLiteral("Corvexa finished scanning %1").arg(typedAddress()),
                               {QStringLiteral("OK")});
    return saved;
}

// Saving and uploading are independent: either can be set alone, and a failed save does not stop
// the upload. Each appends its name to done only after its step succeeded.
void ScheduledScanActions::sitemapActions(QStringList &done) const
{
    const FinishActionSettings &s = settings;
    const auto save = [&s](SitemapService &service) { return service.exportXMLSitemapAndSaveTo(s.onFinishSitemapFilepath); };
    if (s.onFinishSaveSitemap && !s.onFinishSitemapFilepath.isEmpty() && sitemapStep("Sitemap saving", save))
        done << QStringLiteral("Sitemap saved");
    if (s.onFinishFTPSitemap && !s.onFinishSitemapFTPServer.isEmpty()) {
        // Without a path of its own the uploaded sitemap is a work file.
        const QString path = s.onFinishSitemapFilepath.isEmpty() ? WorkFolder::temp() + QStringLiteral("/sitemap.xml")
                                                                 : s.onFinishSitemapFilepath;
        const auto upload = [&path](SitemapService &service) { return service.exportXMLSitemapAndFTP(path, true); };
        if (sitemapStep("Sitemap upload", upload))
            done << QStringLiteral("Sitemap ftp'd");
    }
}

// Saves the SEO table first, then the bad links. Each line starts with two line breaks, so the
// result can be added straight to the end of the short summary; it is empty when nothing was
// saved.
QString ScheduledScanActions::csvActions(QStringList &done) const
{
    QString seoLine;
    QString badLinksLine;
    if (settings.onFinishSaveSEO) {
        const QString path = savePath(QStringLiteral("SEO.csv"));
        if (!path.isEmpty() && saveSEO(path)) {
            done << QStringLiteral("SEO results saved");
            seoLine = QStringLiteral("\n\nSEO file is saved to %1").arg(path);
        }
    }
    if (settings.onFinishSaveBadLinks) {
        const QString path = savePath(QStringLiteral("Bad-Links.csv"));
        if (!path.isEmpty() && saveBadLinks(path)) {
            done << QStringLiteral("Bad links saved");
            badLinksLine = QStringLiteral("\n\nBad links file is saved to %1").arg(path);
        }
    }
    // The e-mail names the bad links file first, the reverse of the saving order.
    return badLinksLine + seoLine;
}

QStringList ScheduledScanActions::takeScheduledScanActions()
{
    const FinishActionSettings &s = settings;
    QStringList done;
    // Opening the file adds no name to the answer; only a failure leaves a trace, in the log.
    if (s.onFinishOpen && !s.onFinishOpenFile.isEmpty() && !UrlOpener::open(QUrl::fromLocalFile(s.onFinishOpenFile)))
        hsLog(1, QStringLiteral("unable to open %1").arg(s.onFinishOpenFile));
    sitemapActions(done);
    // Must come before the e-mail, whose body ends with these lines.
    const QString savedLines = csvActions(done);
    if (s.onFinishSendEmail && !s.onFinishEmailAddress.isEmpty()) {
        const QString subject = QStringLiteral("Corvexa finished scanning %1").arg(typedAddress());
        if (sendEmailTo(s.onFinishEmailAddress, subject, HubReportQueries::getShortSummary(hub) + savedLines))
            done << QStringLiteral("Email sent");
    }
    // While pages are validated, the summary and the alert wait for the end of it.
    const SEOManager *store = hub.getSeoManager();
    // The validation test stands first, so summaryAndAlert() does not run at all while it holds. A
    // summary saved later is then missing from the names answered here.
    if (!(store && store->getValidationKickedOff()) && summaryAndAlert())
        done << QStringLiteral("Summary report saved");
    return done;
}

// The call is queued even from the main thread, so the actions run after this returns. The queued
// work uses this object, which must still exist when the hub's event loop reaches it. If the crawl
// is not finished by then, nothing is done.
void ScheduledScanActions::validationIsFinished()
{
    // The crawl's state is read on the main thread, where it changes.
    QMetaObject::invokeMethod(&hub, [this] {
        if (hub.isCrawlFinished())
            takeActionsFollowingValidationFinish();
    }, Qt::QueuedConnection);
}

// Validation can also end after a crawl with another finish action; such a crawl gets neither
// summary nor alert from here.
void ScheduledScanActions::takeActionsFollowingValidationFinish()
{
    if (hub.getActionWhenFinished() != VaraZadorirHub::FinishScheduledScan)
        return;
    summaryAndAlert();
    // Depends on the setting, not on whether the summary was saved.
    if (settings.onFinishSaveSummary && hub.getMainTabView())
        hub.getMainTabView()->showResultsChoice(&hub);
}
