#pragma once

#include "CrawlControls.h"
#include "CrawlScheduler.h"
#include "DockIconProgress.h"
#include "ExtractionQueue.h"
#include "HubLinkStore.h"
#include "RequestBuilder.h"
#include "ScopeRules.h"
#include "SEOManagerHub.h"
#include "XRColoredProgressView.h"
#include "HttpRequest.h"
#include "PageExtraction.h"
#include "StrictUrl.h"
#include "TextEncoding.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"
#include "twDataSource.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class HlvnConfigManager;
class HlvnReportDataSource;
class HttpTransport;
class HlvnParser;
class QTimer;
class SEOManager;
class TWPieChartView;
class UserDefaults;
class VaraZadorirHubResults;
class v7MainTabView;

// The controller of one site's crawl. Its collection is the crawl list: every record the crawl meets,
// in discovery order, the starting point first. It owns (as VaraZadorirUrlOwner) every record its
// crawl creates, and answers their settings questions from the site's settings controls and the user
// defaults. Its work is done by parts it owns, each with its own header: the link store (lookup table,
// links per page), the scope rules, the request builder, the extraction queue and the scheduler; the
// operations below that belong to a part forward to it.
//
// Everything runs on the main thread and nothing here is locked, except a fetched page's parse and
// link resolution: that runs on a worker thread (PageExtraction, which sees no record), and its result
// is applied here in the order the pages arrived. A page's request slot is given back as soon as its
// body is in, so the next fetch overlaps the parse; the crawl ends only once every page is applied.
class VaraZadorirHub : public twDataSource, public VaraZadorirUrlOwner, public SEOManagerHub {
    Q_OBJECT
public:
    using Record = VaraZadorirUrl::Ptr;

    // Finish-action codes.
    enum FinishAction : qint32 {
        FinishShowResults = 0,
        FinishLoadedNotAllChecked = 6,
        FinishScheduledScan = 11,
        FinishShowInsecure = 14,
        FinishOrphanCheck = 15,
        FinishSearch = 17,
    };

    explicit VaraZadorirHub(QObject *parent = nullptr);
    ~VaraZadorirHub() override;

    // ---- Wiring (none of these is owned; an absent collaborator answers neutrally) ----
    void setControls(CrawlControls *value);
    CrawlControls *getControls() const { return controls; }
    void setMainTabView(v7MainTabView *value) { mainTabView = value; }
    v7MainTabView *getMainTabView() const { return mainTabView; }
    void setConfigManager(HlvnConfigManager *value) { configManager = value; }
    void setReportManager(HlvnReportDataSource *value) { reportManager = value; }
    void setResultsSide(VaraZadorirHubResults *value) { results = value; }
    // The crawl's page store; it asks this controller for the finish action.
    void setSeoManager(SEOManager *value);
    SEOManager *getSeoManager() const { return seoManager; }
    // The live and the results pie chart of bad, dubious and other links.
    void setScanningPieChartView(TWPieChartView *value) { scanningPieChartView = value; }
    void setLinksPieChartView(TWPieChartView *value) { linksPieChartView = value; }
    TWPieChartView *getLinksPieChartView() const { return linksPieChartView; }
    DockIconProgress &getDockIcon() { return dockIcon; }
    const XRColoredProgressView &getVisibilityProgressIndicator() const { return visibilityProgressIndicator; }
    // The transport of this controller's requests; its cookie jar is the crawl's cookie store.
    HttpTransport *getTransport() const { return transport.get(); }

    // Set-up once the window's controls are wired: finish action 0, the four remembered controls.
    void awakeFromNib();

    // ---- Outward interface ----
    void clear(QObject *sender = nullptr) override;
    // Starts, pauses or resumes by the title of the pressed control: "Continue" resumes, "Pause"
    // pauses, any other title (or none) starts a new crawl.
    void go(const std::optional<QString> &senderTitle);
    // The same with the title of this controller's own go button.
    void go();
    // YES while the crawl is paused (not finished).
    bool isPaused() const;
    const QList<Item> &getLinksCollection() const { return getCollection(); }
    // The page store's own list of pages; empty without a page store.
    QList<Item> getInternalPagesCollection() const;
    QString getStartingDir() const;
    void setStartingDir(const std::optional<QString> &value) { startingDir = value; }

