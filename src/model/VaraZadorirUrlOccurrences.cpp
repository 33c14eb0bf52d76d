// On-page occurrences of a VaraZadorirUrl and the inspector's occurrence table.
#include "VaraZadorirUrl.h"

#include "Localization.h"
#include "Log.h"
#include "URLEncoding.h"
#include "UrlOpener.h"
#include "UserDefaults.h"
#include "VaraZadorirUrlOccurrenceLists.h"
#include "VaraZadorirUrlOwner.h"

#include <QColor>
#include <QUrl>

namespace {

QString entryAt(const QStringList &list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : QString(QLatin1String(""));
}

// The lists can differ in length, so an index taken from the page URLs may lie past the end of
// another list. That case, like a record without lists (null), gives an empty string.
QString entryAt(const PackedIdList *list, const OccurrenceTextPool &pool, qsizetype index)
{
    if (!list || index < 0 || index >= list->size())
        return QString(QLatin1String(""));
    return pool.text(list->at(index));
}

// Turns <, >, & and double quotes into entities, so the result fits both in element text and
// inside a double-quoted attribute.
QString escapeHTML(const QString &text)
{
    return text.toHtmlEscaped();
}

void openText(const QString &text)
{
    QUrl url;
    if (StrictUrl::isValidUrlText(text))
        url = QUrl(text, QUrl::StrictMode);
    // A default QUrl is invalid, so text that failed the strict check gets here as well as text
    // QUrl could not parse. Both are encoded and parsed a second time.
    if (!url.isValid())
        url = QUrl(URLEncoding::encodedURLString(text), QUrl::StrictMode);
    // A failure to open is not reported; other kinds of URL are refused by the opener.
    UrlOpener::open(url);
}

}  // namespace

// True for a record initialised with an owner even before its lists are allocated; the add methods
// allocate them on first use. For other records, added occurrences are not stored until a setter
// has created the lists.
bool VaraZadorirUrl::occurrenceListsExist() const
{
    return occurrences || initialisedWithOwner;
}

void VaraZadorirUrl::makeOccurrenceLists()
{
    if (!occurrences)
        occurrences = std::make_unique<Occurrences>();
}

void VaraZadorirUrl::squeezeOccurrences()
{
    if (!occurrences)
        return;
    occurrences->onPageName.squeeze();
    occurrences->onPageUrl.squeeze();
    occurrences->onPageLinkText.squeeze();
    occurrences->nofollow.squeeze();
}

// Null and empty addresses are stored as "no url" rather than skipped. Skipping one would shift
// later entries against the names, link texts and flags of the same index.
void VaraZadorirUrl::addOnPageUrl(const std::optional<QString> &url)
{
    QString page;
    if (!url) {
        hsLog(1, QStringLiteral("null string submitted to url:%1").arg(getActualLinkUrl()));
        page = QStringLiteral("no url");
    } else if (url->isEmpty()) {
        hsLog(1, QStringLiteral("empty string submitted to url:%1").arg(getActualLinkUrl()));
        page = QStringLiteral("no url");
    } else {
        page = *url;
    }
    if (occurrenceListsExist()) {
        makeOccurrenceLists();
        // The interned id counts as one use of the text, which the destructor of Occurrences gives
        // back.
        occurrences->onPageUrl.append(OccurrenceTextPool::pageUrls().intern(page));
    }
    // The owner is told even when the record keeps no lists. The lock gives null if no shared_ptr
    // manages this record, and then there is nothing to hand over.
    if (owner) {
        if (Ptr self = weak_from_this().lock())
            owner->addLink(self, page);
    }
}

void VaraZadorirUrl::addOnPageName(const std::optional<QString> &title)
{
    // A null title becomes "untitled" to keep the lists in step; an empty title is stored as it
    // is.
    if (occurrenceListsExist()) {
        makeOccurrenceLists();
        occurrences->onPageName.append(OccurrenceTextPool::pageNames().intern(title ? *title : QStringLiteral("untitled")));
    }
}

void VaraZadorirUrl::addOnPageLinkText(const std::optional<QString> &text)
{
    if (!text)
        hsLog(1, QStringLiteral("null string submitted to url:%1").arg(getActualLinkUrl()));
    if (occurrenceListsExist()) {
        makeOccurrenceLists();
        occurrences->onPageLinkText.append(OccurrenceTextPool::linkTexts().intern(text ? *text : QStringLiteral("no text")));
    }
}

void VaraZadorirUrl::addNofollow(bool flag)
{
    if (!occurrenceListsExist())
        return;
    makeOccurrenceLists();
    if (!occurrences->nofollowMissing)
        occurrences->nofollow.append(flag ? 1 : 0);
}

