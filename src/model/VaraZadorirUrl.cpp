/*
 * Keeps what a crawl learns about one link and its page, and answers questions about it for
 * columns, colours and searches. setLinkUrl() and setRedir() normalise URLs on the way in, and
 * isEqualToUrl() compares against that stored form. Less common facts sit in two nested blocks,
 * made when the first value worth storing arrives; without them the getters answer defaults.
 * Repeated texts are held as ids in shared pools, so an id has to be released when it is replaced
 * or the record ends. The text, number and variant readers of a column share one key table.
 */
#include "VaraZadorirUrl.h"

#include "ArchiveName.h"

#include "HlvnPatternMatcher.h"
#include "HttpDate.h"
#include "Localization.h"
#include "Log.h"
#include "TextEncoding.h"
#include "URLEncoding.h"
#include "VaraZadorirUrlFetchState.h"
#include "VaraZadorirUrlOccurrenceLists.h"
#include "VaraZadorirUrlOwner.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <array>

// The facts few pages have: kept apart so that a plain page's facts stay small.
struct VaraZadorirUrl::MoreFacts {
    QString metaRefresh;
    QString keywords;
    QString validatorStatus;
    // Without a value no header was stored, which getLastmodified() turns into "".
    std::optional<QString> targetLastModified;
    std::optional<QByteArray> textContent;
    std::optional<QStringList> headings;
    std::optional<QStringList> searchTerms;
    // Shared pointers: an image's record stays alive as long as a page lists it here, and its size
    // is read when the weight is asked for, not when it is added.
    QList<VaraZadorirUrl::Ptr> linkedImages;
    // The occurrence counts below are written together by countSEOTerm() and describe the last
    // term it was given.
    int ocurrencesInUrl = 0;
    int ocurrencesInTitle = 0;
    int ocurrencesInDescription = 0;
    int ocurrencesInKeywords = 0;
    int ocurrencesInH1 = 0;
    int ocurrencesInH2 = 0;
    int ocurrencesInH3 = 0;
    int ocurrencesInH4 = 0;
    // Only what the archived copy holds beyond title, description, headings and keywords;
    // countSEOTerm() subtracts those.
    int ocurrencesInArchive = 0;
    // Counted, but left out of totalOcurrences.
    int ocurrencesInLinkText = 0;
    int totalOcurrences = 0;
    // Counts few records set; the validator's start as the record's unset count (see moreFacts()).
    int validatorErrors = 0;
    int validatorWarnings = 0;
    int redirectCount = 0;
    int numberOfRedirects = 0;
    int previousFailureCount = 0;
    int lastClickedOnPage = 0;
};

// The side block of a record whose page has something to tell, made by facts(). It owns one hold
// on each pool text it names by id, which is why it cannot be copied: two copies would release the
// same hold twice.
struct VaraZadorirUrl::PageFacts {
    QString changeFrequency;
    QString metaDescription;
    // Null until moreFacts() makes it. Being owned here, it exists only together with this block,
    // which moreIfAny() relies on.
    std::unique_ptr<MoreFacts> more;
    int spelling = 0;
    int grammar = 0;
    int wordCount = 0;  // starts as the record's unset count (see facts())
    // The page's title: an id in the page-title pool, which holds it for the occurrences on the
    // page as well; or none or "".
    quint32 titleId = kNoLinkText;
    // The canonical URL: an id in the canonical-URL pool, or none or "".
    quint32 canonicalId = kNoLinkText;

    PageFacts() = default;
    PageFacts(const PageFacts &) = delete;
    PageFacts &operator=(const PageFacts &) = delete;
    ~PageFacts()
    {
        // Storing the "none" marker releases whatever text was held. Without these two calls the
        // pools would go on holding texts for records that are gone.
        setTitleId(kNoLinkText);
        setCanonicalId(kNoLinkText);
    }
    void setCanonicalId(quint32 id)
    {
        // Ids below kEmptyLinkText are pool entries; the markers for "" and for none must not lie
        // below it, or they would be released as if they were texts. The new id is stored as
        // given, so the caller has to have interned it already.
        if (canonicalId < kEmptyLinkText)
            OccurrenceTextPool::canonicalUrls().release(canonicalId);
        canonicalId = id;
    }
    QString canonical() const
    {
        // None answers a null string and the empty marker a non-null "", so a caller can still
        // tell a canonical URL that was not given from one that was given empty.
        if (canonicalId == kNoLinkText)
            return QString();
        if (canonicalId == kEmptyLinkText)
            return QString(u""_qs);
        return OccurrenceTextPool::canonicalUrls().text(canonicalId);
    }
    void setTitleId(quint32 id)
    {
        // Same rule as for the canonical URL, but in the page-name pool. Releasing an id in the
        // wrong pool would drop a text that some other record uses.
        if (titleId < kEmptyLinkText)
            OccurrenceTextPool::pageNames().release(titleId);
        titleId = id;
    }
    QString title() const
    {
        if (titleId == kNoLinkText)
            return QString();
        if (titleId == kEmptyLinkText)
            return QString(u""_qs);
        return OccurrenceTextPool::pageNames().text(titleId);
    }
};