    // ---- Link store and item access ----
    void add(const Item &item) override;
    void add(const Record &record) { add(std::static_pointer_cast<HlvnDataObject>(record)); }
    // The result table's row: with the bad-links-only view, the n-th bad record.
    Item getnthItem(int n) const override;
    Item getnthVisibleItem(int n) const override;
    Item getnthofAllItems(int n) const;
    // The crawl list's n-th record, whatever the result view shows; null outside the list.
    Record getnthRecord(int n) const;
    Record getfirstBadItem() const;
    Record getVaraZadorirUrlWithUrl(const QString &url) const;
    // Visible records; of the bad collection only unless list is the crawl list itself.
    int countVisible(const QList<Item> *list) const;
    int countBadCollection();
    // Counts the bad records and gives the configuration adapter the status line and time of the end.
    void tellConfigManagerTheEndStatus();
    void deleteGoodData(QObject *sender = nullptr);
    // The results side drops the visible-row cache when filters or data change.
    void dropVisibleItemCache() { nthVisibleItemCache.reset(); }
    bool hasLookupDictionary() const { return linkStore.hasLookup(); }
    // The records noted for a page, in the order they were reported.
    QList<Record> linksOnPage(const QString &pageUrl) const { return linkStore.linksOnPage(pageUrl); }

    // ---- Owner: link store ----
    void addToLookup(const Record &record, const QString &key) override;
    void addLink(const Record &record, const QString &forPage) override;
    // The record's number in the link store's table of noted records, given it when it has none yet.
    quint32 byPageSerial(const Record &record) { return linkStore.serialOf(record); }
    int numberOfLinksOnThisPage(const QString &pageUrl) override;
    int numberOfInternalLinksOnThisPage(const QString &pageUrl) override;
    int numberOfExternalLinksOnThisPage(const QString &pageUrl) override;

    // ---- Settings (owner queries) ----
    bool displayPageTitle() override;
    HsStringEncoding getDetectedEncoding() override;
    bool isPlainTextMode() const { return plainTextMode; }
    bool isRechecking() override { return rechecking; }
    bool shouldTrim() override;
    bool shouldIgnoreSlash() override;
    bool getAuthentication() override;
    QString getAuthenticationUserName() override;
    QString getAuthenticationPassword() override;
    bool getTrustInvalidCertificate() override;
    bool shouldLogModifiedDate() override;
    bool shouldParsePDFs() override;
    bool shouldArchive() override;
    bool shouldCacheData() override;
    bool shouldFlagBlacklisted() override;
    bool stopPressed() override { return stopPressed_; }

    // ---- Settings (other queries) ----
    bool checkErrorPages() const;
    QString getAuthenticationUserNameFieldName() const;
    QString getAuthenticationPasswordFieldName() const;
    bool getCheckImages() const;
    bool geObserveRobotsTag() const override;
    // Whether a fetched record goes into the page store.
    bool shouldBeInSitemapCollection(const Record &record) const;
    bool shouldHighlight() const;
    void openSettings(const QString &sender);
    bool isUsingTitles() const;
    bool urlIsHTML(const QString &) const { return true; }
    float getTimeoutInterval() const;
    QString getHighlightUsing() const { return QStringLiteral("background"); }
    QString getHighlightBorderStyle() const { return QStringLiteral("solid"); }
    QString getHighlightBorderWidth() const { return QStringLiteral("1px"); }
    bool getIgnoreQS() const;
    void setIgnoreQS();
    bool getMultipleTermSearch() const;
    bool isInBadCollection(const Record &record) const { return record && record->isInBadCollection(); }
    bool getScanningHttpsSite() const { return scanningHttpsSite; }
    bool hasInsecureContent() const { return !insecureList.isEmpty(); }
    // Link URL of the crawl list's first record; none when the list is empty.
    std::optional<QString> getStartingUrl() const;
    QSet<QString> getFileExtensionSet() const;
    static QString getChangeFrequencyForTag(int tag);
    // The orphan-page checker is absent from this program.
    int getOrphanPagesCount() const { return 0; }
    bool orphanFtpDetailsCheckOut() const { return false; }

    // ---- Finish action, prompts and work folders ----
    qint32 getActionWhenFinished() const override { return actionWhenFinished; }
    void setActionWhenFinished(qint32 code) { actionWhenFinished = code; }
    // Runs the finish action of the code; codes without one do nothing. Answers the names of the
    // finish actions of an unattended crawl that were done (none for the other codes).
    QStringList takeAction(qint32 code);
    void alertToRogueHttp();
    void offerHelp();
    void clearTempFolder();
    void clearArchiveFolder();
    void emptyTempFolder();
    void archivePage(const Record &page) override;
    static quint64 getFreeDiskspacePrivate();

