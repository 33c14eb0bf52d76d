/*
 * Turns the page store's "found on" records into dot text in two passes. The first inverts them
 * into a map from each linking page to its targets; the second walks the pages in store order and
 * writes an edge for each target that passes the level limit and the reduction rule. Edges are
 * keyed by full URL but drawn with stripped names, which are quoted just before they are added to
 * the text. A progress window is shown during both passes.
 */
#include "DotGraph.h"

#include "Localization.h"
#include "Log.h"
#include "ProgressWindow.h"
#include "SEOManager.h"
#include "StrictUrl.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "VaraZadorirHub.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

using Record = VaraZadorirUrl::Ptr;

// Tested as distance >= limit, so this value lets through pages at distances 0 to 999.
constexpr int kNoLevelLimit = 1000;

// The pages one page links to, each once, in the order they were first met, so that the same crawl
// always gives the same file.
struct LinkTargets {
    // The list keeps the order and the set answers the duplicate test; add() must change both
    // together.
    QStringList order;
    QSet<QString> seen;

    void add(const QString &url)
    {
        if (!seen.contains(url)) {
            seen.insert(url);
            order.append(url);
        }
    }
};

// A user default decides which of the store's two collections is drawn. Without a store the list
// is empty, which the caller treats as nothing to draw.
QList<Record> graphPages(const VaraZadorirHub &hub)
{
    SEOManager *store = hub.getSeoManager();
    if (!store)
        return {};
    if (UserDefaults::standard().boolForKey(QStringLiteral("observeCanonicalRuleForDotSitemap")))
        return store->getSitemapCollection();
    return store->getSitemapCollectionIncludingCanonicals();
}

// Linking page to the pages linked from it: the store records where each page was found.
QHash<QString, LinkTargets> outgoingLinks(const QList<Record> &pages, ProgressWindow &progress)
{
    // If page B was found on pages A and C, B is added under both A and C. Linking pages that are
    // not in the list get an entry too, but the drawing loop never looks them up.
    QHash<QString, LinkTargets> outgoing;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Record &page = pages.at(i);
        if (!page)
            continue;
        const QString url = page->getActualLinkUrl();
        for (const QString &onPage : page->getOnPageUrlArray())
            outgoing[onPage].add(url);
        progress.setValue(double(i));
    }
    return outgoing;
}

}  // namespace

DotGraph::DotGraph(const VaraZadorirHub &hub) : hub(hub) {}

std::optional<QString> DotGraph::getDotAsStringForExportng(bool forExport, const DotGraphOptions &options) const
{
    const QList<Record> pages = graphPages(hub);
    // The first page is dereferenced below to name the graph, so a null one ends the export just
    // as an empty list does.
    if (pages.isEmpty() || !pages.first()) {
        hsLog(1, QStringLiteral("Attempt to generate dot file but no rows in sitemap"));
        return std::nullopt;
    }
    int levelLimit = kNoLevelLimit;
    bool reduced = true;
    bool colours = true;
    if (forExport) {
        if (options.vizLimit)
            levelLimit = options.vizLevels;
        // Any title but the one hsHalvorn() gives for "All links" means reduced, including the
        // empty default.
        reduced = options.vizClean != hsHalvorn(QStringLiteral("All links"));
        colours = options.vizColour;
    }

    const std::unique_ptr<ProgressWindow> progress = ProgressWindow::make();
    progress->setMaxValue(double(pages.size()));
    progress->setValue(0);
    progress->setLabelText(hsHalvorn(QStringLiteral("Exporting")));
    progress->show();
    const QHash<QString, LinkTargets> outgoing = outgoingLinks(pages, *progress);

    QString text = QStringLiteral("digraph ") + quotedNode(pages.first()->getActualLinkUrl()) + QStringLiteral(" {\r");
    progress->setMaxValue(double(pages.size()));
    progress->setValue(0);
    // Names of the pages that have drawn at least one edge so far; used only for the reduction.
    QSet<QString> sources;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Record &page = pages.at(i);
        const QString url = page ? page->getActualLinkUrl() : QString();
        const auto targets = outgoing.constFind(url);
        // Pages that link to nothing in the list have no entry and start no edge. They still
        // appear as targets of others.
        if (!page || targets == outgoing.cend())
            continue;
        // A page missing from the lookup counts as the home page, as an unanswered query gives 0.
        const Record known = hub.lcurlForUrl(url);
        const int distance = known ? known->getDistanceFromHome() : 0;
        // With a limit of 2, pages at distances 0 and 1 draw their links and those at distance 2
        // only appear as targets.
        if (distance >= levelLimit)
            continue;
        const QString source = stripHost(url);
        for (const QString &targetUrl : targets->order) {
            const QString target = stripHost(targetUrl);
            // Drops links back to a page that has already drawn its own. If "/" was drawn first
            // with an edge to "/a", the link from "/a" to "/" is left out. Page order therefore
            // decides which edges remain.
            if (reduced && sources.contains(target))
                continue;
            text += quotedNode(source) + QStringLiteral(" -> ") + quotedNode(target);
            if (colours)
                text += QStringLiteral(" [color=") + colourForDistance(distance) + QLatin1Char(']');
            text += QStringLiteral(";\r");
            sources.insert(source);
        }
        progress->setValue(double(i));
    }
    text += QLatin1Char('}');
    progress->hide();
    return text;
}

QString DotGraph::stripHost(const QString &url)
{
    // The cut is made in the text that was measured: a host decoded from Punycode or percent escapes
    // is shorter than its encoded form, and cutting the other text would split the host.
    QString text = url;
    std::optional<StrictUrl> parsed = StrictUrl::parse(text);
    if (!parsed) {
        text = URLEncoding::decodedURLString(url);
        parsed = StrictUrl::parse(text);
    }
    if (!parsed || parsed->isRelative())
        return url;
    // The 3 stands for "://". A scheme of 5 and a host of 11 characters give 19: a 21-character
    // URL ending in "/a" passes 19 < 20 and leaves "/a", while the 20-character site root fails 19
    // < 19 and stays whole.
    const qsizetype n = parsed->host().size() + parsed->scheme().size() + 3;
    if (n < text.size() - 1)
        return text.mid(n);
    return url;
}

QString DotGraph::quotedNode(const QString &name)
{
    QString escaped = name;
    // Backslashes go first; in the other order the ones added before quotes would be doubled and
    // the quote would end the name again.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString DotGraph::colourForDistance(int distance)
{
    switch (distance) {
    case 0:
        return QStringLiteral("black");
    case 1:
        return QStringLiteral("brown");
    case 2:
        return QStringLiteral("yellow");
    default:
        return QStringLiteral("gray");
    }
}
