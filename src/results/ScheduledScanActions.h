#pragma once

#include "FinishActionSettings.h"
#include "Result.h"
#include "SystemMail.h"

#include <QString>
#include <QStringList>

#include <functional>

class SitemapService;
class SummaryReport;
class VaraZadorirHub;

// The finish actions of an unattended crawl (finish code 11): open a file, save and upload the XML
// sitemap, save the SEO table and the bad links as CSV files, e-mail the short summary, then the
// summary report and the "Finished Scan" alert. While page validation runs, the last two wait for its
// end. Each action that was done is answered by its name; one that failed or could not be done is
// logged at "verbosity" 1 and not named.
//
// Main thread, except validationIsFinished, which may be called on any thread and hands its work to
// the main thread. The e-mail waits for the mail program.
class ScheduledScanActions {
public:
    ScheduledScanActions(VaraZadorirHub &hub, SummaryReport &summary);

    void setSettings(const FinishActionSettings &value) { settings = value; }
    const FinishActionSettings &getSettings() const { return settings; }
    // Tests point the e-mail at a program of their own.
    void setMailer(const SystemMail &value) { mailer = value; }

    // Whether any finish action is set (the alert alone is none).
    bool actionsSet() const;
    // Runs the actions in their order; answers the names of those done.
    QStringList takeScheduledScanActions();
    // Page validation has ended: with the crawl finished, the waiting steps are queued.
    void validationIsFinished();
    // The summary report and the alert of a scheduled scan; the tab view is told afterwards.
    void takeActionsFollowingValidationFinish();
    Result<void> sendEmailTo(const QString &address, const QString &subject, const QString &body) const;

    // The typed start address without a leading "http://", cleaned for a file name.
    QString fileNameStem() const;
    // "<stem>-<time>-<suffix>" in the save folder.
    QString savePath(const QString &suffix) const;

private:
    void sitemapActions(QStringList &done) const;
    // The CSV files; answers the lines the e-mail body gets for the files saved.
    QString csvActions(QStringList &done) const;
    // One step on the page store's sitemap service; false (logged) without one or when it fails.
    bool sitemapStep(const char *what, const std::function<Result<void>(SitemapService &)> &step) const;
    bool saveSEO(const QString &path) const;
    bool saveBadLinks(const QString &path) const;
    // The summary when asked for, then the alert; answers whether a summary was saved.
    bool summaryAndAlert();
    QString typedAddress() const;

    VaraZadorirHub &hub;
    SummaryReport &summary;
    FinishActionSettings settings;
    SystemMail mailer;
};