    // ---- URL scope rules ----
    Record weHaveThisOneAlready(const QString &url, const Record &ignore, bool internal) override;
    // The part of the known-link key that depends on the URL text alone: its fragment dropped (a "#!"
    // route kept), a too-short "///" reduced. Any thread.
    static QString knownLinkKey(const QString &url) { return ScopeRules::knownLinkKey(url); }
    Record lcurlForUrl(const QString &url) const { return linkStore.lookup(url); }
    bool weHaveThisTitleAlready(const Record &page) const;
    bool shouldIgnoreSessid() override;
    QString getSessidParam() override;
    bool compareHost(const std::optional<QString> &host, const QStringList &withDomain) const
    {
        return scope.compareHost(host, withDomain);
    }
    void resetDomain(const Record &record) override;
    bool shouldBeIgnored(const QString &url) const;
    static bool isMailtoEtc(const QString &text) { return ScopeRules::isMailtoEtc(text); }
    static bool containsColon(const QString &text) { return text.contains(u':'); }
    bool isLinkHttpOnHttpsSite(const QString &link, const QString &onPage)
    {
        return scope.isLinkHttpOnHttpsSite(link, onPage);
    }
    bool shouldPerformSoft404Check() override;
    bool performSoft404CheckOnThisUrl(const Record &record) override;
    // The terms (of two characters or more) that match the text, in list order; none when none does.
    static std::optional<QStringList> string(const QString &text, const std::optional<QStringList> &containsOneOfTheseTerms)
    {
        return ScopeRules::matchingTerms(text, containsOneOfTheseTerms);
    }
    StrictUrl dealWithUpADirectory(const StrictUrl &url) const;
    static std::optional<StrictUrl> makeNSURLFromString(const QString &link, const QString &relativeToStrUrl);
    static QStringList trimEachItemInArray(const std::optional<QStringList> &items)
    {
        return ScopeRules::trimEachItemInArray(items);
    }
    static QString stringByDeletingLastPathComponent(const QString &text);
    static void toClip(const QString &text);
    static QString consolidateWhitespace(const QString &text) { return text; }

    // ---- Request builder ----
    // Builds the record's request and starts it, or ends the record as "badly formed url".
    void sendAsyncServerResponse(const Record &record) override;
    void sendAsyncServerResponseAfter(const Record &record, int delaySeconds) override;
    // The request sendAsyncServerResponse would start for the record, after its steps on the record
    // (recheck reset, sent stamp); none for a refused link or a URL that cannot be made.
    std::optional<HttpRequest> requestFor(const Record &record);
    // HEAD or GET for a URL text when no login is asked for.
    QByteArray methodFor(const Record &record, const QString &urlText) const { return requests.methodFor(record, urlText); }
    // The extension a path function reads from a URL text: after the last "." of the last
    // "/"-separated component (a trailing "/" ignored, a query counted in), "" when none.
    static QString pathExtensionOfUrlText(const QString &text) { return RequestBuilder::pathExtensionOfUrlText(text); }
    // Whether an address lies on one of the crawled site's own origins (the only ones that get
    // credentials, a login form and trust in an invalid certificate).
    bool isSiteOwnOrigin(const QUrl &url) const { return scope.isSiteOwnOrigin(url); }
    // Counts the address's origin, when it is a web one, among the site's own.
    void addSiteOrigin(const QUrl &url) { scope.addSiteOrigin(url); }
    // The origin credentials may go to for a request of the address: its own when it is the site's.
    HttpOrigin credentialOriginFor(const QUrl &url) const { return scope.credentialOriginFor(url); }
    // Only a crawl that starts at a local file or folder reads file: addresses; a web page never
    // makes the crawl open one.
    bool readsLocalFiles() const;

