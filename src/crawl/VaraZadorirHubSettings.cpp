// The settings a crawl controller answers from its site's controls and the user defaults.

#include "VaraZadorirHub.h"

#include "Log.h"
#include "UserDefaults.h"

bool VaraZadorirHub::displayPageTitle()
{
    // Read as an integer, so any value other than 0 turns titles on.
    return defaults->integerForKey(QStringLiteral("displayPageTitle")) != 0;
}

HsStringEncoding VaraZadorirHub::getDetectedEncoding()
{
    // Zero stands for no encoding detected, and UTF-8 is then used; the soft-404 check passes this
    // answer on when it works out a page's encoding.
    return detectedEncoding == 0 ? HsEncoding::UTF8 : detectedEncoding;
}

// Reads the same control as getIgnoreQS(), so the two answers change together, and setIgnoreQS()
// affects both.
bool VaraZadorirHub::shouldTrim() { return controlState(CrawlControl::qsButton) == 1; }
bool VaraZadorirHub::shouldIgnoreSlash() { return controlState(CrawlControl::slashButton) == 1; }
bool VaraZadorirHub::getAuthentication() { return controlState(CrawlControl::attemptAuthenticate) == 1; }
QString VaraZadorirHub::getAuthenticationUserName() { return controlText(CrawlControl::authenticationUsername); }
QString VaraZadorirHub::getAuthenticationPassword() { return controlText(CrawlControl::authenticationPassword); }
bool VaraZadorirHub::getTrustInvalidCertificate() { return controlState(CrawlControl::trustInvalidCert) == 1; }

bool VaraZadorirHub::shouldLogModifiedDate()
{
    // The SEO table's column manager is absent here, so only the default counts.
    return defaults->boolForKey(QStringLiteral("includeLastmod"));
}

bool VaraZadorirHub::shouldParsePDFs() { return controlState(CrawlControl::parsePDFs) == 1; }

bool VaraZadorirHub::shouldArchive()
{
    return controlState(CrawlControl::archiveButton) == 1 || controlState(CrawlControl::countKeywords) == 1;
}

bool VaraZadorirHub::shouldCacheData()
{
    return controlState(CrawlControl::checkSpelling) == 1 || controlState(CrawlControl::checkGrammar) == 1;
}

bool VaraZadorirHub::shouldFlagBlacklisted() { return defaults->boolForKey(QStringLiteral("flagBlacklisted")); }

bool VaraZadorirHub::checkErrorPages() const { return controlState(CrawlControl::checkErrorPages) == 1; }

QString VaraZadorirHub::getAuthenticationUserNameFieldName() const
{
    return controlText(CrawlControl::authenticationUsernameFieldName);
}

QString VaraZadorirHub::getAuthenticationPasswordFieldName() const
{
    return controlText(CrawlControl::authenticationPasswordFieldName);
}

// The image control turns this on for any crawl. The orphaned-images default counts just when the
// finish action is the orphan check, so leaving it set doesn't add images to other crawls.
bool VaraZadorirHub::getCheckImages() const
{
    if (controlState(CrawlControl::imgButton) == 1)
        return true;
    if (actionWhenFinished == FinishOrphanCheck)
        return defaults->boolForKey(QStringLiteral("checkForOrphanedImages"));
    return false;
}

bool VaraZadorirHub::geObserveRobotsTag() const
{
    // Covers the robots meta tag alone; shouldBeInSitemapCollection() doesn't consult it and reads
    // the separate robots.txt setting instead.
    return defaults->boolForKey(QStringLiteral("sitemapObservesRobotsMetaNoindex"));
}

