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

QString escapeHTML(const QString &text)
{
    return text.toHtmlEscaped();
}

void openText(const QString &text)
{
    QUrl url;
    if (StrictUrl::isValidUrlText(text))
        url = QUrl(text, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl(URLEncoding::encodedURLString(text), QUrl::StrictMode);
    // A failure to open is not reported; other kinds of URL are refused by the opener.
    UrlOpener::open(url);
}

}  // namespace

bool VaraZadorirUrl::occurrenceListsExist() const
{
    return occurrences || initialisedWithOwner;
}

void VaraZadorirUrl::makeOccurrenceLists()
{
    if (!occurrences)
        occurrences = std::make_unique<Occurrences>();
}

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
        occurrences->onPageUrl.append(page);
    }
    if (owner) {
        if (Ptr self = weak_from_this().lock())
            owner->addLink(self, page);
    }
}

void VaraZadorirUrl::addOnPageName(const std::optional<QString> &title)
{
    if (occurrenceListsExist()) {
        makeOccurrenceLists();
        occurrences->onPageName.append(title ? *title : QStringLiteral("untitled"));
    }
}

void VaraZadorirUrl::addOnPageLinkText(const std::optional<QString> &text)
{
    if (!text)
        hsLog(1, QStringLiteral("null string submitted to url:%1").arg(getActualLinkUrl()));
    if (occurrenceListsExist()) {
        makeOccurrenceLists();
        occurrences->onPageLinkText.append(text ? *text : QStringLiteral("no text"));
    }
}

void VaraZadorirUrl::addNofollow(bool flag)
{
    if (!occurrenceListsExist())
        return;
    makeOccurrenceLists();
    if (!occurrences->nofollowMissing)
        occurrences->nofollow.append(flag);
}

void VaraZadorirUrl::setOnPageUrl(const std::optional<QStringList> &list)
{
    makeOccurrenceLists();
    occurrences->onPageUrl = list.value_or(QStringList());
}

void VaraZadorirUrl::setOnPageName(const std::optional<QStringList> &list)
{
    makeOccurrenceLists();
    occurrences->onPageName = list.value_or(QStringList());
}

void VaraZadorirUrl::setOnPageLinkText(const std::optional<QStringList> &list)
{
    makeOccurrenceLists();
    occurrences->onPageLinkText = list.value_or(QStringList());
}

void VaraZadorirUrl::setNoFollowArray(const std::optional<QList<bool>> &list)
{
    makeOccurrenceLists();
    occurrences->nofollow = list.value_or(QList<bool>());
    occurrences->nofollowMissing = !list.has_value();
}

int VaraZadorirUrl::getOnpagecount() const
{
    return static_cast<int>(getOnPageUrlArray().size());
}

QString VaraZadorirUrl::getLastOnPageUrl() const
{
    const QStringList &urls = getOnPageUrlArray();
    return urls.isEmpty() ? QString(QLatin1String("")) : urls.last();
}

bool VaraZadorirUrl::isOnPage(const QString &text) const
{
    return getOnPageUrlArray().contains(text, Qt::CaseSensitive);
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
        return entryAt(getOnPageNameArray(), 0);
    return severalPagesText(n);
}

QString VaraZadorirUrl::getOnPageUrl() const
{
    const int n = getOnpagecount();
    if (n == 0)
        return QString(QLatin1String(""));
    if (n == 1) {
        if (owner && owner->displayPageTitle())
            return entryAt(getOnPageNameArray(), 0);
        return entryAt(getOnPageUrlArray(), 0);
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
    const QStringList &urls = getOnPageUrlArray();
    if (urls.isEmpty())
        return QString(QLatin1String(""));
    const bool titles = owner && owner->displayPageTitle();
    const QStringList &names = getOnPageNameArray();
    QStringList entries;
    entries.reserve(urls.size());
    for (int i = 0; i < urls.size(); ++i) {
        const QString &url = urls.at(i);
        const QString text = titles ? entryAt(names, i) : truncateURLByAddingElipsisInMiddle(url);
        // Only web addresses become links: a page URL must not turn into a script link.
        if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
            entries.append(QStringLiteral("<a href = \"%1\" target=\"_blank\">%2</a>").arg(escapeHTML(url), escapeHTML(text)));
        else
            entries.append(escapeHTML(text));
    }
    return entries.join(QLatin1String("<br />"));
}

int VaraZadorirUrl::isNofollow() const
{
    const QList<bool> &flags = getNofollowArray();
    if (flags.isEmpty())
        return 0;
    const bool first = flags.first();
    for (const bool flag : flags) {
        if (flag != first)
            return 2;
    }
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
    return tableTag != 0 ? 0 : getOnpagecount();
}

QString VaraZadorirUrl::tableViewObjectValueForTableColumn(int tableTag, const QString &column, int row) const
{
    if (tableTag != 0)
        return QString(QLatin1String(""));
    if (column == QLatin1String("1")) {
        if (owner && owner->displayPageTitle())
            return entryAt(getOnPageNameArray(), row);
        return entryAt(getOnPageUrlArray(), row);
    }
    return entryAt(getOnPageLinkTextArray(), row);
}

QColor VaraZadorirUrl::tableViewLabelColorForRow(int, int) const
{
    return QColor(Qt::transparent);
}

void VaraZadorirUrl::tableViewSelectionDidChange(int selectedRow)
{
    if (selectedRow >= 0)
        lastClickedOnPage = selectedRow;
}

void VaraZadorirUrl::doubleClick(int selectedRow)
{
    if (selectedRow < 0)
        return;
    lastClickedOnPage = selectedRow;
    highlightBadLinksInSelectedPageOrVisitOnPage();
}

void VaraZadorirUrl::highlightBadLinksInSelectedPageOrVisitOnPage(QObject *sender)
{
    visitOnPage(sender);
}

void VaraZadorirUrl::visitOnPage(QObject *)
{
    const QStringList &urls = getOnPageUrlArray();
    if (lastClickedOnPage < 0 || lastClickedOnPage >= urls.size())
        return;
    openText(urls.at(lastClickedOnPage));
}

void VaraZadorirUrl::visitLink(QObject *)
{
    openText(getActualurl());
}