    // ---- Crawl start helpers ----
    // The start address with its scheme rules applied (local paths become file URLs); "" stays "".
    static QString startAddressWithScheme(const QString &address);
    // The Disallow values of a robots.txt text that apply to this crawler, trimmed, empty ones dropped.
    static QStringList parseRobotsTxt(const QString &text) { return ScopeRules::parseRobotsTxt(text); }
    // Whether robots.txt keeps the crawl away from the URL: "/" shuts the whole site, any other path
    // is looked for in the URL's text.
    bool robotsDisallows(const QString &url) const { return scope.robotsDisallows(url); }
    // Reads a URL's bytes without touching the event loop (a file directly, the web on a worker thread,
    // following redirects); none when nothing comes back. contentType receives the Content-Type. At
    // most maxBytes come back; a longer body is cut there.
    std::optional<QByteArray> readSynchronously(const QUrl &url, QByteArray *contentType = nullptr,
                                                qint64 maxBytes = 32LL * 1024 * 1024) const;
    // The encoding of a page as a plain text read reports it: the charset of its Content-Type, a byte
    // order mark, or UTF-8 when the bytes are valid UTF-8; then the charset the page names; 0 when none.
    static HsStringEncoding detectEncoding(const QByteArray &bytes, const QByteArray &contentType);

    // ---- Scheduler, pausing and completion ----
    void threadHasFinished(const Record &record) override;
    bool getNextUrlToCrawl();
    bool isFinished();
    void statusHasChangedFordO(const Record &record) override;
    bool getNextUrlToRecheck();
    void queueForRecheck(const Record &record) { scheduler.queueForRecheck(record); }
    void stop(const Record &) override { stop(); }
    // Pauses the crawl; the requests out are abandoned and fetched again on Continue.
    void stop();
    void continueCrawl();
    void fullStop();
    void emergencyMemoryStop();
    void crawlDidStop();
    void crawlWillContinue();
    // Requests out now (request slots in use).
    qint32 getNumberOfThreadsDetached() const { return scheduler.slotsInUse(); }
    qint32 getNextUrlToCrawlIndex() const { return scheduler.nextIndex(); }
    // The seconds a request may stay silent: the time-out field, or the transport's own when none is set.
    double effectiveTimeout() const { return requests.effectiveTimeout(); }

    // ---- Link extraction ----
    void extractLinks(const Record &page) override;

    // ---- Progress ----
    void incNumberDone(const Record &record) override;
    quint64 getNumberDone() const { return numberDone; }
    qint32 getBadCollectionCount() const { return badCollectionCount; }
    qint64 getDubiousCollectionCount() const { return dubiousCollectionCount; }
    void updateV7CountFields();
    void viewPartialResults();
    void updateOrphanBrowsingStatus(const QString &status, int max, int value);
    void updateSaveDbStatus(const QString &status, int max, int value);

    // ---- Crawl state (set by the crawl start; exposed for the results side and tests) ----
    const QStringList &getDomains() const { return scope.domains(); }
    void setDomains(const QStringList &value) { scope.domains() = value; }
    void setSiteOrigins(const QList<HttpOrigin> &value) { scope.setSiteOrigins(value); }
    void setSoft404Array(const QStringList &value) { soft404Array = value; }
    void setPlainTextMode(bool value) { plainTextMode = value; }
    void setDetectedEncoding(HsStringEncoding value) { detectedEncoding = value; }
    void setScanningHttpsSite(bool value) { scanningHttpsSite = value; }
    bool getHttpLinkFoundOnHttpsSite() const { return scope.httpLinkFound(); }
    QList<QVariantMap> &getInsecureList() { return insecureList; }
    void setUrlField(const std::optional<QString> &value) { urlField = value; }
    std::optional<QString> getUrlField() const { return urlField; }
    bool isCrawlFinished() const { return crawlFinished; }
    bool getDataEdited() const { return dataEdited; }
    std::optional<QString> getDataBelongsToID() const { return dataBelongsToID; }
    void setRobotsBlacklistArray(const std::optional<QStringList> &value) { scope.setRobotsBlacklist(value); }
    const std::optional<QStringList> &getRobotsBlacklistArray() const { return scope.robotsBlacklist(); }
    const QStringList &getFollowWhitelistArray() const { return scope.followWhitelist(); }
    bool isSinglePage() const { return singlePage; }