// Adds one occurrence to all the lists in one go, from page ids the caller already has. The caller
// keeps its own uses of those ids: a further one is retained here for each list, since the lists
// release theirs when destroyed.
void VaraZadorirUrl::addOccurrence(quint32 pageUrlId, quint32 pageNameId, const QString &linkText, bool nofollow)
{
    // Without lists only the link text is kept, so the page ids are not retained.
    if (!occurrenceListsExist()) {
        setLinkText(linkText);
        return;
    }
    makeOccurrenceLists();
    OccurrenceTextPool::pageUrls().retain(pageUrlId);
    occurrences->onPageUrl.append(pageUrlId);
    OccurrenceTextPool::pageNames().retain(pageNameId);
    occurrences->onPageName.append(pageNameId);
    OccurrenceTextPool &texts = OccurrenceTextPool::linkTexts();
    // If the record's own link text is this same text, its id is used again without interning. Ids
    // from kEmptyLinkText upwards are not pool texts and must not be offered to the pool. Either
    // way the list ends up with its own use of the id.
    const bool same = linkTextId < kEmptyLinkText && texts.retainIfHolds(linkTextId, linkText);
    const quint32 text = same ? linkTextId : texts.intern(linkText);
    occurrences->onPageLinkText.append(text);
    if (!occurrences->nofollowMissing)
        occurrences->nofollow.append(nofollow ? 1 : 0);
    takeLinkTextOf(text, linkText);
}

// Unlike addOccurrence, this retains nothing: the lists take over one use of each of the three
// ids, which the caller must have counted beforehand. On false the ids were not stored, and their
// uses remain the caller's to release.
bool VaraZadorirUrl::addOccurrenceInterned(quint32 pageUrlId, quint32 pageNameId, quint32 textId,
                                           const QString &linkText, bool nofollow,
                                           std::vector<OccurrenceTextPool::Exchange> *deferred)
{
    if (!occurrenceListsExist()) {
        setLinkText(linkText);
        return false;
    }
    makeOccurrenceLists();
    occurrences->onPageUrl.append(pageUrlId);
    occurrences->onPageName.append(pageNameId);
    occurrences->onPageLinkText.append(textId);
    if (!occurrences->nofollowMissing)
        occurrences->nofollow.append(nofollow ? 1 : 0);
    takeLinkTextOf(textId, linkText, deferred);
    return true;
}

void VaraZadorirUrl::takeLinkTextOf(quint32 text, const QString &linkText,
                                    std::vector<OccurrenceTextPool::Exchange> *deferred)
{
    // The record's own link text is the same pooled text: one more user of the id, unless it is it.
    const quint32 next = linkText.isEmpty() ? kEmptyLinkText : text;
    // The record already holds its use of this id, so the counts must stay as they are.
    if (next == linkTextId)
        return;
    OccurrenceTextPool::Exchange exchange;
    if (next < kEmptyLinkText)
        exchange.retained = next;
    // Going from id 7 to id 9 retains 9 and releases 7; going from 7 to an empty text only
    // releases 7.
    if (linkTextId < kEmptyLinkText)
        exchange.released = linkTextId;
    // The id changes at once even when the pool's counts are deferred. The caller must then pass
    // the collected exchanges to the pool, or the old text stays counted and the new one lacks
    // this record's use.
    linkTextId = next;
    if (deferred)
        deferred->push_back(exchange);
    else
        OccurrenceTextPool::linkTexts().exchangeMany(&exchange, 1);
}

void VaraZadorirUrl::setOnPageUrl(const std::optional<QStringList> &list)
{
    // The setters create the lists unconditionally, so from then on the add methods store
    // occurrences for this record too. No list given means an empty one. The other lists are left
    // alone, and the owner is not told of the pages.
    makeOccurrenceLists();
    Occurrences::replace(occurrences->onPageUrl, OccurrenceTextPool::pageUrls(), list.value_or(QStringList()));
}

void VaraZadorirUrl::setOnPageName(const std::optional<QStringList> &list)
{
    makeOccurrenceLists();
    Occurrences::replace(occurrences->onPageName, OccurrenceTextPool::pageNames(), list.value_or(QStringList()));
}

void VaraZadorirUrl::setOnPageLinkText(const std::optional<QStringList> &list)
{
    makeOccurrenceLists();
    Occurrences::replace(occurrences->onPageLinkText, OccurrenceTextPool::linkTexts(), list.value_or(QStringList()));
}