// Each test can rule a record out, in this order: kind, place, status, then robots.txt. The
// robots.txt answer is asked for last, when nothing else has decided.
bool VaraZadorirHub::shouldBeInSitemapCollection(const Record &record) const
{
    if (!record || record->getIsImage())
        return false;
    // A PDF needs the user default as well as its type; an HTML page needs no setting.
    const bool countedPdf = record->getIsPDF() && defaults->boolForKey(QStringLiteral("includepdfsinsitemap"));
    if (!record->isInternal() || !(record->getIsHTML() || countedPdf))
        return false;

    const QString status = record->getStatus();
    // The status is judged by its first character: "404 not found" gives 4 and is left out, "200
    // ok" gives 2 and stays, and a 3xx status stays too. Text such as "timed out" has no leading
    // digit, gives 0 and is left out. An empty or one-character status skips the test, so a record
    // not yet answered isn't ruled out here.
    if (status.size() >= 2) {
        const QChar first = status.at(0);
        const int digit = (first >= u'0' && first <= u'9') ? first.unicode() - u'0' : 0;
        if (digit == 0 || digit == 4 || digit == 5)
            return false;
    }
    // For a search the collection holds pages whatever robots.txt says, so this must come before
    // the robots.txt tests.
    if (actionWhenFinished == FinishSearch)
        return true;
    if (!defaults->boolForKey(QStringLiteral("sitemapObservesRobotsTxt")))
        return true;
    return !robotsDisallows(record->getActualLinkUrl());
}

// The control is worded as a negative, so every state except 1 means that highlighting is on.
bool VaraZadorirHub::shouldHighlight() const { return controlState(CrawlControl::dontHighlightButton) != 1; }

void VaraZadorirHub::openSettings(const QString &sender)
{
    hsLog(2, QStringLiteral("hub opening: %1").arg(sender));
}

bool VaraZadorirHub::isUsingTitles() const { return controlState(CrawlControl::uniqueTitleButton) == 1; }

float VaraZadorirHub::getTimeoutInterval() const
{
    // The control's value as it stands, narrowed to float; the completion test and the watchdog
    // work from effectiveTimeout() instead.
    return static_cast<float>(controlDouble(CrawlControl::timeoutField));
}

bool VaraZadorirHub::getIgnoreQS() const { return controlState(CrawlControl::qsButton) == 1; }

void VaraZadorirHub::setIgnoreQS()
{
    // Without controls there is nowhere to keep the setting, and the call has no effect.
    if (controls)
        controls->setValue(CrawlControl::qsButton, 1);
}

bool VaraZadorirHub::getMultipleTermSearch() const
{
    return controls && controls->selectedTag(CrawlControl::multipleSearchTerms) == 1;
}

std::optional<QString> VaraZadorirHub::getStartingUrl() const
{
    // The crawl's start is taken to be the record at index 0, so the order of the list matters
    // here. When there is none the answer is nullopt, which callers can tell from an empty
    // address.
    const Record first = getnthRecord(0);
    if (!first)
        return std::nullopt;
    return first->getLinkUrl();
}

QSet<QString> VaraZadorirHub::getFileExtensionSet() const
{
    // A set, so an extension met on many records, or added again below, is held once.
    QSet<QString> extensions;
    for (const Item &item : getCollection()) {
        const Record record = asRecord(item);
        if (!record)
            continue;
        const QString extension = pathExtensionOfUrlText(record->getActualLinkUrl());
        if (!extension.isEmpty())
            extensions.insert(extension);
    }
    // Logged before the fixed extensions go in, so the line shows just what the crawl itself
    // found.
    if (hsLogEnabled(2))
        hsLog(2, QStringLiteral("at this point, extension set is %1").arg(QStringList(extensions.values()).join(u", ")));
    // Added whatever the crawl found, so the result is never empty, even for a crawl with no
    // records.
    for (const char *e : {"html", "htm", "php", "asp"})
        extensions.insert(QString::fromLatin1(e));
    if (defaults->boolForKey(QStringLiteral("checkForOrphanedImages")))
        for (const char *e : {"jpg", "jpeg", "png", "gif"})
            extensions.insert(QString::fromLatin1(e));
    if (defaults->boolForKey(QStringLiteral("checkForOrphanedPDFs")))
        extensions.insert(QStringLiteral("pdf"));
    return extensions;
}

QString VaraZadorirHub::getChangeFrequencyForTag(int tag)
{
    static const char *const names[] = {"none", "always", "hourly", "daily", "weekly", "monthly", "yearly", "never"};
    // The bounds match the eight names above: tag 0 gives "none", 4 gives "weekly" and 7 gives
    // "never", while -1 or 8 gives an empty string. A name added to the table needs the upper
    // bound raised with it.
    if (tag < 0 || tag > 7)
        return QStringLiteral("");
    return QString::fromLatin1(names[tag]);
}