    // ---- Loading saved results (the results side puts a loaded crawl back) ----
    HlvnConfigManager *getConfigManager() const { return configManager; }
    HlvnReportDataSource *getReportManager() const { return reportManager; }
    // Forgets the lookup table and the links noted per page, before records of a file come in.
    void dropByPageDictionary() { linkStore.reset(); }
    void setDubiousCollectionCount(qint64 value) { dubiousCollectionCount = value; }
    void setNumberDone(quint64 value) { numberDone = value; }
    void setCrawlFinished(bool value) { crawlFinished = value; }
    void setDataEdited(bool value) { dataEdited = value; }
    void setDataBelongsToID(const std::optional<QString> &value) { dataBelongsToID = value; }
    // The scope lists of a loaded crawl, as the crawl start sets them.
    void setScopeLists(const std::optional<QStringList> &checkBlacklist,
                       const std::optional<QStringList> &followBlacklist, const QStringList &followWhitelist)
    {
        scope.setLists(checkBlacklist, followBlacklist, followWhitelist);
    }
    void refillLinksPieChart() { fillLinksPieChart(linksPieChartView, false); }

protected:
    bool event(QEvent *event) override;

private:
    int controlState(CrawlControl c) const { return controls ? controls->state(c) : 0; }
    QString controlText(CrawlControl c) const { return controls ? controls->text(c) : QString(); }
    double controlDouble(CrawlControl c) const { return controls ? controls->doubleValue(c) : 0.0; }
    int controlInteger(CrawlControl c) const { return controls ? controls->integerValue(c) : 0; }
    static Record asRecord(const Item &item) { return std::dynamic_pointer_cast<VaraZadorirUrl>(item); }

    // Collaborators wired by the window (not owned).
    CrawlControls *controls = nullptr;
    v7MainTabView *mainTabView = nullptr;
    HlvnConfigManager *configManager = nullptr;
    HlvnReportDataSource *reportManager = nullptr;
    VaraZadorirHubResults *results = nullptr;
    SEOManager *seoManager = nullptr;
    TWPieChartView *scanningPieChartView = nullptr;
    TWPieChartView *linksPieChartView = nullptr;
    DockIconProgress dockIcon;
    XRColoredProgressView visibilityProgressIndicator;
    std::unique_ptr<HttpTransport> transport;
    UserDefaults *defaults;

    // The parts (declared after what they are given).
    HubLinkStore linkStore;
    ScopeRules scope;
    RequestBuilder requests;
    ExtractionQueue extractions;
    CrawlScheduler scheduler;

    mutable std::optional<QList<Item>> nthVisibleItemCache;

    // Counters and flags of the crawl (the completion keeps them).
    quint64 numberDone = 0;
    qint32 badCollectionCount = 0;
    qint64 dubiousCollectionCount = 0;
    bool crawlFinished = false;
    bool stopPressed_ = false;
    bool rechecking = false;
    bool singlePage = false;
    bool plainTextMode = false;
    bool scanningHttpsSite = false;
    bool dataEdited = false;
    bool carryOnRegardlessOfLowDiscSpace = false;

    // Set at the crawl's start.
    QList<QVariantMap> insecureList;
    QStringList soft404Array;
    QStringList searchTerms;
    std::optional<QString> startingDir;
    std::optional<QString> urlField;
    HsStringEncoding detectedEncoding = 0;
    qint32 actionWhenFinished = FinishShowResults;
    std::optional<QString> dataBelongsToID;

    // Runs while the crawl runs, so that a crawl whose last request never calls back still ends.
    QTimer *watchdog = nullptr;

