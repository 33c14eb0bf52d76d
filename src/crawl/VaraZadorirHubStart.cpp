// The start of a crawl: dispatch on the go button's title, reset, the start address, the directory
// scope, robots.txt, the encoding of the start page and the first request.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnParser.h"
#include "HlvnReportDataSource.h"
#include "HtmlEntities.h"
#include "HttpTransport.h"
#include "Localization.h"
#include "Log.h"
#include "SEOManager.h"
#include "TWPieChartView.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "v7MainTabView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kLinksLimitMax = 6000000;
// Redirects that one synchronous read may follow. The loop using it runs from 0 through 10, so a
// chain can take eleven requests in all, and an eleventh redirect ends without a result.
constexpr int kMaxSynchronousHops = 10;
// What the large search engines read of a robots.txt; the rest is ignored.
constexpr qint64 kRobotsTxtMaxBytes = 500 * 1024;

// The last component of a path-like text, a trailing "/" ignored; "/" for the root.
QString lastPathComponent(const QString &text)
{
    QString t = text;
    // The size test keeps a lone "/" whole: "/blog/" becomes "/blog", while "/" and "//" both end
    // as "/".
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    if (t == u"/")
        return t;
    // Without a "/" lastIndexOf gives -1, so mid(0) returns the whole text. "/blog/post/" gives
    // "post".
    return t.mid(t.lastIndexOf(u'/') + 1);
}

// The path-like text without its last component (and without a trailing "/"); "/" stays "/".
QString deletingLastPathComponent(const QString &text)
{
    QString t = text;
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    const qsizetype slash = t.lastIndexOf(u'/');
    // A text with no "/" has no parent and gives a null string, while "/blog" has its only "/" at
    // index 0 and gives "/". "/blog/post/" gives "/blog".
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return t.left(slash);
}

