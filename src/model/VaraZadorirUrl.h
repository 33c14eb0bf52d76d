#pragma once

#include "HlvnDataObject.h"
#include "OccurrenceTextPool.h"
#include "StrictUrl.h"
#include "myNSURLConnectionDelegate.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class VaraZadorirUrlOwner;
class QObject;
class QNetworkRequest;
class WebThumbGetter;

// The record of one URL: a link found in a crawl, a page read from a list or project file, or an
// address typed by the user. Records are shared (std::shared_ptr) between the crawl's lists, the page
// store and the application's page lists; they are made only through create() and initWithOwner().
//
// Text setters that take std::optional treat std::nullopt as "none": the ones documented "none kept"
// leave the field as it was. Text getters answer "" for a field that holds none.
//
// Memory: a crawl holds millions of records, most of them plain links without page facts, so the
// facts of a parsed page, the occurrence lists and the fetch buffers live in blocks that are only
// allocated when something is stored in them.
class VaraZadorirUrl : public HlvnDataObject,
                       public std::enable_shared_from_this<VaraZadorirUrl>,
                       public myNSURLConnectionDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Ptr = std::shared_ptr<VaraZadorirUrl>;

    // A record with every field zero, NO or none and no occurrence lists (the base initialiser).
    static Ptr create();
    // The record every crawl, list loader and project reader makes. The owner (may be null, not owned)
    // is attached last, so construction sends it nothing.
    static Ptr initWithOwner(VaraZadorirUrlOwner *owner);

    explicit VaraZadorirUrl(Passkey);
    ~VaraZadorirUrl() override;
    VaraZadorirUrl(const VaraZadorirUrl &) = delete;
    VaraZadorirUrl &operator=(const VaraZadorirUrl &) = delete;

    // ---- Owner ----
    VaraZadorirUrlOwner *getOwner() const { return owner; }
    void setOwner(VaraZadorirUrlOwner *value) { owner = value; }

    // ---- Identity: link URL, redirect target, effective URL ----
    QString getLinkUrl() const { return nsslinkUrl; }
    QString getLinkurl() const { return nsslinkUrl; }
    // Normalises the text (search-engine result link unwrapped, fragment cut, query cut for internal
    // links when trimQuery, session id and trailing "/" removed as the owner asks), registers the
    // record with its owner under the result and stores it. None changes nothing.
    void setLinkUrl(const std::optional<QString> &url, bool trimQuery);
    QString getRedir() const { return nssredir; }
    // Stores a redirect target by the trailing-slash rule; none changes nothing, "" clears it.
    void setRedir(const std::optional<QString> &url);
    // The effective URL with a trimmed "/" put back.
    QString getActualLinkUrl() const;
    // The stored effective URL (redirect target when set, else link URL), no "/" put back.
    QString getActualurl() const { return effectiveUrl(); }
    void setActualLinkUrl();

    bool getHasHadSlashTrimmed() const { return hasHadSlashTrimmed_; }
    bool hasHadSlashTrimmed() const { return hasHadSlashTrimmed_; }
    void setHasHadSlashTrimmed(bool value) { hasHadSlashTrimmed_ = value; }
    bool getHasHadRedirSlashTrimmed() const { return hasHadRedirSlashTrimmed_; }
    bool hasHadRedirSlashTrimmed() const { return hasHadRedirSlashTrimmed_; }
    void setHasHadRedirSlashTrimmed(bool value) { hasHadRedirSlashTrimmed_ = value; }

    // The text without its fragment ("#!" texts and "&#" references excepted) and, for an internal
    // record when the flag is set, without its query.
    QString trimHash(const QString &text, bool query) const;
    // The text without the owner's session-id parameter (first occurrence only).
    QString removeSessionIdFrom(const QString &text) const;
    // The same with the parameter given (with its "="); "" removes nothing.
    static QString removeSessionIdFrom(const QString &text, const QString &param);
    // Whether the text names this record's link URL or redirect target. A match found only after
    // "///" was reduced to "//" marks the record as recursive.
    bool isEqualToUrl(const QString &text, bool trimmed, bool ignoreTrailingSlash);
    bool canonicalMatchesUrl();
    // Whether the text is in the list, ignoring case and one trailing "/" on either side.
    bool isThisString(const QString &text, const QStringList &alreadyInArray) const;
    bool directoryTooHigh() const;
    bool isEqualToTitle(const QString &text) const;
    bool hasTitle(const QString &text) const;
    // Resolves a link text against the URL of its page: strictly as written, then percent-encoded,
    // then escaped; none when no attempt parses.
    static std::optional<StrictUrl> makeNSURLFromString(const QString &text, const QString &relativeToStrUrl);
    // A text that does not parse as a URL, with everything after its first "/" past the scheme escaped.
    static QString myStringByAddingPercentEscapes(const QString &text);

    // ---- Result of the check ----
    QString getStatus() const { return status; }
    void setStatus(const std::optional<QString> &value);  // none kept
    QString getTimestamp() const { return timestamp; }
    void setTimestamp(const std::optional<QString> &value);  // none kept
    int getRedirectCount() const;
    int getRedirectcount() const { return getRedirectCount(); }
    void setRedirectCount(int value);
    void incRedirectCount();
    void resetRedirectCount();
    QString getValidatorStatus() const;
    QString getValidatorstatus() const { return getValidatorStatus(); }
    void setValidatorStatus(const std::optional<QString> &value);  // none kept
    int getValidatorErrors() const;
    int getValidatorerrors() const { return getValidatorErrors(); }
    void setValidatorErrors(int value);
    int getValidatorWarnings() const;
    int getValidatorwarnings() const { return getValidatorWarnings(); }
    void setValidatorWarnings(int value);
    std::optional<QString> getTargetLastModified() const;
    void setTargetLastModified(const std::optional<QString> &value);  // none kept
    // The Last-Modified date as "yyyy-MM-dd"; "" without one or when it is not a date.
    QString getLastmodified() const;
    double getResponseTime() const { return responseTimeInterval; }
    QString getResponsetime() const;
    void setResponseTimeInterval(double seconds) { responseTimeInterval = seconds; }
    double getLoadTime() const { return loadTimeInterval; }
    void setLoadTimeInterval(double seconds) { loadTimeInterval = seconds; }
    int getFileSizeInBytes() const { return fileSizeBytes; }
    int getFileSizeInKBytes() const { return fileSizeBytes / 1024; }
    QString getFileSize() const;
    float getFilesize() const { return static_cast<float>(getFileSizeInKBytes()); }
    // Stores the bytes and the whole KB.
    void setFileSize(int bytes);
    QString getFileSizeCompressed() const;
    float getFilesizecompressed() const { return static_cast<float>(fileSizeCompressed); }
    // Stores whole KB, not bytes.
    void setFileSizeCompressed(int bytes);

    // ---- Flags ----
    bool getIsHTML() const { return isHTML; }
    void setIsHTML(bool value) { isHTML = value; }
    bool getIsImage() const;
    void setIsImage(bool value) { isImage = value; }
    bool getIsPDF() const;
    bool isStartingPoint() const { return isStartingPoint_; }
    void setIsStartingPoint(bool value) { isStartingPoint_ = value; }
    bool isInternal() const { return isInternal_; }
    void setIsInternal(bool value) { isInternal_ = value; }
    bool requiresHighlightCallback() const { return highlightCallback; }
    bool isBeingRechecked() const { return isBeingRechecked_; }
    void setBeingRechecked(bool value) { isBeingRechecked_ = value; }
    bool isBlacklisted() const { return isBlacklisted_; }
    void setIsBlacklisted(bool value) { isBlacklisted_ = value; }
    bool isKeywordStuffed() const { return isKeywordStuffed_; }
    void setKeywordStuffed(bool value) { isKeywordStuffed_ = value; }
    bool isInBadCollection() const { return isInBadCollection_; }
    void setIsInBadCollection(bool value) { isInBadCollection_ = value; }
    bool getHasMixedContent() const { return hasMixedContent; }
    void setHasMixedContent(bool value) { hasMixedContent = value; }
    bool getIsRogueHttp() const { return isRogueHttp; }
    void setisRogueHttp(bool value) { isRogueHttp = value; }
    bool getHeadContainsNoFollow() const { return headContainsNoFollow; }
    void setHeadContainsNoFollow(bool value) { headContainsNoFollow = value; }
    bool getHeadContainsNoIndex() const { return headContainsNoIndex; }
    void setHeadContainsNoIndex(bool value) { headContainsNoIndex = value; }
    bool spellingReviewed() const { return spellingReviewed_; }
    void setSpellingReviewed(bool value) { spellingReviewed_ = value; }
    bool getRecursion() const { return recursion; }
    bool getContentLengthUnavailable() const { return contentlengthunavailable; }
    void setContentLengthUnavailable(bool value) { contentlengthunavailable = value; }

    // ---- Page facts ----
    QString getLinkPageTitle() const;
    QString getLinkpagetitle() const { return getLinkPageTitle(); }
    void setLinkPageTitle(const std::optional<QString> &value);  // none kept
    QString getLinkText() const;
    QString getLinktext() const { return getLinkText(); }
    void setLinkText(const std::optional<QString> &value);  // none kept
    QString getMetaDescription() const;
    QString getMetadescription() const { return getMetaDescription(); }
    void setMetaDescription(const std::optional<QString> &value);  // none kept
    QString getMetaRefresh() const;
    QString getMetarefresh() const { return getMetaRefresh(); }
    void setMetaRefresh(const std::optional<QString> &value);  // none kept
    QString getKeywords() const;
    void setKeywords(const std::optional<QString> &value);  // none kept
    QString getCanonical() const;
    void setCanonical(const std::optional<QString> &value);  // none kept
    QString getChangeFrequency() const;
    QString getChangefrequency() const { return getChangeFrequency(); }
    void setChangeFrequency(const std::optional<QString> &value);  // none kept
    // Each heading is (level - 1) TABs followed by its text.
    std::optional<QStringList> getHeadings() const;
    void setHeadings(const std::optional<QStringList> &value);
    std::optional<QByteArray> getTextContent() const;
    void setTextContent(const std::optional<QByteArray> &value);  // none kept
    int getWordCount() const;
    int getWordcount() const { return getWordCount(); }
    void setWordCount(int value);
    int getSpellingCount() const;
    QVariant getSpellingCountAsNumber() const { return getSpellingCount(); }
    int getSpellingcount() const { return getSpellingCount(); }
    void setSpellingCount(int value);
    int getGrammarCount() const;
    QVariant getGrammarCountAsNumber() const { return getGrammarCount(); }
    int getGrammarcount() const { return getGrammarCount(); }
    void setGrammarCount(int value);
    QList<Ptr> getLinkedImagesArray() const;
    void addLinkedImage(const Ptr &image);  // null ignored
    std::optional<QStringList> getSearchTerms() const;
    void setSearchTerms(const std::optional<QStringList> &value);

    QString getRobots() const;
    QString getHeadingsAsSummary() const { return getH1s(); }
    QString getH1s() const { return headingsOfLevel(0); }
    QString getH2s() const { return headingsOfLevel(1); }
    QString getH3s() const { return headingsOfLevel(2); }
    QString getH4s() const { return headingsOfLevel(3); }
    QString getImageqty() const;
    QString getTotalImageWeight() const;
    QString getImageweight() const { return getTotalImageWeight(); }
    float getTotalImageWeightAsNumber() const;
    QStringList getFlattenedLinkedImagesArray() const;

    // ---- Crawl depth ----
    int getDistanceFromHome() const { return distanceFromHome; }
    // A number the owner gives the record in its own tables (none until it does); the owner checks
    // it against its tables, so a number from another crawl does no harm.
    static constexpr quint32 kNoOwnerSerial = 0xffffffffu;
    quint32 getOwnerSerial() const { return ownerSerial; }
    void setOwnerSerial(quint32 value) { ownerSerial = value; }
    int getDistancefromhome() const { return distanceFromHome; }
    // Keeps the smaller depth; 0 counts as not set.
    void setDistanceFromHome(int value);
    qint64 getDirectoryDepth() const;

    // ---- Occurrences (the operations on them are added with the occurrence table) ----
    // Copies: the record keeps the texts in a shared pool (VaraZadorirUrlOccurrenceLists.h).
    QStringList getOnPageUrlArray() const;
    QStringList getOnPageNameArray() const;
    QStringList getOnPageLinkTextArray() const;
    QList<bool> getNofollowArray() const;
    int getLastClickedOnPage() const;
    void setLastClickedOnPage(int value);

    // ---- Owner's link counts for this page (0 without an owner) ----
    int getLinkCount() const;
    int getInternalLinkCount() const;
    int getExternalLinkCount() const;
    QString getLinkcount() const { return QString::number(getLinkCount()); }
    QString getInternallinkcount() const { return QString::number(getInternalLinkCount()); }
    QString getExternallinkcount() const { return QString::number(getExternalLinkCount()); }

    // ---- Fetch state ----
    void setSentRequest();
    double getTimeSinceSent() const;
    void releaseAll() override;
    void setRunJS(std::shared_ptr<QNetworkRequest> request);
    // The URL to request: "" without a link URL, else the effective URL.
    QString getLinkUrlForTesting() const;
    // The body offered for caching when there is one, else the body as received.
    std::optional<QByteArray> getData() const;

    // ---- Column keys ----
    QString getFieldByName(const QString &key) const override;
    float getFieldAsNumberByName(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    QString getLinkUrlHTML() const;
    QString getLinkRedirHTML() const;
    static QString truncateURLByAddingElipsisInMiddle(const QString &text);

    // ---- Status classes ----
    int getColour() const;
    int getSEOColour() const { return 0; }
    int getValidatorColour() const;
    bool shouldBeMemberOfDubiusCollection() const { return getColour() == 2; }
    // YES when the record stays out of the bad collection.
    bool shouldBeMemberOfBadCollection() const;
    bool isGoodLink() const;
    bool isExempt() const;
    bool isErrorPage() const;

    // ---- Term matching ----
    bool contains(const QString &text) const override;
    bool linkContainsOneOfTheseTerms(const QStringList &patterns) const;
    // The patterns the body matches, in list order; none when none matches.
    std::optional<QStringList> dataContainsOneOfTheseTerms(const QStringList &patterns) const;
    // The same test on a body held elsewhere (a page's bytes on their way to the parser). Any thread.
    static std::optional<QStringList> bodyContainsOneOfTheseTerms(const QByteArray &body, const QStringList &patterns);
    bool archiveContainsOneOfTheseTerms(const QStringList &terms) const;
    bool countSEOTerm(const QString &term);
    int getTotalOccurrences() const;
    static int countOcurrencesOfString(const QString &term, const QString &inString);
    static int countOcurrencesOfString(const QString &term, const QStringList &inArray);
    int countOcurrencesOfStringInArchive(const QString &term) const;
    // Path of the archived copy of the page when that file exists.
    std::optional<QString> fileLocationForArchive() const;
    // The archive file name of a URL (ArchiveName::forUrl, also used when the archive is written);
    // none when the URL has none.
    static std::optional<QString> archiveFileNameFor(const QString &url);

    int getOcurrencesInUrl() const;
    int getOcurrencesInTitle() const;
    int getOcurrencesInDescription() const;
    int getOcurrencesInKeywords() const;
    int getOcurrencesInH1() const;
    int getOcurrencesInH2() const;
    int getOcurrencesInH3() const;
    int getOcurrencesInH4() const;
    int getOcurrencesInArchive() const;
    int getOcurrencesInLinkText() const;
    int getOcurrencesInHeadings() const;

    // ==== On-page occurrences and the inspector's occurrence table (VaraZadorirUrlOccurrences.cpp) ====
    // Adding an occurrence: none or "" as page URL is kept as "no url" (and the owner is told
    // addLink with it), none as title as "untitled", none as link text as "no text". A record made
    // without occurrence lists (create()) keeps nothing.
    void addOnPageUrl(const std::optional<QString> &url);
    void addOnPageName(const std::optional<QString> &title);
    void addOnPageLinkText(const std::optional<QString> &text);
    void addNofollow(bool flag);
    // The four at once, for a caller that adds many occurrences on one page: it interned the page's
    // URL and title once (each call takes one more user of those ids) and lists the link on the
    // page itself (the owner is not told addLink). Needs the occurrence lists (initWithOwner).
    // The link text becomes the record's, as setLinkText makes it.
    void addOccurrence(quint32 pageUrlId, quint32 pageNameId, const QString &linkText, bool nofollow);
    // The same for a walk that interned the link text itself (textId comes with one user, for the
    // list) and takes the users of the page URL and title ids in bulk: false, with no user taken,
    // when the record keeps no occurrence lists (the link text is still made the record's).
    // With deferred, the users the record's own link text moves between pooled texts are added to it
    // instead of taken at once, for the caller to make in bulk (exchangeMany) while the lists still
    // hold the texts.
    bool addOccurrenceInterned(quint32 pageUrlId, quint32 pageNameId, quint32 textId, const QString &linkText,
                               bool nofollow, std::vector<OccurrenceTextPool::Exchange> *deferred = nullptr);
    // Gives back the room the lists keep for growth (when no more occurrences are expected soon).
    void squeezeOccurrences();
    // Replace a whole list (none gives an empty list; none for the flags keeps no flags).
    void setOnPageUrl(const std::optional<QStringList> &list);
    void setOnPageName(const std::optional<QStringList> &list);
    void setOnPageLinkText(const std::optional<QStringList> &list);
    void setNoFollowArray(const std::optional<QList<bool>> &list);

    int getOnpagecount() const;
    // One entry of a list without copying the list: "" (none for the flag) beyond its end.
    QString onPageUrlAt(qsizetype index) const;
    QString onPageNameAt(qsizetype index) const;
    QString onPageLinkTextAt(qsizetype index) const;
    std::optional<bool> nofollowAt(qsizetype index) const;
    QString getLastOnPageUrl() const;
    // Exact comparison, letter case included.
    bool isOnPage(const QString &text) const;
    // The page's effective URL is among the occurrence pages, ignoring case and one trailing "/".
    bool appearsOn(const VaraZadorirUrl &page) const;
    // Page titles when the owner shows titles, else page URLs.
    QStringList getOnPagesArray() const;
    // One text for the table cell: the single page, or "<n> occurrences over more than one page".
    QString getOnPageName() const;
    QString getOnPageUrl() const;
    QString getOnpageurl() const { return getOnPageUrl(); }
    QString getOnPages() const;
    QString getOnPagesCSV() const;
    QString getOnPagesText() const;
    QString getOnPagesHTML() const;
    // 0 no occurrence marked nofollow, 1 all, 2 mixed.
    int isNofollow() const;
    QString getNofollow() const;

    // The inspector's occurrence table (VaraZadorirUrlInspectorModel serves it to the view).
    void inspect(QObject *sender = nullptr);
    int numberOfRowsInTableView(int tableTag) const;
    // Column "1" is the page (title or URL), any other the link text.
    QString tableViewObjectValueForTableColumn(int tableTag, const QString &column, int row) const;
    QColor tableViewLabelColorForRow(int tableTag, int row) const;
    // selectedRow is -1 when the table has no selected row.
    void tableViewSelectionDidChange(int selectedRow);
    void doubleClick(int selectedRow);
    void highlightBadLinksInSelectedPageOrVisitOnPage(QObject *sender = nullptr);
    // Open the chosen page, or the record's own URL, in the browser (http, https and file URLs only).
    void visitOnPage(QObject *sender = nullptr);
    void visitLink(QObject *sender = nullptr);

private:
    bool occurrenceListsExist() const;
    // Makes the occurrence lists when the record has none yet.
    void makeOccurrenceLists();
    // The pooled link text of an occurrence becomes the record's own.
    void takeLinkTextOf(quint32 text, const QString &linkText,
                        std::vector<OccurrenceTextPool::Exchange> *deferred = nullptr);
    // ==== end of on-page occurrences ====

private:
    struct PageFacts;
    struct MoreFacts;
    struct Occurrences;
    struct FetchState;

    // The redirect target when set, else the link URL.
    const QString &effectiveUrl() const { return nssredir.isEmpty() ? nsslinkUrl : nssredir; }
    PageFacts &facts();
    const PageFacts *factsIfAny() const { return pageFacts.get(); }
    MoreFacts &moreFacts();
    const MoreFacts *moreIfAny() const;
    void setFactText(QString PageFacts::*field, const std::optional<QString> &value);
    QString factText(QString PageFacts::*field) const;
    void setMoreText(QString MoreFacts::*field, const std::optional<QString> &value);
    QString moreText(QString MoreFacts::*field) const;
    // What a count kept in a side block reads while the block is not there.
    int unsetCount() const { return initialisedWithOwner ? -1 : 0; }
    int numberOfRedirects() const;
    void incNumberOfRedirects();
    int previousFailureCount() const;
    void incPreviousFailureCount();
    QString headingsOfLevel(int tabs) const;
    int firstDigitValue() const;
    QString effectivePathExtension() const;
    static std::optional<StrictUrl> parseLeniently(const QString &text);

    // Declaration order follows the record's field list; the rarely used groups are blocks.
    std::unique_ptr<Occurrences> occurrences;  // onPageName, onPageUrl, onPageLinkText, nofollow
    std::unique_ptr<PageFacts> pageFacts;      // page facts, term counts, linked images, search terms
    std::unique_ptr<FetchState> fetchState;    // data, cacheData, runJS, WTG
    VaraZadorirUrlOwner *owner = nullptr;      // not owned
    QString status;
    QString timestamp;
    QString nsslinkUrl;
    QString nssredir;
    QDateTime sentRequest;
    double responseTimeInterval = 0;
    double loadTimeInterval = 0;
    // Counts most records never set (redirects, validator results, failed logins, the inspector's
    // row) live in the side blocks.
    int distanceFromHome = 0;
    int fileSizeBytes = 0;  // the whole KB are derived from it
    int fileSizeCompressed = 0;
    // The link text: an id in the link-text pool, where the occurrences keep it too; or one of these.
    static constexpr quint32 kNoLinkText = 0xffffffffu;
    static constexpr quint32 kEmptyLinkText = 0xfffffffeu;
    quint32 linkTextId = kNoLinkText;
    quint32 ownerSerial = kNoOwnerSerial;
    void setLinkTextId(quint32 id);  // takes over one user of a pooled id
    bool isHTML : 1 = false;
    bool isImage : 1 = false;
    bool isStartingPoint_ : 1 = false;
    bool isInternal_ : 1 = false;
    bool highlightCallback : 1 = false;
    bool isBeingRechecked_ : 1 = false;
    bool isBlacklisted_ : 1 = false;
    bool isKeywordStuffed_ : 1 = false;
    bool isInBadCollection_ : 1 = false;
    bool hasMixedContent : 1 = false;
    bool isRogueHttp : 1 = false;
    bool hasHadSlashTrimmed_ : 1 = false;
    bool hasHadRedirSlashTrimmed_ : 1 = false;
    bool headContainsNoFollow : 1 = false;
    bool headContainsNoIndex : 1 = false;
    bool recursion : 1 = false;
    bool contentlengthunavailable : 1 = false;
    bool spellingReviewed_ : 1 = false;
    // initWithOwner() gave the record its texts ("" rather than none) and its occurrence lists.
    bool initialisedWithOwner : 1 = false;

    // ==== Fetch callbacks: the record as the delegate of its own connection (VaraZadorirUrlFetch.cpp) ====
public:
    // Hops of any kind in one check beyond which a Refresh header or meta refresh is not followed.
    static constexpr int maxRedirectCountPerCheck = 10;
    // HTTP redirects followed over the record's whole life, before the increment.
    static constexpr int maxRedirectsInLife = 100;
    // A page without Content-Type whose Content-Length is above this does not count as HTML.
    static constexpr qint64 maxHtmlContentLength = 4194304;
    // Body sizes above this are logged as they grow.
    static constexpr qint64 largeBodyLogBytes = 1000000;
    // A body announced at least this large is received into a buffer of its announced size: grown
    // step by step, the buffer of a 20 MB page ends up half as large again as the page.
    static constexpr qint64 bodyReservedFromBytes = 1048576;

    // Puts the text in front of the current status ("%@ < %@"), or sets it when there is none.
    // None changes nothing.
    void updateStatus(const std::optional<QString> &value);

    std::optional<HttpRequest> connectionWillSendRequest(myNSURLConnection *connection, const HttpRequest &request,
                                                         const HttpResponse *redirectResponse) override;
    void connectionDidReceiveResponse(myNSURLConnection *connection, const HttpResponse &response) override;
    bool connectionCanAuthenticateAgainstProtectionSpace(myNSURLConnection *connection,
                                                         const myNSURLProtectionSpace &protectionSpace) override;
    myNSURLChallengeAnswer connectionDidReceiveAuthenticationChallenge(
        myNSURLConnection *connection, const myNSURLAuthenticationChallenge &challenge) override;
    void connectionDidReceiveData(myNSURLConnection *connection, const QByteArray &data) override;
    void connectionDidFailWithError(myNSURLConnection *connection, const QString &errorDescription) override;
    void connectionDidFinishLoading(myNSURLConnection *connection) override;
    void connectionWillCacheResponse(myNSURLConnection *connection, const QByteArray &cachedBody) override;

    // A client redirect reported by the javascript renderer: the target is recorded, nothing counted.
    void WTGWillPerformRedirectToURL(const QUrl &url);
    // Drops the body as received and the body offered for caching.
    void clearData();
    // Stops and drops the record's javascript renderer, when it has one.
    void clearWTG();
    // Free bytes of the file system that holds "/".
    static quint64 getFreeDiskspacePrivate();

    // The javascript renderer is built above the model: it installs how a record hands a request to
    // a new renderer and how one is stopped. Without them internal HTML pages are read from the wire.
    struct WTGHooks {
        std::function<std::shared_ptr<WebThumbGetter>(const QNetworkRequest &request, const Ptr &owner)> start;
        std::function<void(WebThumbGetter &renderer, const Ptr &owner)> stop;
    };
    static void setWTGHooks(WTGHooks hooks);

private:
    // Owner calls "posted, not waiting": on a later pass of the event loop.
    void postIncNumberDone();
    void postThreadHasFinished();
    bool ownerStopped() const;
    static void cancelConnection(myNSURLConnection *connection);
    // ==== end of fetch callbacks ====
};