void VaraZadorirUrl::setNoFollowArray(const std::optional<QList<bool>> &list)
{
    makeOccurrenceLists();
    const QList<bool> flags = list.value_or(QList<bool>());
    occurrences->nofollow.clear();
    for (const bool flag : flags)
        occurrences->nofollow.append(flag ? 1 : 0);
    // No list and an empty list both leave no flags, but differ afterwards. After an empty list
    // new flags are appended; after none they are dropped, as the first would land at index 0 and
    // seem to belong to an older occurrence.
    occurrences->nofollowMissing = !list.has_value();
}

int VaraZadorirUrl::getOnpagecount() const
{
    // The page URL list alone decides the count, and with it the number of table rows and the
    // range visitOnPage accepts.
    return occurrences ? static_cast<int>(occurrences->onPageUrl.size()) : 0;
}

QString VaraZadorirUrl::getLastOnPageUrl() const
{
    if (!occurrences || occurrences->onPageUrl.isEmpty())
        return QString(QLatin1String(""));
    return OccurrenceTextPool::pageUrls().text(occurrences->onPageUrl.last());
}

bool VaraZadorirUrl::isOnPage(const QString &text) const
{
    if (!occurrences)
        return false;
    // Equal texts share one id, so an exact comparison is a comparison of ids.
    const std::optional<quint32> id = OccurrenceTextPool::pageUrls().find(text);
    // A text the pool does not know cannot be in the list, so the scan is skipped.
    if (!id)
        return false;
    bool found = false;
    occurrences->onPageUrl.forEach([&](quint32 each) { found = found || each == *id; });
    return found;
}

QString VaraZadorirUrl::onPageUrlAt(qsizetype index) const
{
    return entryAt(occurrences ? &occurrences->onPageUrl : nullptr, OccurrenceTextPool::pageUrls(), index);
}

QString VaraZadorirUrl::onPageNameAt(qsizetype index) const
{
    return entryAt(occurrences ? &occurrences->onPageName : nullptr, OccurrenceTextPool::pageNames(), index);
}

QString VaraZadorirUrl::onPageLinkTextAt(qsizetype index) const
{
    return entryAt(occurrences ? &occurrences->onPageLinkText : nullptr, OccurrenceTextPool::linkTexts(), index);
}

// No value means that no flag is recorded for this index, which differs from a recorded false.
std::optional<bool> VaraZadorirUrl::nofollowAt(qsizetype index) const
{
    if (!occurrences || index < 0 || index >= occurrences->nofollow.size())
        return std::nullopt;
    return occurrences->nofollow.at(index) != 0;
}

bool VaraZadorirUrl::appearsOn(const VaraZadorirUrl &page) const
{
    const QString url = page.getActualLinkUrl();
    if (url.isEmpty())
        hsLog(1, QStringLiteral("%1 has actualLinkUrl length<1").arg(page.getLinkUrl()));
    return isThisString(url, getOnPageUrlArray());
}

QStringList VaraZadorirUrl::getOnPagesArray() const
{
    // The owner's setting chooses titles or addresses here, and so in the CSV and text forms;
    // getOnPages gives addresses regardless.
    if (owner && owner->displayPageTitle())
        return getOnPageNameArray();
    return getOnPageUrlArray();
}

namespace {

QString severalPagesText(int n)
{
    const QString text = hsHalvorn(QStringLiteral("occurrences over more than one page"));
    UserDefaults &defaults = UserDefaults::standard();
    const int limit = defaults.integerForKey(QStringLiteral("occurrencesLimit"));
    // The limit itself is still shown exactly. With a limit of 100, 100 occurrences read "100 ..."
    // and 250 read ">100 ..."; with limiting off, 250 reads "250 ...".
    if (defaults.boolForKey(QStringLiteral("limitOccurrences")) && n > limit)
        return QStringLiteral(">%1 %2").arg(limit).arg(text);
    return QStringLiteral("%1 %2").arg(n).arg(text);
}

}  // namespace

QString VaraZadorirUrl::getOnPageName() const
{
    const int n = getOnpagecount();
    if (n == 0)
        return QString(QLatin1String(""));
    if (n == 1)
        return onPageNameAt(0);
    return severalPagesText(n);
}

QString VaraZadorirUrl::getOnPageUrl() const
{
    const int n = getOnpagecount();
    if (n == 0)
        return QString(QLatin1String(""));
    if (n == 1) {
        // A single occurrence follows the title setting, so this may return a page name instead of
        // an address.
        if (owner && owner->displayPageTitle())
            return onPageNameAt(0);
        return onPageUrlAt(0);
    }
    return severalPagesText(n);
}

QString VaraZadorirUrl::getOnPages() const
{
    return getOnPageUrlArray().join(QLatin1Char('\r'));
}