// Home folder for a "~/" path.
QString expandTilde(const QString &path)
{
    // mid(1) drops the "~" but keeps the "/", so "~/site" becomes the home path followed by
    // "/site". A bare "~" comes back unchanged.
    if (path.startsWith(u"~/"))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Dispatch

void VaraZadorirHub::go()
{
    // An empty title is passed on as no title, which starts a new crawl.
    const QString title = controlText(CrawlControl::goButton);
    go(title.isEmpty() ? std::nullopt : std::optional<QString>(title));
}

// The title decides the action, and an absent or unknown one starts a new crawl. Titles are
// compared after hsHalvorn, so text put on the button must come from the same call; otherwise a
// press meant to pause or continue falls through to startNewCrawl and its reset.
void VaraZadorirHub::go(const std::optional<QString> &senderTitle)
{
    if (mainTabView)
        mainTabView->setLimitCrawl(QStringLiteral(""));
    // The orphan-page checker is absent, so these titles always concern the crawl itself.
    if (senderTitle && *senderTitle == hsHalvorn(QStringLiteral("Continue"))) {
        continueCrawl();
        return;
    }
    if (senderTitle && *senderTitle == hsHalvorn(QStringLiteral("Pause"))) {
        stop();
        return;
    }
    startNewCrawl();
}

// The answer is read from the go button's title, so code that changes the title changes it too. A
// finished crawl does not count as paused, whatever the button says.
bool VaraZadorirHub::isPaused() const
{
    return controlText(CrawlControl::goButton) == hsHalvorn(QStringLiteral("Continue")) && !crawlFinished;
}

// ---------------------------------------------------------------------------------------------------
// Start address

QString VaraZadorirHub::startAddressWithScheme(const QString &address)
{
    if (address.contains(QStringLiteral("://")) && address.size() >= 7)
        return address;
    // On this platform every absolute path and every path in the home folder is a local start.
    if (address.startsWith(u'/') || address.startsWith(u"~/")) {
        // Entities are resolved before spaces are escaped, so that a space written as an entity is
        // escaped as well.
        QString path = expandTilde(HtmlEntities::unescape(address));
        path.replace(u' ', QStringLiteral("%20"));
        return QStringLiteral("file://") + path;
    }
    return QStringLiteral("http://") + address;
}

// Opens the local start file to learn whether the crawl can begin and whether the content is
// markup; the bytes serve only that count. On failure the user and the view are told and false
// makes startNewCrawl stop.
bool VaraZadorirHub::readStartFile(const StrictUrl &probe)
{
    QString path = QUrl::fromEncoded(probe.absoluteString().toUtf8()).toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString error = file.errorString();
        hsLog(1, QStringLiteral("Error opening file - %1").arg(error));
        UserInteraction::alert(
            QStringLiteral("Error opening file"),
            QStringLiteral("Corvexa encountered the following error when trying to open the selected file: %1").arg(error),
            {QStringLiteral("OK")});
        if (mainTabView)
            mainTabView->crawlDidntGetOffGround(nullptr);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Fewer than three "<" counts as plain text, which includes an empty file; "<p>a</p><br>" has
    // three and is taken as markup. In plain text mode setSiteScope skips the directory scope.
    if (bytes.count('<') < 3) {
        hsLog(2, QStringLiteral("Setting plain text mode"));
        plainTextMode = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Directory scope

void VaraZadorirHub::askPageOrDirectory(const QString &startUrl, const QString &component)
{
    // Called in the middle of decideDirectoryScope, which goes on to read the effects of the
    // answer: the control set for a page, or the "/" added to urlField for a directory.
    AlertRequest ask;
    ask.title = QStringLiteral("Ambiguous starting url");
    ask.message = QStringLiteral("%1 could be a directory, or it may be a page without a file extension (.html)\n\n"
                                 "This has an effect on the scope of the scan (%2 limits its crawl to the "
                                 "directory you start in).")
                      .arg(component, QStringLiteral("Hopscribe"));
    ask.buttons = {QStringLiteral("is a Page"), QStringLiteral("is a Directory")};
    // The answer is an index into the buttons, so 0 means "is a Page" and reordering them would
    // swap the branches. While the control stays set, later starts do not ask.
    if (UserInteraction::alert(ask) == 0) {
        if (controls)
            controls->setValue(CrawlControl::wordpressUrls, 1);
        if (configManager)
            configManager->synchronise();
    } else {
        urlField = startUrl + u'/';
        if (configManager)
            configManager->setStartingUrlForCurrentSite(*urlField);
    }
}

// Derives the directory that limits the crawl from the path in urlField. For "/blog/page.html" on
// an http host of 11 characters, p is 7 + 11 = 18. D shrinks from "/blog/page.html" to "/blog/"
// when the file name is cut, then to "/blog". That goes to the follow whitelist, and startingDir
// becomes the first 18 + 5 = 23 characters of the address.
void VaraZadorirHub::decideDirectoryScope(const StrictUrl &start)
{
    const QString U = urlField.value_or(QString());
    qsizetype p = 7;
    const QString host = start.host();
    if (!host.isEmpty()) {
        const qsizetype at = U.indexOf(host);
        p = (at < 0 ? 0 : at) + host.size();
        // A port takes up its digits and the ":" before them, so 8080 adds 4 + 1 = 5.
        if (start.port() >= 0)
            p += QString::number(start.port()).size() + 1;
    }
    // At most one character after the host, such as "/", means the site root. No limit is set, and
    // startingDir stays empty as addStartRecord left it.
    if (U.size() - p <= 1)
        return;
    QString D = U.mid(p);
    hsLog(2, QStringLiteral("first check - dir is %1").arg(D));

    const QString last = lastPathComponent(D);
    // A file directly under the root: in "/index.html" the name makes up 10 of 11 characters, so
    // only the leading "/" precedes it. startingDir is set, but nothing is added to the whitelist.
    if (last.contains(u'.') && last.size() == D.size() - 1) {
        startingDir = stringByDeletingLastPathComponent(U);
        hsLog(2, QStringLiteral("startingDir is %1").arg(*startingDir));
        return;
    }

    // The query is cut before the component is taken, since a "." or "/" inside it would otherwise
    // count as part of the path.
    const qsizetype query = D.indexOf(u'?');
    if (query >= 0)
        D.truncate(query);
    const QString component = lastPathComponent(D);
    if (!component.contains(u'.')) {
        hsLog(2, QStringLiteral("we have something after the domain which isn't just a filename, and doesn't have a file "
                                "extension"));
        // A closing "/" already marks a directory, a set wordpressUrls control already answers the
        // question, and with followButton on the crawl is a single page (see startRunning), so
        // none of these cases asks.
        if (!D.endsWith(u'/') && controlState(CrawlControl::wordpressUrls) == 0 &&
            controlState(CrawlControl::followButton) == 0) {
            askPageOrDirectory(U, component);
        }
    } else {
        D = D.left(D.indexOf(component));
    }

    // The question above may just have set this control, so it is read afresh. The last name then
    // counts as a page and its parent becomes the limit: "/blog/post" gives "/blog". In "/about"
    // the name sits at index 1, so D is emptied and there is no limit.
    if (controlState(CrawlControl::wordpressUrls) == 1) {
        const QString L = lastPathComponent(D);
        const qsizetype at = D.indexOf(L);
        if (at == 0 || at == 1 || at < 0)
            D.clear();
        else
            D = deletingLastPathComponent(D);
    }
    if (!D.isEmpty() && D.endsWith(u'/'))
        D.chop(1);
    hsLog(1, QStringLiteral("limiting crawl to directory: %1").arg(D));
    if (!D.isEmpty()) {
        scope.followWhitelist().append(D);
        if (mainTabView)
            mainTabView->setLimitCrawl(D);
        // p still fits here, because the question can only append to urlField and never shifts the
        // start of the path.
        startingDir = urlField.value_or(QString()).left(p + D.size());
        hsLog(2, QStringLiteral("startingDir is %1").arg(*startingDir));
    }
}

// ---------------------------------------------------------------------------------------------------
// robots.txt

void VaraZadorirHub::readRobotsTxt(const StrictUrl &probe)
{
    if (scope.domains().isEmpty())
        return;
    // The port belongs to the address: robots.txt of a site on another port is that site's own.
    QString authority = scope.domains().first();
    if (probe.port() >= 0)
        authority += u':' + QString::number(probe.port());
    // The host is the first scope domain, so setSiteScope must have filled the domains before this
    // runs.
    const QUrl robots(QStringLiteral("%1://%2/robots.txt").arg(probe.scheme(), authority));
    std::optional<QByteArray> bytes = readSynchronously(robots, nullptr, kRobotsTxtMaxBytes);
    // A failed read leaves the list that takeScopeLists cleared, so no robots.txt paths apply.
    if (!bytes)
        return;
    // A line cut at the limit could forbid more than the whole line does ("Disallow: /" of "/private").
    if (bytes->size() >= kRobotsTxtMaxBytes)
        bytes->truncate(std::max(bytes->lastIndexOf('\n'), bytes->lastIndexOf('\r')) + 1);
    const QStringList list = parseRobotsTxt(QString::fromUtf8(*bytes));
    scope.setRobotsBlacklist(list);
    hsLog(2, QStringLiteral("%1 robots.txt paths").arg(list.size()));
}

// ---------------------------------------------------------------------------------------------------
// Synchronous reads and the encoding probe

std::optional<QByteArray> VaraZadorirHub::readSynchronously(const QUrl &url, QByteArray *contentType,
                                                            qint64 maxBytes) const
{
    // A local file has no content type to report, so *contentType keeps what the caller put there.
    // The size limit applies here too.
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.read(maxBytes);
    }
    QUrl current = url;
    // Each hop builds a fresh request, so credentialOriginFor is asked about the current address
    // and its answer for the first one is not carried along a redirect.
    for (int hop = 0; hop <= kMaxSynchronousHops; ++hop) {
        HttpRequest request;
        request.url = current;
        request.timeoutSeconds = effectiveTimeout();
        request.totalTimeoutSeconds = effectiveTimeout();
        request.maxBodyBytes = maxBytes;
        request.allowedOrigin = credentialOriginFor(current);
        request.trustInvalidCertificate = controlState(CrawlControl::trustInvalidCert) == 1;
        if (defaults->objectExists(QStringLiteral("userAgentString")))
            request.setHeader("User-Agent", defaults->stringForKey(QStringLiteral("userAgentString")).toUtf8());
        const HttpResult result = HttpTransport::fetchSynchronously(request);
        if (!result.ok())
            return std::nullopt;
        if (result.response->isRedirect()) {
            current = result.response->redirectTarget();
            // The web never sends the crawl to a local file (or any other scheme).
            if (HttpOrigin::of(current).isEmpty())
                return std::nullopt;
            continue;
        }
        // The body of an error page must not be taken for robots.txt rules or for the encoding of
        // the start page.
        if (result.response->statusCode >= 400)
            return std::nullopt;
        if (contentType)
            *contentType = result.response->header("Content-Type");
        return result.body;
    }
    return std::nullopt;
}

// Tries the sources in a fixed order: the charset of the HTTP header, a UTF-8 byte order mark, a
// trial decoding as UTF-8, and last the charset named in the page. A header charset that is not
// recognised falls through to the next step. 0 means unknown.
HsStringEncoding VaraZadorirHub::detectEncoding(const QByteArray &bytes, const QByteArray &contentType)
{
    const qsizetype charset = contentType.toLower().indexOf("charset=");
    if (charset >= 0) {
        // The 8 is the length of "charset=". From a header ending in charset="utf-8"; x=y the
        // steps leave first "utf-8"; x=y, then the same without quotes, then utf-8 alone.
        QString name = QString::fromLatin1(contentType.mid(charset + 8)).trimmed();
        name.remove(u'"');
        name.remove(u'\'');
        const qsizetype end = name.indexOf(u';');
        if (end >= 0)
            name.truncate(end);
        if (const HsStringEncoding e = HlvnParser::encodingForCharset(name.trimmed()))
            return e;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return HsEncoding::UTF8;
    if (!bytes.isEmpty() && TextEncoding::decode(bytes, HsEncoding::UTF8))
        return HsEncoding::UTF8;
    // The text read failed: the charset the page names itself.
    if (const std::optional<QString> named = HlvnParser::extractCharsetFromHTML(bytes))
        return HlvnParser::encodingForCharset(*named);
    return 0;
}

void VaraZadorirHub::probeEncoding(const StrictUrl &probe)
{
    // Cleared first, so that a failed read or an unknown charset does not leave the encoding of
    // the previous site in place.
    detectedEncoding = 0;
    QByteArray type;
    const std::optional<QByteArray> bytes =
        readSynchronously(QUrl::fromEncoded(probe.absoluteString().toUtf8()), &type);
    const HsStringEncoding found = bytes ? detectEncoding(*bytes, type) : 0;
    if (found == 0) {
        hsLog(1, QStringLiteral("unable to detect encoding"));
    } else {
        detectedEncoding = found;
        hsLog(2, QStringLiteral("encoding detected as %1").arg(found));
    }
}

// ---------------------------------------------------------------------------------------------------
// A new crawl

void VaraZadorirHub::resetForNewCrawl()
{
    // Requests of an earlier run end here, so that none answers into this one; pages it fetched keep
    // their links.
    drainExtractions();
    abandonLiveRequests();
    scheduler.newGeneration();
    scheduler.releaseAllSlots();
    if (reportManager)
        reportManager->clear(this);
    if (seoManager)
        seoManager->clear(this);
    if (defaults->boolForKey(QStringLiteral("includeimagesinsitemap")) && controls)
        controls->setValue(CrawlControl::imgButton, 1);
    if (mainTabView)
        mainTabView->clearInfo();
    for (TWPieChartView *chart : {scanningPieChartView, linksPieChartView}) {
        if (chart) {
            chart->clear();
            chart->setNeedsDisplay(true);
        }
    }
    if (controls)
        controls->setValue(CrawlControl::noResultsWarning, 0);
    defaults->setObject(controlState(CrawlControl::linkedFilesButton) == 1, QStringLiteral("linkedFiles"));
    clear(this);
    nthVisibleItemCache.reset();
    badCollectionCount = 0;
    dubiousCollectionCount = 0;
    dataEdited = false;
    const int limit = controlInteger(CrawlControl::linksLimitField);
    // Values outside 0 to 6000000 are replaced by the maximum, so -1 also becomes 6000000. A limit
    // of 0 is kept.
    if ((limit > kLinksLimitMax || limit < 0) && controls)
        controls->setValue(CrawlControl::linksLimitField, QStringLiteral("6000000"));
    clearTempFolder();
    clearArchiveFolder();
    if (results)
        results->reloadAllData();
    linkStore.reset();
    scheduler.clearRechecks();
    soft404Array = trimEachItemInArray(defaults->stringForKey(QStringLiteral("soft404Terms")).split(u'\n'));
    hsLog(2, QStringLiteral("%1 items in soft404array - %2").arg(soft404Array.size()).arg(soft404Array.join(u", ")));
    // An empty text rather than no value: later steps dereference urlField without testing it.
    urlField = QString();
    startingDir.reset();
    // Must be cleared before takeStartAddress, because readStartFile only ever turns this flag on.
    plainTextMode = false;
    singlePage = false;
    crawlFinished = false;
    stopPressed_ = false;
}

// Sets two addresses that can differ: urlField, from which the scope is derived, and probe, whose
// bytes are read ahead. For a folder "/site" with the default file name "index.html", urlField
// ends in "/site/" and probe in "/site/index.html". False ends the start: no configuration, an
// empty address or a local file that cannot be opened.
bool VaraZadorirHub::takeStartAddress(std::optional<StrictUrl> &probe)
{
    if (!configManager) {
        UserInteraction::beep();
        return false;
    }
    QString address = configManager->getStartingUrlForCurrentSite(nullptr).trimmed();
    urlField = address;
    if (address.isEmpty())
        return false;
    address = startAddressWithScheme(address);
    urlField = address;
    insecureList = QList<QVariantMap>();
    insecureList.reserve(6);
    scanningHttpsSite = address.startsWith(u"https://");
    scope.setHttpLinkFound(false);
    probe = StrictUrl::parse(address);
    // If the encoded form is refused too, the method still returns true; startUrl makes the same
    // two attempts and tells the user.
    if (!probe)
        probe = StrictUrl::parse(URLEncoding::encodedURLString(address));

    // A local start file or folder.
    if (!probe || probe->scheme() != u"file") {
        hsLog(3, QStringLiteral("Starting url is not a plain text file"));
        return true;
    }
    const QString path = QUrl::fromEncoded(probe->absoluteString().toUtf8()).toLocalFile();
    if (QFileInfo(path).isDir()) {
        QString folder = probe->absoluteString();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        // The folder form ends with "/", so that the links of its pages resolve inside it.
        if (!urlField->endsWith(u'/'))
            urlField = *urlField + u'/';
        const QString name = controlText(CrawlControl::defaultLocalFileName).trimmed();
        const std::optional<StrictUrl> file = StrictUrl::parse(folder + StrictUrl::addingPercentEscapes(name));
        if (file)
            probe = file;
    }
    return readStartFile(*probe);
}

void VaraZadorirHub::takeScopeLists()
{
    if (configManager)
        scope.setLists(configManager->getCheckBlacklistArray(), configManager->getFollowBlacklistArray(),
                       trimEachItemInArray(configManager->getFollowWhitelistArray()));
    // The rules of an earlier crawl must not carry over, as readRobotsTxt sets a list only when
    // the file is wanted and could be read.
    scope.setRobotsBlacklist(std::nullopt);
    if (controls)
        controls->setValue(CrawlControl::tfLinksChecked, QStringLiteral("%1 %2 %3 %4")
                                                             .arg(0)
                                                             .arg(hsHalvorn(QStringLiteral("of")))
                                                             .arg(0)
                                                             .arg(hsHalvorn(QStringLiteral("links checked"))));
    if (defaults->boolForKey(QStringLiteral("animateDockIcon")) && !dockIcon.getCustomIconArray().isEmpty())
        DockIconProgress::showIcon(dockIcon.getCustomIconArray().first());
    dockIcon.setLastCustomIcon(0);
}

// Needs a value in urlField. When only the encoded form parses, urlField is replaced by it, so
// that the start record and the directory scope work on the same address that is returned.
std::optional<StrictUrl> VaraZadorirHub::startUrl()
{
    std::optional<StrictUrl> start = StrictUrl::parse(*urlField);
    if (!start) {
        hsLog(2, QStringLiteral("unusual characters in the url, trying IDNA encoding"));
        start = StrictUrl::parse(URLEncoding::encodedURLString(*urlField));
        if (start) {
            urlField = start->absoluteString();
            hsLog(2, QStringLiteral("Have translated unicode to: %1").arg(*urlField));
        }
    }
    if (start)
        return start;
    if (!urlField->isEmpty())
        UserInteraction::alert(QStringLiteral("Unsupported url"),
                               QStringLiteral("Corvexa can not make a valid url from\n%1").arg(*urlField),
                               {QStringLiteral("OK")});
    if (mainTabView)
        mainTabView->crawlDidntGetOffGround(nullptr);
    return std::nullopt;
}

VaraZadorirHub::Record VaraZadorirHub::addStartRecord()
{
    const Record first = VaraZadorirUrl::initWithOwner(this);
    first->setLinkUrl(URLEncoding::decodedURLString(*urlField), controlState(CrawlControl::qsButton) == 1);
    first->setIsStartingPoint(true);
    first->setDistanceFromHome(0);
    add(first);
    if (results)
        results->reloadData();
    // Has to happen before setSiteScope, which may set startingDir; a reset after it would lose
    // the directory just found.
    startingDir.reset();
    return first;
}

// The steps depend on each other. The directory question may change urlField, so start is parsed
// again afterwards, and the domains taken from it must be in place before robots.txt is requested.
void VaraZadorirHub::setSiteScope(std::optional<StrictUrl> &start, const StrictUrl &probe, const Record &first)
{
    // The directory scope.
    if (!plainTextMode)
        decideDirectoryScope(*start);
    if (std::optional<StrictUrl> remade = StrictUrl::parse(*urlField))
        start = remade;

    // Domains.
    scope.domains() = QStringList();
    scope.clearOrigins();
    if (!start->host().isEmpty())
        scope.domains().append(start->host());
    addSiteOrigin(QUrl(start->absoluteString()));

    // robots.txt.
    const bool wantRobots = defaults->boolForKey(QStringLiteral("sitemapObservesRobotsTxt")) ||
                            controlState(CrawlControl::blacklistByRobotsTxtCheckBox) == 1;
    if (wantRobots && !first->getActualLinkUrl().startsWith(u"file://") && !scope.domains().isEmpty())
        readRobotsTxt(probe);
}

// Puts counters and flags into their running state and reads the start page once for its encoding.
// That read is synchronous, so detectedEncoding is settled before startNewCrawl sends the first
// request.
void VaraZadorirHub::startRunning(const StrictUrl &probe)
{
    // Running state and counters.
    stopPressed_ = false;
    crawlWillContinue();
    numberDone = 0;
    scheduler.rewind();
    countBadCollection();
    updateV7CountFields();
    if (seoManager)
        seoManager->go(this);

    // Encoding of the start page.
    probeEncoding(probe);

    // Flags and remembered settings.
    singlePage = controlState(CrawlControl::followButton) == 1;
    if (results)
        results->displayHighlightingText(controlState(CrawlControl::qsButton));
    crawlFinished = false;
    if (seoManager) {
        seoManager->setCrawlFinished(false);
        seoManager->setValidationKickedOff(false);
    }
    rechecking = false;
    defaults->setObject(getCheckImages(), QStringLiteral("checkImages"));
    defaults->setObject(controlState(CrawlControl::formActions) == 1, QStringLiteral("formActions"));
    defaults->synchronize();
    if (configManager)
        dataBelongsToID = configManager->getIDForCurrentSite();
    carryOnRegardlessOfLowDiscSpace = false;
}

void VaraZadorirHub::takeSearchTerms()
{
    searchTerms = QStringList();
    // Any other finishing action leaves the list empty, so terms of an earlier search do not
    // linger.
    if (actionWhenFinished != FinishSearch)
        return;
    const QString terms = controlText(CrawlControl::filterSitemapByTerm);
    // Splitting at each "\r" and "\n" turns "a\r\nb" into "a", "" and "b", hence the test for
    // empty lines. In single-term mode the whole text is one term, even when empty.
    if (getMultipleTermSearch()) {
        for (const QString &line : terms.split(QRegularExpression(QStringLiteral("[\r\n]"))))
            if (!line.isEmpty())
                searchTerms << line;
    } else {
        searchTerms << terms;
    }
}

// Runs the start in dependent steps: the reset comes first because the address step fills fields
// it clears, and the scope needs both the parsed address and the start record. An unusable address
// returns early, after the reset has already taken place.
void VaraZadorirHub::startNewCrawl()
{
    resetForNewCrawl();
    std::optional<StrictUrl> probe;
    if (!takeStartAddress(probe))
        return;
    takeScopeLists();
    std::optional<StrictUrl> start = startUrl();
    if (!start)
        return;
    if (!probe)
        probe = start;
    const Record first = addStartRecord();
    setSiteScope(start, *probe, first);
    startRunning(*probe);
    takeSearchTerms();

    // The first request. A links limit of 0 stores no record: the crawl ends at once.
    const Record firstStored = getnthRecord(0);
    startWatchdog();
    if (!firstStored) {
        isFinished();
        return;
    }
    // The start request is sent directly from here, so the scheduler's slot and position are
    // updated before it goes out.
    scheduler.takeSlot();
    scheduler.skipStart();
    sendAsyncServerResponse(firstStored);
}