namespace {

// The host-name fragment of the search engine whose result links carry their target in "/url?q=".
constexpr QStringView kResultLinkHost = u"google.";
constexpr QStringView kResultLinkQuery = u"/url?q=";

// A text kept by a record holds no room for growth: records live as long as their crawl, and texts
// built by appending or read with a reserve would keep up to twice their size.
QString tight(const QString &text)
{
    // An empty text goes back as it came, so null stays null and "" stays "". A literal passes
    // too: it owns no buffer and its capacity reads 0. Only a text with spare room is copied, at
    // exactly its size.
    if (text.isEmpty() || text.capacity() <= text.size())
        return text;
    return QString(text.constData(), text.size());
}

// Status texts and timestamps repeat from record to record: an equal text met lately is shared
// instead of stored again. Each thread keeps its own few.
QString sharedTight(const QString &text)
{
    // A ring of eight: the ninth different text overwrites the first. Being per thread, it needs
    // no lock.
    constexpr size_t kKept = 8;
    thread_local std::array<QString, kKept> recent;
    thread_local size_t next = 0;
    // Leaves before the search, since the unused slots are empty strings and would match.
    if (text.isEmpty())
        return text;
    for (const QString &kept : recent)
        if (kept.size() == text.size() && kept == text)
            return kept;
    // The tight copy goes both into the ring and to the caller, so the next record with an equal
    // text shares this one buffer.
    QString stored = tight(text);
    recent[next] = stored;
    next = (next + 1) % kKept;
    return stored;
}

// No list stays no list, and an empty list stays an empty list; only the texts inside are copied
// to size.
std::optional<QStringList> tight(const std::optional<QStringList> &list)
{
    if (!list)
        return list;
    QStringList out;
    out.reserve(list->size());
    for (const QString &text : *list)
        out.append(tight(text));
    return out;
}

QString formatInt(int value)
{
    return QString::number(value);
}

// Six significant digits without trailing zeros: 2.50 gives "2.5", 0.1234567 gives "0.123457" and
// 1234567 gives "1.23457e+06".
QString formatG(double value)
{
    return QString::asprintf("%g", value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction

VaraZadorirUrl::VaraZadorirUrl(Passkey) {}

VaraZadorirUrl::~VaraZadorirUrl()
{
    // Gives the link text back to its pool. The title and canonical URL are released by the
    // page-facts block when it is destroyed.
    setLinkTextId(kNoLinkText);
}

VaraZadorirUrl::Ptr VaraZadorirUrl::create()
{
    // setLinkUrl() calls shared_from_this(), which works only for a record already held by a
    // shared pointer, so records have to be made this way and not on the stack.
    return std::make_shared<VaraZadorirUrl>(Passkey());
}

VaraZadorirUrl::Ptr VaraZadorirUrl::initWithOwner(VaraZadorirUrlOwner *owner)
{
    Ptr record = create();
    VaraZadorirUrl &r = *record;
    r.initialisedWithOwner = true;  // empty occurrence lists exist from now on
    // Assigned directly: a record fresh from create() has no pool text to release.
    r.linkTextId = kEmptyLinkText;
    r.setLinkUrl(QString(u""_qs), false);
    r.nsslinkUrl = QString(u""_qs);
    r.status = QString(u""_qs);
    // A null string inside the optional is still a value, so this does set the redirect target, to
    // null. Passing no value would leave the field untouched.
    r.setRedir(QString());
    r.isHTML = true;
    r.isInternal_ = true;
    // Attached only now, so that setting the link URL above neither asked nor registered anything.
    r.owner = owner;
    r.timestamp = QString(u""_qs);
    // The validator's counts and the word count read -1 (none) from now on: unsetCount().
    return record;
}

// Makes the block on first use, so it is meant for writers; a getter that called it would give a
// plain page the memory the block is there to save. The word count takes the unset value at that
// moment, so a block made for some other fact does not change what getWordCount() answers.
VaraZadorirUrl::PageFacts &VaraZadorirUrl::facts()
{
    if (!pageFacts) {
        pageFacts = std::make_unique<PageFacts>();
        pageFacts->wordCount = unsetCount();
    }
    return *pageFacts;
}

// Makes both blocks when needed, the outer one first because it owns the inner. The two validator
// counts start as unset, so that storing, say, keywords does not make them read as zero errors.
VaraZadorirUrl::MoreFacts &VaraZadorirUrl::moreFacts()
{
    PageFacts &f = facts();
    if (!f.more) {
        f.more = std::make_unique<MoreFacts>();
        f.more->validatorErrors = unsetCount();
        f.more->validatorWarnings = unsetCount();
    }
    return *f.more;
}

// For readers: a null answer covers both a record without page facts and one whose page facts lack
// the rarer block, and nothing is allocated.
const VaraZadorirUrl::MoreFacts *VaraZadorirUrl::moreIfAny() const
{
    return pageFacts ? pageFacts->more.get() : nullptr;
}

// Stores into whichever text field the member pointer names. No value means "leave as it is". Once
// the block exists, an empty text is stored, so an earlier description can be cleared.
void VaraZadorirUrl::setFactText(QString PageFacts::*field, const std::optional<QString> &value)
{
    if (!value)
        return;
    if (!pageFacts && value->isEmpty())
        return;  // "" is what a record without page facts answers already
    facts().*field = tight(*value);
}

QString VaraZadorirUrl::factText(QString PageFacts::*field) const
{
    return pageFacts ? pageFacts.get()->*field : QString();
}

// Works like setFactText() one level down. The test is on the inner block: with page facts present
// but no inner block, an empty text still allocates nothing.
void VaraZadorirUrl::setMoreText(QString MoreFacts::*field, const std::optional<QString> &value)
{
    if (!value)
        return;
    if (!moreIfAny() && value->isEmpty())
        return;  // "" is what a record without the block answers already
    moreFacts().*field = tight(*value);
}

QString VaraZadorirUrl::moreText(QString MoreFacts::*field) const
{
    const MoreFacts *m = moreIfAny();
    return m ? m->*field : QString();
}

// ---------------------------------------------------------------------------------------------------
// Identity

void VaraZadorirUrl::setLinkUrl(const std::optional<QString> &url, bool trimQuery)
{
    if (!url)
        return;
    QString text = *url;

    if (text.contains(kResultLinkQuery) && text.contains(kResultLinkHost)) {
        const qsizetype from = text.indexOf(kResultLinkQuery) + kResultLinkQuery.size();
        const qsizetype amp = text.indexOf(u'&', from);
        const QString target = text.mid(from, amp < 0 ? -1 : amp - from);
        // A target that is not valid percent-encoded UTF-8 (or is empty) leaves the link as found.
        const std::optional<QString> decoded = URLEncoding::twStringByRemovingPercentEncoding(target);
        if (decoded && !decoded->isEmpty())
            text = *decoded;
    }

    text = trimHash(text, trimQuery);

    if (owner && owner->shouldIgnoreSessid())
        text = removeSessionIdFrom(text);

    if (owner && owner->shouldIgnoreSlash() && text.endsWith(u'/')) {
        text.chop(1);
        // Remembered so that getActualLinkUrl() can put the slash back: the record compares
        // without it but is requested or shown with it.
        hasHadSlashTrimmed_ = true;
    }

    // Made tight before the owner's lookup shares it.
    text = tight(text);
    // nsslinkUrl still holds the previous URL during this call, so the owner has to go by the text
    // it is given and not ask the record.
    if (owner)
        owner->addToLookup(shared_from_this(), text);

    nsslinkUrl = text;
    setActualLinkUrl();
}

// Only the trailing slash is normalised here; fragment, query and session parameter of a redirect
// target are kept as received. The owner's lookup is not told either.
void VaraZadorirUrl::setRedir(const std::optional<QString> &url)
{
    if (!url)
        return;
    QString text = *url;
    if (owner && owner->shouldIgnoreSlash() && text.endsWith(u'/')) {
        text.chop(1);
        hasHadRedirSlashTrimmed_ = true;
    }
    nssredir = tight(text);
    setActualLinkUrl();
}

// The effective URL is worked out when asked (getActualurl()): every change of the link URL or the
// redirect target is followed by this call, so nothing is left to store.
void VaraZadorirUrl::setActualLinkUrl() {}

QString VaraZadorirUrl::getActualLinkUrl() const
{
    const QString &actual = effectiveUrl();
    // The two flags belong to two different texts: with a redirect target the flag set by
    // setRedir() counts, otherwise the one set by setLinkUrl(). Mixing them would add a slash to a
    // URL that did not have one.
    const bool putSlashBack = nssredir.isEmpty() ? hasHadSlashTrimmed_ : hasHadRedirSlashTrimmed_;
    if (putSlashBack)
        return actual + u'/';
    // A null URL is answered as a non-null "", so callers need not tell the two apart.
    return actual.isNull() ? QString(u""_qs) : actual;
}

// Cuts the fragment, and for an internal link also the query when asked to. External links keep
// their query whatever the caller passes. A text shorter than two characters comes back unchanged,
// so a lone "#" is kept.
QString VaraZadorirUrl::trimHash(const QString &text, bool query) const
{
    if (text.size() < 2)
        return text;
    qsizetype hash = text.indexOf(u'#');
    // With "#!" the part after the hash names the page, as in "/app#!/home", so the text is kept
    // whole, query included.
    if (hash >= 0 && text.indexOf(u"#!", hash) >= 0)
        return text;
    QString result = text;
    // A "#" right after "&" belongs to a numeric character reference and does not start a
    // fragment. In "/p?a=1&#38;b#top" the first "#" is passed over and the second one cuts,
    // leaving "/p?a=1&#38;b". When no other "#" follows, hash becomes -1 and nothing is cut.
    while (hash > 0 && result[hash - 1] == u'&')
        hash = result.indexOf(u'#', hash + 1);
    if (hash >= 0)
        result.truncate(hash);
    if (isInternal_ && query) {
        // Done after the fragment is gone, so the "?" found here belongs to the query. With an
        // internal link the example above shrinks further, to "/p".
        const qsizetype mark = result.indexOf(u'?');
        if (mark >= 0)
            result.truncate(mark);
    }
    return result;
}

QString VaraZadorirUrl::removeSessionIdFrom(const QString &text) const
{
    return removeSessionIdFrom(text, owner ? owner->getSessidParam() : QString());
}

// Takes one occurrence of the parameter with its value out of the query. An empty parameter name
// or a text without it gives the text back unchanged.
QString VaraZadorirUrl::removeSessionIdFrom(const QString &text, const QString &param)
{
    if (param.isEmpty())
        return text;
    // First "?" followed by the parameter, else first "&" followed by it (no texts built per call).
    const auto find = [&](QChar before) -> qsizetype {
        // Starts at index 1 so that there is a character before the match to look at. Matches with
        // some other character before them are passed over, so "sid" inside a path or inside
        // another name does not count.
        for (qsizetype at = text.indexOf(param, 1); at > 0; at = text.indexOf(param, at + 1)) {
            if (text[at - 1] == before)
                return at - 1;
        }
        return -1;
    };
    qsizetype cutStart = find(u'?');
    if (cutStart >= 0) {
        cutStart += 1;  // the "?" stays
    } else {
        cutStart = find(u'&');
        if (cutStart < 0)
            return text;
    }
    // The search starts one past the cut, since in the "&" case the cut stands on the parameter's
    // own "&" and would be found again. For "/p?x=2&sid=1&y=3" the cut is at 6 and the next "&" at
    // 12, giving "/p?x=2" plus "&y=3".
    const qsizetype next = text.indexOf(u'&', cutStart + 1);
    if (next >= 0)
        return text.left(cutStart) + text.mid(next);

    QStringView head = QStringView(text).left(cutStart);
    while (!head.isEmpty() && (head.front() == u'&' || head.front() == u'?'))
        head = head.mid(1);
    // The parameter was the last one, so the separator it leaves behind goes as well: "/p?sid=1"
    // is cut to "/p?" and then becomes "/p".
    while (!head.isEmpty() && (head.back() == u'&' || head.back() == u'?'))
        head.chop(1);
    return head.toString();
}

// Brings the given text into the stored form first, then compares it with the link URL and with
// the redirect target when there is one. An empty text equals nothing. It is not const because a
// match can set recursion.
bool VaraZadorirUrl::isEqualToUrl(const QString &text, bool trimmed, bool ignoreTrailingSlash)
{
    if (text.isEmpty())
        return false;
    QString candidate = trimHash(text, trimmed);
    if (ignoreTrailingSlash && candidate.endsWith(u'/'))
        candidate.chop(1);
    bool repaired = false;
    if (candidate.contains(u"///")) {
        candidate.replace(u"///"_qs, u"//"_qs);
        repaired = true;
    }
    bool equal = candidate == nsslinkUrl || (!nssredir.isEmpty() && candidate == nssredir);
    if (!equal) {
        // Only when the exact comparison fails: the readable form is costlier to make, and here
        // letter case is ignored as well. Just the candidate is decoded; the stored texts are
        // compared as they are.
        const QString decoded = URLEncoding::decodedURLString(candidate);
        equal = decoded.compare(nsslinkUrl, Qt::CaseInsensitive) == 0 ||
                (!nssredir.isEmpty() && decoded.compare(nssredir, Qt::CaseInsensitive) == 0);
    }
    // Equal only after the slashes were reduced: the record is marked, and getColour() then gives
    // 2 where a plain 2xx status would give 0.
    if (equal && repaired)
        recursion = true;
    return equal;
}

// A page that names no canonical URL counts as matching. Otherwise the query is kept in the
// comparison and one trailing slash is ignored. Like isEqualToUrl(), it can set recursion.
bool VaraZadorirUrl::canonicalMatchesUrl()
{
    const QString canonical = getCanonical();
    if (canonical.isEmpty())
        return true;
    return isEqualToUrl(canonical, false, true);
}

// Looks for the text in the list, ignoring letter case and a single trailing slash on either side.
// An empty text answers true, so a caller that adds only what is not found will not add it.
bool VaraZadorirUrl::isThisString(const QString &text, const QStringList &alreadyInArray) const
{
    if (text.isEmpty())
        return true;
    const bool textHasSlash = text.endsWith(u'/');
    const QStringView textWithoutSlash = QStringView(text).chopped(textHasSlash ? 1 : 0);
    for (const QString &item : alreadyInArray) {
        if (item.isEmpty()) {
            hsLog(1, QStringLiteral("array has empty string in url:%1").arg(getActualLinkUrl()));
            continue;
        }
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return true;
        // The list's item has the slash and the text has not: "/a/" against "/a". The test after
        // it covers the opposite case. Comparing views avoids building a text for each item.
        if (item.endsWith(u'/') && QStringView(item).chopped(1).compare(text, Qt::CaseInsensitive) == 0)
            return true;
        if (textHasSlash && textWithoutSlash.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool VaraZadorirUrl::directoryTooHigh() const
{
    if (highlightCallback)
        return false;
    return nsslinkUrl.contains(u"../");
}

// Compares the UTF-8 bytes, so letter case and differently composed accents make two titles
// unequal.
bool VaraZadorirUrl::isEqualToTitle(const QString &text) const
{
    if (!pageFacts && !initialisedWithOwner)
        return false;  // the record holds no title at all
    return text.toUtf8() == getLinkPageTitle().toUtf8();
}

bool VaraZadorirUrl::hasTitle(const QString &text) const
{
    if (!occurrences)
        return false;
    // find() only looks and stores nothing. A title that is not in the pool cannot be on the list
    // either, which ends the search early; otherwise comparing ids replaces comparing texts.
    const std::optional<quint32> id = OccurrenceTextPool::pageNames().find(text);
    if (!id)
        return false;
    bool found = false;
    // forEach() is not left early here: the flag just stays true after the first match.
    occurrences->onPageName.forEach([&](quint32 each) { found = found || each == *id; });
    return found;
}

// Tries from the least to the most altered form and takes the first that parses: both texts as
// given, then the ASCII-safe text on the ASCII-safe base, then the generally escaped text on that
// base, and at last both escaped. The order matters, since a URL that already reads must not be
// escaped again. No value when none of them parses.
std::optional<StrictUrl> VaraZadorirUrl::makeNSURLFromString(const QString &text, const QString &relativeToStrUrl)
{
    if (auto url = StrictUrl::parse(text, StrictUrl::parse(relativeToStrUrl)))
        return url;
    const std::optional<StrictUrl> encodedBase = StrictUrl::parse(URLEncoding::encodedURLString(relativeToStrUrl));
    // A relative link has no host: encoding it as a whole URL would take "señal.html" for a host name.
    const QString encodedText = text.contains(QLatin1String(":/")) ? URLEncoding::encodedURLString(text)
                                                                   : URLEncoding::encodedPath(text);
    if (auto url = StrictUrl::parse(encodedText, encodedBase))
        return url;
    const QString escaped = StrictUrl::addingPercentEscapes(text);
    if (auto url = StrictUrl::parse(escaped, encodedBase))
        return url;
    return StrictUrl::parse(escaped, StrictUrl::parse(StrictUrl::addingPercentEscapes(relativeToStrUrl)));
}

QString VaraZadorirUrl::myStringByAddingPercentEscapes(const QString &text)
{
    // A valid text is left alone, which keeps its existing escapes from being escaped once more.
    // Under nine characters there is no index 8 to search from.
    if (StrictUrl::isValidUrlText(text) || text.size() < 9)
        return text;
    const qsizetype slash = text.indexOf(u'/', 8);
    if (slash < 0)
        return text;
    return text.left(slash + 1) + StrictUrl::addingPercentEscapes(text.mid(slash + 1));
}

std::optional<StrictUrl> VaraZadorirUrl::parseLeniently(const QString &text)
{
    return URLEncoding::parseLeniently(text);
}

// ---------------------------------------------------------------------------------------------------
// Plain accessors

void VaraZadorirUrl::setStatus(const std::optional<QString> &value)
{
    if (value)
        status = sharedTight(*value);
}

void VaraZadorirUrl::setTimestamp(const std::optional<QString> &value)
{
    if (value)
        timestamp = sharedTight(*value);
}

QString VaraZadorirUrl::getValidatorStatus() const { return moreText(&MoreFacts::validatorStatus); }
void VaraZadorirUrl::setValidatorStatus(const std::optional<QString> &v) { setMoreText(&MoreFacts::validatorStatus, v); }
QString VaraZadorirUrl::getLinkPageTitle() const { return pageFacts ? pageFacts->title() : QString(); }
void VaraZadorirUrl::setLinkPageTitle(const std::optional<QString> &v)
{
    if (!v || (!pageFacts && v->isEmpty()))
        return;
    // The new title is interned before setTitleId() releases the old one, so setting the same
    // title again does not let its text go in between. An empty title uses the marker and takes no
    // place in the pool.
    facts().setTitleId(v->isEmpty() ? kEmptyLinkText : OccurrenceTextPool::pageNames().intern(*v));
}
QString VaraZadorirUrl::getMetaDescription() const { return factText(&PageFacts::metaDescription); }
void VaraZadorirUrl::setMetaDescription(const std::optional<QString> &v) { setFactText(&PageFacts::metaDescription, v); }
QString VaraZadorirUrl::getMetaRefresh() const { return moreText(&MoreFacts::metaRefresh); }
void VaraZadorirUrl::setMetaRefresh(const std::optional<QString> &v) { setMoreText(&MoreFacts::metaRefresh, v); }
QString VaraZadorirUrl::getKeywords() const { return moreText(&MoreFacts::keywords); }
void VaraZadorirUrl::setKeywords(const std::optional<QString> &v) { setMoreText(&MoreFacts::keywords, v); }
QString VaraZadorirUrl::getCanonical() const { return pageFacts ? pageFacts->canonical() : QString(); }
void VaraZadorirUrl::setCanonical(const std::optional<QString> &v)
{
    if (!v || (!pageFacts && v->isEmpty()))
        return;
    // Interned before the old id is released, as with the title, but in the canonical-URL pool
    // that the release has to match.
    facts().setCanonicalId(v->isEmpty() ? kEmptyLinkText : OccurrenceTextPool::canonicalUrls().intern(*v));
}
QString VaraZadorirUrl::getChangeFrequency() const { return factText(&PageFacts::changeFrequency); }
void VaraZadorirUrl::setChangeFrequency(const std::optional<QString> &v) { setFactText(&PageFacts::changeFrequency, v); }

void VaraZadorirUrl::setLinkText(const std::optional<QString> &value)
{
    if (!value)
        return;
    // The id lies in the record itself and not in a side block, so "" can be stored without
    // allocating anything; no test for an existing block is needed as it is for the title.
    setLinkTextId(value->isEmpty() ? kEmptyLinkText : OccurrenceTextPool::linkTexts().intern(*value));
}

// The one place where a link text's hold changes hands. It takes over an id that was already
// interned and releases the old one, unless that was a marker.
void VaraZadorirUrl::setLinkTextId(quint32 id)
{
    if (linkTextId < kEmptyLinkText)
        OccurrenceTextPool::linkTexts().release(linkTextId);
    linkTextId = id;
}

QString VaraZadorirUrl::getLinkText() const
{
    if (linkTextId == kNoLinkText)
        return QString();
    if (linkTextId == kEmptyLinkText)
        return QString(u""_qs);
    return OccurrenceTextPool::linkTexts().text(linkTextId);
}

std::optional<QString> VaraZadorirUrl::getTargetLastModified() const
{
    return moreIfAny() ? moreIfAny()->targetLastModified : std::nullopt;
}

void VaraZadorirUrl::setTargetLastModified(const std::optional<QString> &value)
{
    if (value)
        moreFacts().targetLastModified = tight(*value);
}

QString VaraZadorirUrl::getLastmodified() const
{
    const std::optional<QString> header = getTargetLastModified();
    if (!header)
        return QString(u""_qs);
    // The date as the header writes it, in the header's own zone.
    const std::optional<QDateTime> moment = HttpDate::parse(*header);
    if (!moment)
        return QString(u""_qs);
    const QDate date = moment->date();
    // Padded with zeros and with the year first, so that sorting the column as text also sorts it
    // by date.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString VaraZadorirUrl::getResponsetime() const
{
    return formatG(responseTimeInterval);
}

QString VaraZadorirUrl::getFileSize() const
{
    return formatInt(getFileSizeInKBytes()) + QStringLiteral("kb");
}

// Kept in bytes, unlike the compressed size below, which is kept in whole kilobytes.
void VaraZadorirUrl::setFileSize(int bytes)
{
    fileSizeBytes = bytes;
}

QString VaraZadorirUrl::getFileSizeCompressed() const
{
    return formatInt(fileSizeCompressed) + QStringLiteral("kb");
}

void VaraZadorirUrl::setFileSizeCompressed(int bytes)
{
    // Whole kilobytes, rounded down: 2047 bytes are stored as 1 and anything under 1024 as 0. The
    // exact byte count cannot be had back from the record.
    fileSizeCompressed = bytes / 1024;
}

std::optional<QStringList> VaraZadorirUrl::getHeadings() const
{
    return moreIfAny() ? moreIfAny()->headings : std::nullopt;
}

void VaraZadorirUrl::setHeadings(const std::optional<QStringList> &value)
{
    // Unlike the text setters, no value is a request here: it clears the headings of a record that
    // has the block. Without the block there is nothing to clear, so none is made.
    if (!value && !moreIfAny())
        return;
    moreFacts().headings = tight(value);
}

std::optional<QByteArray> VaraZadorirUrl::getTextContent() const
{
    return moreIfAny() ? moreIfAny()->textContent : std::nullopt;
}

void VaraZadorirUrl::setTextContent(const std::optional<QByteArray> &value)
{
    if (value)
        moreFacts().textContent = *value;
}

int VaraZadorirUrl::getSpellingCount() const { return pageFacts ? pageFacts->spelling : 0; }
void VaraZadorirUrl::setSpellingCount(int value)
{
    // Zero is what a record without page facts answers anyway, so it is only written when the
    // block exists, where it may have to replace an earlier count.
    if (value != 0 || pageFacts)
        facts().spelling = value;
}
int VaraZadorirUrl::getGrammarCount() const { return pageFacts ? pageFacts->grammar : 0; }
void VaraZadorirUrl::setGrammarCount(int value)
{
    if (value != 0 || pageFacts)
        facts().grammar = value;
}

QList<VaraZadorirUrl::Ptr> VaraZadorirUrl::getLinkedImagesArray() const
{
    return moreIfAny() ? moreIfAny()->linkedImages : QList<Ptr>();
}

void VaraZadorirUrl::addLinkedImage(const Ptr &image)
{
    // A null image is dropped, which the weight and URL methods depend on: they use the stored
    // pointers without testing them.
    if (image)
        moreFacts().linkedImages.append(image);
}

std::optional<QStringList> VaraZadorirUrl::getSearchTerms() const
{
    return moreIfAny() ? moreIfAny()->searchTerms : std::nullopt;
}

void VaraZadorirUrl::setSearchTerms(const std::optional<QStringList> &value)
{
    // No value clears the terms when the block exists, as with the headings.
    if (!value && !moreIfAny())
        return;
    moreFacts().searchTerms = value;
}

// ---------------------------------------------------------------------------------------------------
// Derived getters

QString VaraZadorirUrl::effectivePathExtension() const
{
    // The extension of the URL text's last path component, as a path function reads it.
    QStringView text(effectiveUrl());
    // Trailing slashes are passed over, so "/docs/a.pdf/" is read like "/docs/a.pdf". The length
    // test keeps a lone "/" from being emptied.
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    const QStringView last = text.mid(text.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // A dot in front ("/.pdf") or at the end ("/a.") gives no extension. Since the whole text
    // after the last slash is looked at, a query counts as well: "get?f=x.pdf" gives "pdf".
    if (dot <= 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1).toString();
}

bool VaraZadorirUrl::getIsImage() const
{
    if (isImage)
        return true;
    // Asked for every occurrence of a link: the extension (at most four characters after the last dot
    // of the last path segment, trailing slashes aside) is looked for from the end and compared in place.
    const QString &url = effectiveUrl();
    const char16_t *const d = reinterpret_cast<const char16_t *>(url.constData());
    qsizetype end = url.size();
    while (end > 1 && d[end - 1] == u'/')
        --end;
    qsizetype dot = -1;
    // With at on the dot, end - at is the extension's length plus one, so five allows up to four
    // characters. In "photo.jpeg" end is 10 and the dot is at 5, which is just in reach. A longer
    // extension ends the loop without a dot, and a slash met first means the last segment has no
    // short extension.
    for (qsizetype at = end - 1; at >= 0 && end - at <= 5; --at) {
        if (d[at] == u'/')
            return false;
        if (d[at] == u'.') {
            dot = at;
            break;
        }
    }
    // No dot near the end, an empty extension, or a name that is only a dot and its extension.
    if (dot <= 0 || dot == end - 1 || d[dot - 1] == u'/')
        return false;
    // Holds one to four characters after the checks above, so writing to lower[] stays inside its
    // four places. Widening the loop's limit means widening this array too.
    const QStringView view(d + dot + 1, end - dot - 1);
    char lower[4];
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = view[i].unicode();
        // A character outside ASCII does not fit the one-byte buffer, so such an extension is
        // compared as a QString instead.
        if (c >= 0x80) {
            const QString ext = view.toString().toLower();
            return ext == u"jpg" || ext == u"jpeg" || ext == u"png" || ext == u"gif";
        }
        lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    const QLatin1String ext(lower, view.size());
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") ||
           ext == QLatin1String("gif");
}

bool VaraZadorirUrl::getIsPDF() const
{
    // Tests for "pdf" anywhere in the extension, not for equality, so an extension such as "pdfx"
    // counts too.
    return effectivePathExtension().contains(u"pdf", Qt::CaseInsensitive);
}

QString VaraZadorirUrl::getRobots() const
{
    if (headContainsNoFollow && headContainsNoIndex)
        return QStringLiteral("nofollow,noindex");
    if (headContainsNoFollow)
        return QStringLiteral("nofollow");
    if (headContainsNoIndex)
        return QStringLiteral("noindex");
    return QString(u""_qs);
}

// A heading's level is the number of tabs in front of it: "\t\tPrices" belongs to 2. The tabs stay
// in the joined result, and without headings the answer is "".
QString VaraZadorirUrl::headingsOfLevel(int tabs) const
{
    const std::optional<QStringList> headings = getHeadings();
    if (!headings)
        return QString(u""_qs);
    QStringList matching;
    for (const QString &heading : *headings) {
        qsizetype leading = 0;
        while (leading < heading.size() && heading[leading] == u'\t')
            ++leading;
        if (leading == tabs)
            matching.append(heading);
    }
    return matching.join(u", ");
}

QString VaraZadorirUrl::getImageqty() const
{
    const qsizetype count = moreIfAny() ? moreIfAny()->linkedImages.size() : 0;
    // No images read as a blank cell; the number column answers 0 for the same record.
    return count == 0 ? QString(u""_qs) : formatInt(static_cast<int>(count));
}

QString VaraZadorirUrl::getTotalImageWeight() const
{
    const MoreFacts *m = moreIfAny();
    if (!m || m->linkedImages.isEmpty())
        return QString(u""_qs);
    qint64 bytes = 0;
    for (const Ptr &image : m->linkedImages)
        bytes += image->getFileSizeInBytes();
    // The bytes are summed before dividing, so small images are not lost to rounding: three of 700
    // bytes make 2100 / 1024, shown as "2 kb". The 64-bit sum can pass the range of an int, which
    // the kilobytes then fit again for far larger pages.
    return QString::asprintf("%i kb", static_cast<int>(bytes / 1024));
}

// Adds up each image's size in kilobytes, where getTotalImageWeight() adds bytes first. The sorted
// number and the shown text can therefore differ a little for the same page.
float VaraZadorirUrl::getTotalImageWeightAsNumber() const
{
    const MoreFacts *m = moreIfAny();
    if (!m)
        return 0.0f;
    float kb = 0.0f;
    for (const Ptr &image : m->linkedImages)
        kb += static_cast<float>(image->getFileSizeInKBytes());
    return kb;
}

QStringList VaraZadorirUrl::getFlattenedLinkedImagesArray() const
{
    QStringList urls;
    if (const MoreFacts *m = moreIfAny()) {
        for (const Ptr &image : m->linkedImages)
            urls.append(image->getActualLinkUrl());
    }
    return urls;
}

void VaraZadorirUrl::setDistanceFromHome(int value)
{
    // Once above 0 the distance can only stay or shrink: from 3, a 5 is logged and refused while a
    // 2 is taken. From 0 any value is taken, because 0 is also what an unset distance looks like.
    if (distanceFromHome > 0 && value > distanceFromHome) {
        hsLog(1, QStringLiteral("*** attempt to set %1 to distance to a number higher than we already have")
                     .arg(getActualLinkUrl()));
        return;
    }
    distanceFromHome = value;
}

qint64 VaraZadorirUrl::getDirectoryDepth() const
{
    const std::optional<StrictUrl> url = parseLeniently(getActualLinkUrl());
    if (!url)
        return 0;
    // One component is taken off, and the floor of 0 covers a URL whose path has none. A URL that
    // cannot be read even leniently gives 0 as well.
    return std::max<qint64>(0, url->pathComponents().size() - 1);
}

QStringList VaraZadorirUrl::getOnPageUrlArray() const
{
    return occurrences ? OccurrenceTextPool::pageUrls().texts(occurrences->onPageUrl) : QStringList();
}

QStringList VaraZadorirUrl::getOnPageNameArray() const
{
    return occurrences ? OccurrenceTextPool::pageNames().texts(occurrences->onPageName) : QStringList();
}

QStringList VaraZadorirUrl::getOnPageLinkTextArray() const
{
    return occurrences ? OccurrenceTextPool::linkTexts().texts(occurrences->onPageLinkText) : QStringList();
}

QList<bool> VaraZadorirUrl::getNofollowArray() const
{
    if (!occurrences)
        return {};
    QList<bool> flags;
    flags.reserve(occurrences->nofollow.size());
    // The list holds numbers, of which anything but 0 means nofollow. The order is that of the
    // stored list.
    occurrences->nofollow.forEach([&](quint32 flag) { flags.append(flag != 0); });
    return flags;
}

int VaraZadorirUrl::getLinkCount() const
{
    // Links are counted by the owner, which is asked by the effective URL with any trimmed slash
    // put back. A record without an owner answers 0.
    return owner ? owner->numberOfLinksOnThisPage(getActualLinkUrl()) : 0;
}

int VaraZadorirUrl::getInternalLinkCount() const
{
    return owner ? owner->numberOfInternalLinksOnThisPage(getActualLinkUrl()) : 0;
}

int VaraZadorirUrl::getExternalLinkCount() const
{
    return owner ? owner->numberOfExternalLinksOnThisPage(getActualLinkUrl()) : 0;
}

namespace {

// The medium styles of a locale: the date with an abbreviated month and no weekday ("Jan 5, 2027"),
// the time with seconds and no time zone ("3:04:05 PM"). Qt knows only the short and long styles;
// the medium ones are made from them.
struct MediumFormats {
    QLocale locale;
    QString date;
    QString time;
};

MediumFormats mediumFormatsOf(const QLocale &locale)
{
    QString date = locale.dateFormat(QLocale::LongFormat);
    // The second alternative is for locales that write the weekday last. The earliest match wins,
    // so in "d MMMM, dddd" the comma goes with the weekday, while "dddd, MMMM d, yyyy" loses its
    // front and continues as "MMMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*|[,\\s]*dddd"));
    date.remove(weekday);
    // Must turn the full month name into the short one only after the weekday is gone; "MMMM d,
    // yyyy" ends as "MMM d, yyyy".
    date.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Seconds go right after the minutes, so "h:mm AP" becomes "h:mm:ss AP" with the day-half mark
    // still last. A format that already has seconds, or has no "mm", is left as it is.
    if (!time.contains(u's')) {
        const qsizetype minutes = time.lastIndexOf(u"mm");
        if (minutes >= 0)
            time.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return {locale, date.trimmed(), time};
}

QString mediumDateTime(const QDateTime &moment)
{
    // Made again only when the locale changes: a crawl stamps every request.
    thread_local std::optional<MediumFormats> formats;
    const QLocale locale;
    if (!formats || formats->locale != locale)
        formats = mediumFormatsOf(locale);
    const QDateTime local = moment.toLocalTime();
    // The moment is turned into local time first, and date and time are both taken from that one
    // value, so they cannot fall on different sides of midnight.
    return locale.toString(local.date(), formats->date) + u' ' + locale.toString(local.time(), formats->time);
}

}  // namespace

// Keeps the moment twice: in UTC for measuring how long ago it was, and as local text for the
// timestamp column.
void VaraZadorirUrl::setSentRequest()
{
    sentRequest = QDateTime::currentDateTimeUtc();
    setTimestamp(mediumDateTime(sentRequest));
}

// In seconds with milliseconds as the fraction: 1500 ms give 1.5. The answer is 0 before
// setSentRequest() and again after releaseAll().
double VaraZadorirUrl::getTimeSinceSent() const
{
    if (!sentRequest.isValid())
        return 0.0;
    return static_cast<double>(sentRequest.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

// Forgets only the moment of sending; the timestamp text written by setSentRequest() stays.
void VaraZadorirUrl::releaseAll()
{
    sentRequest = QDateTime();
}

void VaraZadorirUrl::setRunJS(std::shared_ptr<QNetworkRequest> request)
{
    // Clearing a request on a record without a fetch state has nothing to do, so no state is made
    // for it. With a state, a null request replaces the earlier one.
    if (!request && !fetchState)
        return;
    if (!fetchState)
        fetchState = std::make_unique<FetchState>();
    fetchState->runJS = std::move(request);
}

QString VaraZadorirUrl::getLinkUrlForTesting() const
{
    // Without a link URL the answer is "", even when a redirect target is set; otherwise it is the
    // effective URL.
    return nsslinkUrl.isEmpty() ? QString(u""_qs) : getActualLinkUrl();
}

std::optional<QByteArray> VaraZadorirUrl::getData() const
{
    if (!fetchState)
        return std::nullopt;
    // The cached bytes win over the received ones when both are there. No value means that neither
    // is, or that no fetch state was made.
    return fetchState->cacheData ? fetchState->cacheData : fetchState->data;
}

// ---------------------------------------------------------------------------------------------------
// Column keys

namespace {

// One entry for each column a record can be asked for. A new one needs a line in keyTable() and a
// case in the readers below that should answer it; a reader without the case answers blank, 0 or
// an invalid variant.
enum class Key {
    Canonical, ChangeFrequency, DistanceFromHome, Distance, FileSize, FileSizeCompressed, Headings, H1, H2, H3, H4,
    Keywords, OnPageUrlArray, OnPageCount, OnPageName, OnPageUrl, OnPageUrlHtml, OnPageUrlCsv,
    OnPageUrlText, LinkText, LinkPageTitle, LinkUrl, ActualUrl, LinkUrlHtml, LinkRedirHtml, LinkCount,
    InternalLinkCount, ExternalLinkCount, MetaDescription, MetaRefresh, Nofollow, SearchTerms, Status,
    Redir, Timestamp, ValidatorStatus, ValidatorErrors, RedirectCount, ValidatorWarnings, WordCount,
    KeywordStuffed, ResponseTime, LoadTime, ImageWeight, ImageQty, Spelling, Grammar, TotalOcurrencesText,
    TotalOcurrencesNumber, OcurrencesInArchive, LastModified, Robots,
};

// Built once, on the first call. Lookup is by exact letter case, and that matters here:
// "totalOcurrences" and "totalocurrences" are two entries, one read as text and one as a number.
const QHash<QString, Key> &keyTable()
{
    static const QHash<QString, Key> table = {
        {u"canonical"_qs, Key::Canonical}, {u"changefrequency"_qs, Key::ChangeFrequency},
        {u"distancefromhome"_qs, Key::DistanceFromHome}, {u"distance"_qs, Key::Distance},
        {u"filesize"_qs, Key::FileSize}, {u"filesizecompressed"_qs, Key::FileSizeCompressed},
        {u"headings"_qs, Key::Headings}, {u"h1"_qs, Key::H1}, {u"h2"_qs, Key::H2}, {u"h3"_qs, Key::H3},
        {u"h4"_qs, Key::H4}, {u"keywords"_qs, Key::Keywords}, {u"onpageurlarray"_qs, Key::OnPageUrlArray},
        {u"onpagecount"_qs, Key::OnPageCount}, {u"onpagename"_qs, Key::OnPageName},
        {u"onpageurl"_qs, Key::OnPageUrl}, {u"onpageurlhtml"_qs, Key::OnPageUrlHtml},
        {u"onpageurlcsv"_qs, Key::OnPageUrlCsv}, {u"onpageurltext"_qs, Key::OnPageUrlText},
        {u"linktext"_qs, Key::LinkText}, {u"linkpagetitle"_qs, Key::LinkPageTitle},
        {u"linkurl"_qs, Key::LinkUrl}, {u"actualurl"_qs, Key::ActualUrl},
        {u"linkurlhtml"_qs, Key::LinkUrlHtml}, {u"linkredirhtml"_qs, Key::LinkRedirHtml},
        {u"linkcount"_qs, Key::LinkCount}, {u"internallinkcount"_qs, Key::InternalLinkCount},
        {u"externallinkcount"_qs, Key::ExternalLinkCount}, {u"metadescription"_qs, Key::MetaDescription},
        {u"metarefresh"_qs, Key::MetaRefresh}, {u"nofollow"_qs, Key::Nofollow},
        {u"searchterms"_qs, Key::SearchTerms}, {u"status"_qs, Key::Status}, {u"redir"_qs, Key::Redir},
        {u"timestamp"_qs, Key::Timestamp}, {u"validatorstatus"_qs, Key::ValidatorStatus},
        {u"validatorerrors"_qs, Key::ValidatorErrors}, {u"redirectcount"_qs, Key::RedirectCount},
        {u"validatorwarnings"_qs, Key::ValidatorWarnings}, {u"wordcount"_qs, Key::WordCount},
        {u"keywordstuffed"_qs, Key::KeywordStuffed}, {u"responsetime"_qs, Key::ResponseTime},
        {u"loadtime"_qs, Key::LoadTime}, {u"imageweight"_qs, Key::ImageWeight},
        {u"imageqty"_qs, Key::ImageQty}, {u"spelling"_qs, Key::Spelling}, {u"grammar"_qs, Key::Grammar},
        {u"totalOcurrences"_qs, Key::TotalOcurrencesText},
        {u"totalocurrences"_qs, Key::TotalOcurrencesNumber},
        {u"ocurrencesinarchive"_qs, Key::OcurrencesInArchive}, {u"lastmodified"_qs, Key::LastModified},
        {u"robots"_qs, Key::Robots},
    };
    return table;
}

std::optional<Key> keyOf(const QString &name)
{
    const auto &table = keyTable();
    const auto it = table.constFind(name);
    if (it == table.cend())
        return std::nullopt;
    return it.value();
}

// Blank for values under the threshold. With a threshold of 1, a redirect count of 0 shows nothing
// and 1 shows "1".
QString blankBelow(int value, int threshold)
{
    return value < threshold ? QString(u""_qs) : formatInt(value);
}

}  // namespace

// The text for a cell of the given column. An unknown key gives "" and no error, so a misspelt key
// looks like an empty column.
QString VaraZadorirUrl::getFieldByName(const QString &key) const
{
    const std::optional<Key> k = keyOf(key);
    if (!k)
        return QString(u""_qs);
    // There is no default case, so a compiler that warns about unhandled enumerators points at a
    // column that was added and forgotten here.
    switch (*k) {
    case Key::Canonical: return getCanonical();
    case Key::ChangeFrequency: return getChangeFrequency();
    case Key::DistanceFromHome:
    case Key::Distance: return formatInt(distanceFromHome);
    case Key::FileSize: return getFileSize();
    case Key::FileSizeCompressed: return getFileSizeCompressed();
    case Key::Headings: return getHeadingsAsSummary();
    case Key::H1: return getH1s();
    case Key::H2: return getH2s();
    case Key::H3: return getH3s();
    case Key::H4: return getH4s();
    case Key::Keywords: return getKeywords();
    case Key::OnPageCount: return formatInt(getOnpagecount());
    // The list key is read through valueForKey-style callers that can take a list.
    case Key::OnPageUrlArray: return QString(u""_qs);
    case Key::OnPageName: return getOnPageName();
    case Key::OnPageUrl: return getOnPageUrl();
    case Key::OnPageUrlHtml: return getOnPagesHTML();
    case Key::OnPageUrlCsv: return getOnPagesCSV();
    case Key::OnPageUrlText: return getOnPagesText();
    case Key::Nofollow: return getNofollow();
    case Key::LinkText: return getLinkText();
    case Key::LinkPageTitle: return getLinkPageTitle();
    case Key::LinkUrl: return getLinkUrl();
    case Key::ActualUrl: return getActualLinkUrl();
    case Key::LinkUrlHtml: return getLinkUrlHTML();
    case Key::LinkRedirHtml: return getLinkRedirHTML();
    case Key::LinkCount: return getLinkcount();
    case Key::InternalLinkCount: return getInternallinkcount();
    case Key::ExternalLinkCount: return getExternallinkcount();
    case Key::MetaDescription: return getMetaDescription();
    case Key::MetaRefresh: return getMetaRefresh();
    case Key::SearchTerms: {
        const std::optional<QStringList> terms = getSearchTerms();
        return terms ? terms->join(u", ") : QString(u""_qs);
    }
    case Key::Status: return getStatus();
    case Key::Redir: return getRedir();
    case Key::Timestamp: return getTimestamp();
    case Key::ValidatorStatus: return getValidatorStatus();
    // The unset count shows as a blank cell, so a page that was not validated can be told from one
    // with 0 errors. getFieldAsNumberByName() passes the -1 on, which sorts such pages below 0.
    case Key::ValidatorErrors: return getValidatorErrors() == -1 ? QString(u""_qs) : formatInt(getValidatorErrors());
    case Key::RedirectCount: return blankBelow(getRedirectCount(), 1);
    case Key::ValidatorWarnings: return getValidatorWarnings() == -1 ? QString(u""_qs) : formatInt(getValidatorWarnings());
    case Key::WordCount: return getWordCount() == -1 ? QString(u""_qs) : formatInt(getWordCount());
    case Key::KeywordStuffed: return isKeywordStuffed_ ? QStringLiteral("YES") : QString(u""_qs);
    // A time of exactly 0 means none was measured and shows blank.
    case Key::ResponseTime: return responseTimeInterval == 0.0 ? QString(u""_qs) : formatG(responseTimeInterval);
    case Key::LoadTime: return loadTimeInterval == 0.0 ? QString(u""_qs) : formatG(loadTimeInterval);
    case Key::ImageWeight: return getTotalImageWeight();
    case Key::ImageQty: return getImageqty();
    case Key::Spelling: return formatInt(getSpellingCount());
    case Key::Grammar: return formatInt(getGrammarCount());
    case Key::TotalOcurrencesText: return formatInt(getTotalOccurrences());
    // This key is read through getFieldAsNumberByName(); its text is blank, just as the text key
    // answers 0 there.
    case Key::TotalOcurrencesNumber: return QString(u""_qs);
    case Key::OcurrencesInArchive: return formatInt(getOcurrencesInArchive());
    case Key::LastModified: return getLastmodified();
    case Key::Robots: return getRobots();
    }
    return QString(u""_qs);
}

// The sortable counterpart of getFieldByName(). Columns that are only text answer 0, as do unknown
// keys, so 0 does not prove that a count was taken.
float VaraZadorirUrl::getFieldAsNumberByName(const QString &key) const
{
    const std::optional<Key> k = keyOf(key);
    if (!k)
        return 0.0f;
    switch (*k) {
    case Key::DistanceFromHome: return static_cast<float>(distanceFromHome);
    case Key::ResponseTime: return static_cast<float>(responseTimeInterval);
    case Key::LoadTime: return static_cast<float>(loadTimeInterval);
    case Key::FileSize: return getFilesize();
    case Key::FileSizeCompressed: return static_cast<float>(fileSizeCompressed);
    case Key::ImageQty: return moreIfAny() ? static_cast<float>(moreIfAny()->linkedImages.size()) : 0.0f;
    case Key::ImageWeight: return getTotalImageWeightAsNumber();
    case Key::ValidatorErrors: return static_cast<float>(getValidatorErrors());
    case Key::ValidatorWarnings: return static_cast<float>(getValidatorWarnings());
    case Key::TotalOcurrencesNumber: return static_cast<float>(getTotalOccurrences());
    case Key::OcurrencesInArchive: return static_cast<float>(getOcurrencesInArchive());
    case Key::LinkCount: return static_cast<float>(getLinkCount());
    case Key::InternalLinkCount: return static_cast<float>(getInternalLinkCount());
    case Key::ExternalLinkCount: return static_cast<float>(getExternalLinkCount());
    case Key::WordCount: return static_cast<float>(getWordCount());
    case Key::OnPageCount: return static_cast<float>(getOnpagecount());
    case Key::Spelling: return static_cast<float>(getSpellingCount());
    case Key::Grammar: return static_cast<float>(getGrammarCount());
    case Key::RedirectCount: return static_cast<float>(getRedirectCount());
    default: return 0.0f;
    }
}

// Here a key that is unknown or not handled gives an invalid QVariant, which differs from a known
// column that is empty. OnPageUrlArray gets its value here, while getFieldByName() leaves it
// blank.
QVariant VaraZadorirUrl::valueForKey(const QString &key) const
{
    const std::optional<Key> k = keyOf(key);
    if (!k)
        return QVariant();
    switch (*k) {
    case Key::Canonical: return getCanonical();
    case Key::ChangeFrequency: return getChangefrequency();
    case Key::DistanceFromHome: return getDistancefromhome();
    case Key::FileSize: return getFilesize();
    case Key::FileSizeCompressed: return getFilesizecompressed();
    case Key::Keywords: return getKeywords();
    case Key::LinkText: return getLinktext();
    case Key::LinkPageTitle: return getLinkpagetitle();
    case Key::LinkUrl: return getLinkurl();
    case Key::ActualUrl: return getActualurl();
    case Key::LinkCount: return getLinkcount();
    case Key::InternalLinkCount: return getInternallinkcount();
    case Key::ExternalLinkCount: return getExternallinkcount();
    case Key::MetaDescription: return getMetadescription();
    case Key::MetaRefresh: return getMetarefresh();
    case Key::Status: return getStatus();
    case Key::Redir: return getRedir();
    case Key::Timestamp: return getTimestamp();
    case Key::ValidatorStatus: return getValidatorstatus();
    case Key::ValidatorErrors: return getValidatorerrors();
    case Key::ValidatorWarnings: return getValidatorwarnings();
    case Key::RedirectCount: return getRedirectcount();
    case Key::WordCount: return getWordcount();
    case Key::ResponseTime: return getResponsetime();
    case Key::ImageWeight: return getImageweight();
    case Key::ImageQty: return getImageqty();
    case Key::LastModified: return getLastmodified();
    case Key::Robots: return getRobots();
    case Key::OnPageUrlArray: return getOnPagesArray();
    case Key::OnPageUrl: return getOnpageurl();
    case Key::Nofollow: return getNofollow();
    default: return QVariant();
    }
}

QString VaraZadorirUrl::truncateURLByAddingElipsisInMiddle(const QString &text)
{
    constexpr qsizetype limit = 50;
    const qsizetype n = text.size();
    if (n <= limit)
        return text;
    return text.left(limit / 2 - 2) + QStringLiteral("...") + text.mid(n - limit / 2 - 2);
}

QString VaraZadorirUrl::getLinkUrlHTML() const
{
    const QString url = getLinkUrl();
    // Both texts go into one arg() call, which fills the places in a single pass. With two chained
    // calls, a "%2" inside the URL, as in "%20", would be taken for a place to fill. The label is
    // shortened before it is escaped, so the cut cannot split an entity such as "&amp;".
    return QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</a>")
        .arg(url.toHtmlEscaped(), truncateURLByAddingElipsisInMiddle(url).toHtmlEscaped());
}

QString VaraZadorirUrl::getLinkRedirHTML() const
{
    const QString url = getRedir();
    return QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</a>")
        .arg(url.toHtmlEscaped(), truncateURLByAddingElipsisInMiddle(url).toHtmlEscaped());
}

// ---------------------------------------------------------------------------------------------------
// Status classes

int VaraZadorirUrl::firstDigitValue() const
{
    if (status.isEmpty())
        return 0;
    const char16_t c = status.front().unicode();
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// Answers 0, 2, 3 or 4, and the order of the tests decides. A 4xx status gives 3 before
// blacklisting can make it 2. The texts without a leading digit that should give 0 have to be
// tested before d == 0 turns the rest into 4. So "200" gives 0, or 2 with a redirect target, "301"
// gives 2 and "503" gives 4.
int VaraZadorirUrl::getColour() const
{
    if (status.isEmpty())
        return 0;
    const int d = firstDigitValue();
    if (d == 4)
        return 3;
    if (isBlacklisted_ && owner && owner->shouldFlagBlacklisted())
        return 2;
    if (status == hsHalvorn(u"Not checked"_qs) || status == hsHalvorn(u"Disallowed by robots.txt"_qs))
        return 0;
    if (d == 2)
        return (!nssredir.isEmpty() || recursion) ? 2 : 0;
    if (status == u"file is directory")
        return 0;
    if (d == 0 || d == 5 || d == 9)
        return 4;
    if (d == 3)
        return 2;
    // Reached by the leading digits that no test above took: 1, 6, 7 and 8.
    return nssredir.isEmpty() ? 0 : 2;
}

int VaraZadorirUrl::getValidatorColour() const
{
    return getValidatorStatus() == u"Invalid" ? 2 : 0;
}

bool VaraZadorirUrl::shouldBeMemberOfBadCollection() const
{
    if (status.isEmpty())
        return true;
    const int d = firstDigitValue();
    if (d == 2)
        return true;
    if (status == u"MCMS zref")
        return false;
    if (status == hsHalvorn(u"Not checked"_qs) || status == hsHalvorn(u"Disallowed by robots.txt"_qs))
        return true;
    if (status == u"file is directory")
        return true;
    if (status == hsHalvorn(u"file doesnt exist"_qs))
        return false;
    // The digit 2 left further up, so of the remaining statuses only those starting with 1 get
    // past this test. The named texts have to be compared before it, because they have no leading
    // digit and would be answered false here.
    if (d >= 3 || d == 0)
        return false;
    return true;
}

bool VaraZadorirUrl::isGoodLink() const
{
    // Needed because getColour() gives 0 for an empty status, which would count as good. Colour 2
    // does count: a redirected link is still a good one.
    if (status.isEmpty())
        return false;
    const int colour = getColour();
    return colour != 3 && colour != 4;
}

bool VaraZadorirUrl::isExempt() const
{
    return status == u"MCMS zref" || status == hsHalvorn(u"Not checked"_qs) ||
           status == hsHalvorn(u"Disallowed by robots.txt"_qs) || status == hsHalvorn(u"missing link url"_qs);
}

bool VaraZadorirUrl::isErrorPage() const
{
    if (status.isEmpty())
        return false;
    if (status == hsHalvorn(u"Not checked"_qs) || status == hsHalvorn(u"Disallowed by robots.txt"_qs))
        return false;
    // From 3 on, so a 3xx status counts as an error page although getColour() gives it only 2. A
    // status text without a leading digit does not count.
    return firstDigitValue() >= 3;
}

// ---------------------------------------------------------------------------------------------------
// Term matching

bool VaraZadorirUrl::contains(const QString &text) const
{
    if (text.isEmpty())
        return false;  // an empty term is found nowhere
    // Kept in a local variable because the loop takes its address; the other three are members of
    // the record.
    const QString linkText = getLinkText();
    for (const QString *field : {&nsslinkUrl, &nssredir, &linkText, &status}) {
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool VaraZadorirUrl::linkContainsOneOfTheseTerms(const QStringList &patterns) const
{
    if (nsslinkUrl.isNull() && !initialisedWithOwner)
        return false;  // a record that never had a link URL matches nothing
    for (const QString &pattern : patterns) {
        if (HlvnPatternMatcher::string(nsslinkUrl, pattern))
            return true;
    }
    return false;
}

std::optional<QStringList> VaraZadorirUrl::dataContainsOneOfTheseTerms(const QStringList &patterns) const
{
    const std::optional<QByteArray> data = getData();
    if (!data)
        return std::nullopt;
    return bodyContainsOneOfTheseTerms(*data, patterns);
}

// Gives back the patterns that were found, in the order they were passed. No value stands for no
// patterns, bytes that cannot be decoded, or no match, so a caller that gets a list can rely on
// its having at least one entry.
std::optional<QStringList> VaraZadorirUrl::bodyContainsOneOfTheseTerms(const QByteArray &data,
                                                                       const QStringList &patterns)
{
    if (patterns.isEmpty())
        return std::nullopt;
    const std::optional<QString> body = TextEncoding::decode(data, HsEncoding::UTF8);
    if (!body)
        return std::nullopt;
    QStringList found;
    for (const QString &pattern : patterns) {
        if (HlvnPatternMatcher::string(*body, pattern))
            found.append(pattern);
    }
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

namespace {

// The archived page as text: UTF-16 after a byte-order mark, else UTF-8 (the 8-bit encoding of the
// system), read as Latin-1 when it is not valid UTF-8 so that any file can be searched.
std::optional<QString> readArchiveText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The mark has to be looked for first: the two bytes are not valid UTF-8, and the fallback
    // would read such a file as Latin-1 with a zero character between the letters.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TextEncoding::decode(bytes, HsEncoding::Unicode);
    if (auto text = TextEncoding::decode(bytes, HsEncoding::UTF8))
        return text;
    // Latin-1 gives every byte a character, so this last step cannot fail.
    return QString::fromLatin1(bytes);
}

}  // namespace

bool VaraZadorirUrl::archiveContainsOneOfTheseTerms(const QStringList &terms) const
{
    if (terms.isEmpty())
        return false;
    const std::optional<QString> path = fileLocationForArchive();
    if (!path)
        return false;
    // Read once for all terms. The loop stops at the first term found, although each count runs
    // through the whole text.
    const std::optional<QString> text = readArchiveText(*path);
    if (!text)
        return false;
    for (const QString &term : terms) {
        if (countOcurrencesOfString(term, *text) > 0)
            return true;
    }
    return false;
}

int VaraZadorirUrl::countOcurrencesOfString(const QString &term, const QString &inString)
{
    // An empty term would match at every position, so it is answered as 0 before the loop.
    if (term.isEmpty() || inString.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    while ((from = inString.indexOf(term, from, Qt::CaseInsensitive)) >= 0) {
        ++count;
        // Moves on by one character and not by the term's length, so overlapping matches count:
        // "aa" is found twice in "aaa".
        ++from;
    }
    return count;
}

// The texts are searched one by one, so a match cannot run over the border between two of them.
int VaraZadorirUrl::countOcurrencesOfString(const QString &term, const QStringList &inArray)
{
    int count = 0;
    for (const QString &text : inArray)
        count += countOcurrencesOfString(term, text);
    return count;
}

std::optional<QString> VaraZadorirUrl::archiveFileNameFor(const QString &url)
{
    return ArchiveName::forUrl(url);
}

std::optional<QString> VaraZadorirUrl::fileLocationForArchive() const
{
    // Without an archive there is nothing to find, and nothing to say about it.
    const QString folder = WorkFolder::existingArchive();
    if (folder.isEmpty())
        return std::nullopt;
    // The name follows the effective URL, with the redirect target and any trimmed slash. Changing
    // either afterwards makes the record look for another file.
    const std::optional<QString> name = archiveFileNameFor(getActualLinkUrl());
    if (!name)
        return std::nullopt;
    const QString path = folder + u'/' + *name;
    if (QFileInfo::exists(path))
        return path;
    hsLog(1, QStringLiteral("no archive file at %1").arg(path));
    return std::nullopt;
}

int VaraZadorirUrl::countOcurrencesOfStringInArchive(const QString &term) const
{
    const std::optional<QString> path = fileLocationForArchive();
    if (!path)
        return 0;
    const std::optional<QString> text = readArchiveText(*path);
    return text ? countOcurrencesOfString(term, *text) : 0;
}

// Replaces all counts of the previous term. The result tells whether the term was found in the
// URL, the page's head, its headings or its archive; a match in the link text alone gives false.
bool VaraZadorirUrl::countSEOTerm(const QString &term)
{
    // The reference stays valid over the next call, since moreFacts() finds the block already made
    // and only adds the inner one.
    PageFacts &f = facts();
    MoreFacts &m = moreFacts();
    m.ocurrencesInUrl = countOcurrencesOfString(term, getActualLinkUrl());
    m.ocurrencesInTitle = countOcurrencesOfString(term, f.title());
    m.ocurrencesInDescription = countOcurrencesOfString(term, f.metaDescription);
    m.ocurrencesInH1 = countOcurrencesOfString(term, getH1s());
    m.ocurrencesInH2 = countOcurrencesOfString(term, getH2s());
    m.ocurrencesInH3 = countOcurrencesOfString(term, getH3s());
    m.ocurrencesInH4 = countOcurrencesOfString(term, getH4s());
    m.ocurrencesInKeywords = countOcurrencesOfString(term, m.keywords);
    m.ocurrencesInLinkText = countOcurrencesOfString(term, getLinkText());
    // The archived copy holds the head and headings too; count only what lies beyond them.
    const int inHead = m.ocurrencesInTitle + m.ocurrencesInDescription + m.ocurrencesInH1 + m.ocurrencesInH2 +
                       m.ocurrencesInH3 + m.ocurrencesInH4 + m.ocurrencesInKeywords;
    // With one match each in title and H1 and five in the archive, three remain as body text; with
    // one more in the URL the total is 1 + 2 + 3 = 6. The floor of 0 is for a page without an
    // archive, where 0 - 2 would lower the total.
    m.ocurrencesInArchive = std::max(0, countOcurrencesOfStringInArchive(term) - inHead);
    m.totalOcurrences = m.ocurrencesInUrl + inHead + m.ocurrencesInArchive;
    return m.totalOcurrences != 0;
}

int VaraZadorirUrl::getTotalOccurrences() const { return moreIfAny() ? moreIfAny()->totalOcurrences : 0; }
int VaraZadorirUrl::getOcurrencesInUrl() const { return moreIfAny() ? moreIfAny()->ocurrencesInUrl : 0; }
int VaraZadorirUrl::getOcurrencesInTitle() const { return moreIfAny() ? moreIfAny()->ocurrencesInTitle : 0; }
int VaraZadorirUrl::getOcurrencesInDescription() const { return moreIfAny() ? moreIfAny()->ocurrencesInDescription : 0; }
int VaraZadorirUrl::getOcurrencesInKeywords() const { return moreIfAny() ? moreIfAny()->ocurrencesInKeywords : 0; }
int VaraZadorirUrl::getOcurrencesInH1() const { return moreIfAny() ? moreIfAny()->ocurrencesInH1 : 0; }
int VaraZadorirUrl::getOcurrencesInH2() const { return moreIfAny() ? moreIfAny()->ocurrencesInH2 : 0; }
int VaraZadorirUrl::getOcurrencesInH3() const { return moreIfAny() ? moreIfAny()->ocurrencesInH3 : 0; }
int VaraZadorirUrl::getOcurrencesInH4() const { return moreIfAny() ? moreIfAny()->ocurrencesInH4 : 0; }
int VaraZadorirUrl::getOcurrencesInArchive() const { return moreIfAny() ? moreIfAny()->ocurrencesInArchive : 0; }
int VaraZadorirUrl::getOcurrencesInLinkText() const { return moreIfAny() ? moreIfAny()->ocurrencesInLinkText : 0; }
int VaraZadorirUrl::getOcurrencesInHeadings() const
{
    return getOcurrencesInH1() + getOcurrencesInH2() + getOcurrencesInH3() + getOcurrencesInH4();
}

// Counts kept in the side blocks: a value equal to what the record reads without the block
// allocates nothing.
int VaraZadorirUrl::getWordCount() const { return pageFacts ? pageFacts->wordCount : unsetCount(); }
void VaraZadorirUrl::setWordCount(int value)
{
    // Compared with the unset value and not with 0: a page of 0 words is a fact worth a block,
    // while "unset" is what the record answers without one.
    if (pageFacts || value != unsetCount())
        facts().wordCount = value;
}
int VaraZadorirUrl::getValidatorErrors() const
{
    return moreIfAny() ? moreIfAny()->validatorErrors : unsetCount();
}
void VaraZadorirUrl::setValidatorErrors(int value)
{
    // Storing a count of errors also brings the warnings into being, which stay unset until they
    // are given.
    if (moreIfAny() || value != unsetCount())
        moreFacts().validatorErrors = value;
}
int VaraZadorirUrl::getValidatorWarnings() const
{
    return moreIfAny() ? moreIfAny()->validatorWarnings : unsetCount();
}
void VaraZadorirUrl::setValidatorWarnings(int value)
{
    if (moreIfAny() || value != unsetCount())
        moreFacts().validatorWarnings = value;
}
int VaraZadorirUrl::getRedirectCount() const { return moreIfAny() ? moreIfAny()->redirectCount : 0; }
void VaraZadorirUrl::setRedirectCount(int value)
{
    if (moreIfAny() || value != 0)
        moreFacts().redirectCount = value;
}
// Allocates the block even on the first redirect, as 1 is no longer the default answer.
void VaraZadorirUrl::incRedirectCount() { ++moreFacts().redirectCount; }
// Goes through the setter, so a record without the block stays without it. The separate counter
// behind numberOfRedirects() is not touched and goes on counting.
void VaraZadorirUrl::resetRedirectCount() { setRedirectCount(0); }
int VaraZadorirUrl::numberOfRedirects() const { return moreIfAny() ? moreIfAny()->numberOfRedirects : 0; }
void VaraZadorirUrl::incNumberOfRedirects() { ++moreFacts().numberOfRedirects; }
int VaraZadorirUrl::previousFailureCount() const { return moreIfAny() ? moreIfAny()->previousFailureCount : 0; }
void VaraZadorirUrl::incPreviousFailureCount() { ++moreFacts().previousFailureCount; }
int VaraZadorirUrl::getLastClickedOnPage() const { return moreIfAny() ? moreIfAny()->lastClickedOnPage : 0; }
void VaraZadorirUrl::setLastClickedOnPage(int value)
{
    if (moreIfAny() || value != 0)
        moreFacts().lastClickedOnPage = value;
}
