#pragma once

#include "TextEncoding.h"

#include <QString>
#include <memory>

class VaraZadorirUrl;

// What a URL record asks of, and reports to, the object that owns it. Every operation has the neutral
// answer (NO, 0, nothing found, nothing done) so that an owner overrides only what it uses; a record
// without an owner behaves as if every answer were neutral.
//
// The record passed to an operation is always shared (records are made only through the record's
// factories), so an owner may keep the pointer it is given.
class VaraZadorirUrlOwner {
public:
    using Record = std::shared_ptr<VaraZadorirUrl>;

    virtual ~VaraZadorirUrlOwner();

    // Normalisation of link URLs and redirect targets.
    virtual bool shouldIgnoreSessid();
    // The session-id parameter name followed by "=" ("" when none).
    virtual QString getSessidParam();
    virtual bool shouldIgnoreSlash();
    virtual void addToLookup(const Record &record, const QString &key);

    // Occurrences and link counts.
    virtual void addLink(const Record &record, const QString &forPage);
    virtual bool displayPageTitle();
    virtual int numberOfLinksOnThisPage(const QString &pageUrl);
    virtual int numberOfInternalLinksOnThisPage(const QString &pageUrl);
    virtual int numberOfExternalLinksOnThisPage(const QString &pageUrl);

    // Classification and inspection.
    virtual bool shouldFlagBlacklisted();
    virtual void showInspector(const Record &record);

    // Fetching.
    virtual bool stopPressed();
    virtual void stop(const Record &record);
    virtual void sendAsyncServerResponse(const Record &record);
    // sendAsyncServerResponse after the delay, for a Refresh header: the record keeps its request
    // slot while it waits.
    virtual void sendAsyncServerResponseAfter(const Record &record, int delaySeconds);
    // A known record with that URL other than `ignore`; null when none.
    virtual Record weHaveThisOneAlready(const QString &url, const Record &ignore, bool internal);
    virtual void resetDomain(const Record &record);
    virtual HsStringEncoding getDetectedEncoding();
    virtual bool shouldTrim();
    virtual bool shouldLogModifiedDate();
    virtual bool shouldParsePDFs();
    virtual bool shouldPerformSoft404Check();
    virtual bool getAuthentication();
    virtual QString getAuthenticationUserName();
    virtual QString getAuthenticationPassword();
    virtual bool getTrustInvalidCertificate();
    virtual bool performSoft404CheckOnThisUrl(const Record &record);
    virtual bool shouldArchive();
    virtual void archivePage(const Record &record);
    virtual bool isRechecking();
    virtual bool shouldCacheData();

    // Progress callbacks, in this order at the end of a fetch: incNumberDone, extractLinks,
    // threadHasFinished.
    virtual void incNumberDone(const Record &record);
    virtual void statusHasChangedFordO(const Record &record);
    virtual void extractLinks(const Record &record);
    virtual void threadHasFinished(const Record &record);
};