    // Crawl start steps.
    void startNewCrawl();
    void resetForNewCrawl();
    // The start address into urlField and the address its first page is read from; false when the
    // crawl does not start.
    bool takeStartAddress(std::optional<StrictUrl> &probe);
    void takeScopeLists();
    // The start URL, IDNA-encoded when it needs to be; none (said so) when no URL can be made.
    std::optional<StrictUrl> startUrl();
    Record addStartRecord();
    void setSiteScope(std::optional<StrictUrl> &start, const StrictUrl &probe, const Record &first);
    void startRunning(const StrictUrl &probe);
    void takeSearchTerms();
    bool readStartFile(const StrictUrl &probe);
    void decideDirectoryScope(const StrictUrl &start);
    // A start URL whose last component may be a page or a folder: the user says which.
    void askPageOrDirectory(const QString &startUrl, const QString &component);
    void readRobotsTxt(const StrictUrl &probe);
    void probeEncoding(const StrictUrl &probe);
    // Completion and scheduler helpers.
    void completionBookkeeping(bool fromStep4);
    // The end of a crawl that ran to its end: the report, good records dropped, the archive saved.
    void reportAndArchive();
    // Gives a request slot back and fills the free slots; scheduleAfter only fills them.
    void releaseSlot(const Record &record);
    void scheduleAfter(const Record &record);
    void sitemapInfoLine();
    void fillLinksPieChart(TWPieChartView *chart, bool requireColours);
    void abandonLiveRequests() { scheduler.abandonAll(); }
    void giveUpOn(const Record &record);
    void watchdogFired();
    void startWatchdog();
    // Link extraction helpers.
    enum class ExtractStart { Tail, Done, Pending };
    // Hands the page to its extraction; Tail: the common tail is to run now.
    ExtractStart startExtraction(const Record &page);
    // Whether the page's links are to be followed (on the site, not blacklisted, not nofollow).
    bool followsLinksOf(const Record &page, const StrictUrl &pageUrl);
    // The parse's input from the page's body; false when the page holds none.
    bool fillExtractionInput(const Record &page, PageExtraction::Input &input, bool isXml);
    void storeInPageStore(const Record &page, const PageExtraction &extraction);
    // A search crawl that looks for its terms in the whole page source.
    bool searchesPageSource() const;
    void handleCanonical(const Record &page, PageExtraction &extraction);
    // Tail: the page's extraction is over and the common tail runs; Done: it is over without the
    // tail; Walk: its links are to be walked; Resend: the page is a meta refresh to be fetched again.
    enum class ExtractStep { Tail, Done, Walk, Resend };
    // The whole extraction of a page at once (its links all resolved).
    ExtractStep applyExtraction(const Record &page, PageExtraction &extraction);
    // A meta refresh to another address ends the page's extraction (Resend, or Done after too many
    // refreshes); none when parsing carries on.
    std::optional<ExtractStep> followMetaRefresh(const Record &page, const PageExtraction &extraction);
    // The parts before and after the link walk.
    ExtractStep applyExtractionHead(const Record &page, PageExtraction &extraction, std::shared_ptr<HubLinkWalk> &walk);
    ExtractStep applyExtractionEnd(const Record &page, PageExtraction &extraction);
    void extractionTail(const Record &page);
    std::shared_ptr<HubLinkWalk> beginLinkWalk(const Record &page, HlvnParser &parser, PageExtraction &extraction,
                                               bool withLinks);
    // Walks the links that are resolved, at most budget of them (counted down); true when the walk
    // is over.
    bool walkLinks(HubLinkWalk &walk, size_t &budget);
    // Whether the walk goes on with the link: a missing address only where "#" counts as bad, an
    // address that could not be made never.
    bool walksLink(const HubLinkWalk &walk, const PageExtraction::Link &link) const;
    // A plain-text start takes every host it lists as the site's.
    void adoptHostOf(const PageExtraction::Link &link);
    // The steps of the walk for one link: a missing address, an occurrence of a known record, a new one.
    void addMissingLinkRecord(HubLinkWalk &walk, const PageExtraction::Link &link);
    void noteKnownOccurrence(HubLinkWalk &walk, const PageExtraction::Link &link, const Record &known);
    void addNewLinkRecord(HubLinkWalk &walk, const PageExtraction::Link &link, bool internal);
    bool isInternalHost(HubLinkWalk &walk, const QString &host);
    void noteInsecure(HubLinkWalk &walk, int type, const QString &absolute);
    Record newLinkRecord(const Record &page, const QString &absolute, bool internal, const QString &linkText,
                         const std::optional<QString> &pageTitle, const QString *decoded = nullptr);
    using PendingExtraction = ExtractionQueue::Pending;
    // After a turn of a walk, when records wait to be sent: gives back the slots of fetched pages
    // still waiting for their links, or runs the scheduler for slots already idle, so that the
    // records a long walk adds go out before the walk ends.
    void offerWaitingRecords();
    // Applies what is ready, from the head of the queue on; a long walk goes on in later turns of the
    // event loop, so that responses and sends are not held up behind a page of thousands of links.
    void applyReadyExtractions();
    // The queued next turn of a long walk.
    void continueApplying();
    // Ends a pending extraction taken out of the queue.
    void endPendingExtraction(PendingExtraction next, ExtractStep step);
    // Sends a meta-refresh page again under the request slot of its first fetch.
    void resendKeepingSlot(const PendingExtraction &pending);
    // Waits for every pending extraction and applies it; the finishes that had arrived are posted again.
    void drainExtractions();
    void updateLivePieChart(quint64 count);

    // The inspector's record (results side).
    Record currentItem;
};