QString VaraZadorirUrl::getOnPagesCSV() const
{
    return getOnPagesArray().join(QLatin1Char('\r'));
}

QString VaraZadorirUrl::getOnPagesText() const
{
    return getOnPagesArray().join(QLatin1Char(','));
}

QString VaraZadorirUrl::getOnPagesHTML() const
{
    const QStringList urls = getOnPageUrlArray();
    if (urls.isEmpty())
        return QString(QLatin1String(""));
    const bool titles = owner && owner->displayPageTitle();
    const QStringList names = titles ? getOnPageNameArray() : QStringList();
    QStringList entries;
    entries.reserve(urls.size());
    for (int i = 0; i < urls.size(); ++i) {
        const QString &url = urls.at(i);
        // Titles are looked up by the URL's index and come out empty if the name list is shorter.
        // An address is shortened only for display, while the href keeps it whole. Both texts go
        // into one arg call, so percent escapes in the address are not mistaken for place markers.
        const QString text = titles ? entryAt(names, i) : truncateURLByAddingElipsisInMiddle(url);
        // Only web addresses become links: a page URL must not turn into a script link.
        if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
            entries.append(QStringLiteral("<a href = \"%1\" target=\"_blank\">%2</a>").arg(escapeHTML(url), escapeHTML(text)));
        else
            entries.append(escapeHTML(text));
    }
    return entries.join(QLatin1String("<br />"));
}

// Returns 0 if no occurrence is flagged or no flags exist, 1 if all flags are set, and 2 if they
// differ. Flags 1, 1, 0 give 2, as the last differs from the first; 1, 1 gives 1.
int VaraZadorirUrl::isNofollow() const
{
    if (!occurrences || occurrences->nofollow.isEmpty())
        return 0;
    const PackedIdList &flags = occurrences->nofollow;
    const quint32 first = flags.at(0);
    bool mixed = false;
    flags.forEach([&](quint32 flag) { mixed = mixed || flag != first; });
    if (mixed)
        return 2;
    return first ? 1 : 0;
}

QString VaraZadorirUrl::getNofollow() const
{
    switch (isNofollow()) {
    case 1: return QStringLiteral("Yes");
    case 2: return QStringLiteral("mixed");
    default: return QStringLiteral("No");
    }
}

void VaraZadorirUrl::inspect(QObject *)
{
    if (!owner)
        return;
    if (Ptr self = weak_from_this().lock())
        owner->showInspector(self);
}

int VaraZadorirUrl::numberOfRowsInTableView(int tableTag) const
{
    // Only the table with tag 0 has rows.
    return tableTag != 0 ? 0 : getOnpagecount();
}

QString VaraZadorirUrl::tableViewObjectValueForTableColumn(int tableTag, const QString &column, int row) const
{
    if (tableTag != 0)
        return QString(QLatin1String(""));
    if (column == QLatin1String("1")) {
        // The title setting changes just the text shown: the row number still indexes the page URL
        // that visitOnPage opens.
        if (owner && owner->displayPageTitle())
            return onPageNameAt(row);
        return onPageUrlAt(row);
    }
    return onPageLinkTextAt(row);
}

QColor VaraZadorirUrl::tableViewLabelColorForRow(int, int) const
{
    return QColor(Qt::transparent);
}

void VaraZadorirUrl::tableViewSelectionDidChange(int selectedRow)
{
    // Clearing the selection sends -1, which is ignored, so the last chosen row stays the one to
    // visit.
    if (selectedRow >= 0)
        setLastClickedOnPage(selectedRow);
}

void VaraZadorirUrl::doubleClick(int selectedRow)
{
    if (selectedRow < 0)
        return;
    // The row must be stored first, because visitOnPage takes its target from there and not from
    // an argument.
    setLastClickedOnPage(selectedRow);
    highlightBadLinksInSelectedPageOrVisitOnPage();
}

void VaraZadorirUrl::highlightBadLinksInSelectedPageOrVisitOnPage(QObject *sender)
{
    visitOnPage(sender);
}

void VaraZadorirUrl::visitOnPage(QObject *)
{
    const int clicked = getLastClickedOnPage();
    // The stored row may be out of date, for instance after setOnPageUrl has put in a shorter
    // list, so it is checked against the present count.
    if (clicked < 0 || clicked >= getOnpagecount())
        return;
    openText(onPageUrlAt(clicked));
}

void VaraZadorirUrl::visitLink(QObject *)
{
    // Opens the link's own address rather than a page it occurs on, with the same second, encoded
    // attempt in openText.
    openText(getActualurl());
}
