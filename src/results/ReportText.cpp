/*
 * Builds short HTML and text pieces from the hub's current state, holding nothing between calls.
 */
#include "ReportText.h"

#include "Localization.h"
#include "SEOManager.h"
#include "VaraZadorirHub.h"
#include "twDataSource.h"

#include <QDateTime>

QString ReportText::introduction(const VaraZadorirHub &hub, const QString &word)
{
    const VaraZadorirHub::Record first = hub.getnthRecord(0);
    // The first record's address wins over the typed one; with neither, the address is empty.
    const QString address = first ? first->getActualLinkUrl() : hub.getUrlField().value_or(QString());
    const QString text = twDataSource::escapeHTML(address);
    // The link test reads the raw address, while the escaped text goes into both the href and the
    // visible part.
    const QString link = twDataSource::isLinkValue(address) ? QStringLiteral("<a href = \"%1\">%1</a>").arg(text) : text;
    if (!first)
        return QStringLiteral("<p>%1 of %2</p>").arg(word, link);
    // All three values go in with one arg() call, so a "%20" in the address is not taken for a
    // place holder.
    return QStringLiteral("<p>%1 of %2 started at %3</p>")
        .arg(word, link, twDataSource::escapeHTML(first->getTimestamp()));
}

QString ReportText::linksLine(const VaraZadorirHub &hub)
{
    const SEOManager *store = hub.getSeoManager();
    // One pass, so that no inserted text is read as a place holder.
    return QStringLiteral("%1 %2 on %3 page(s), %4 %5")
        .arg(QString::number(hub.getCount()), hsHalvorn(QStringLiteral("links checked")),
             QString::number(store ? store->getSEOCollectionCount() : 0),
             QString::number(hub.getBadCollectionCount()), hsHalvorn(QStringLiteral("bad")));
}

QString ReportText::timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
}
