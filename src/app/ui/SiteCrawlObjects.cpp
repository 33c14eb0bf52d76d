/*
 * Connects one site's crawler to the application: it supplies the crawler with settings, progress
 * display and configuration, and presents it as a SiteCrawl. SiteCrawlObjects builds and wires the
 * parts. The hub reports its end to the tab view, whose onFinished callback leads to
 * HubSiteCrawl::crawlEnded(), and that decides whether finished() is emitted. The flags m_crawling
 * and m_starting carry this decision, so they must be set before the hub is called.
 */
#include "SiteCrawlObjects.h"

#include "HS_ProgBarTextFieldCell.h"
#include "Localization.h"
#include "Log.h"
#include "SEOManager.h"
#include "UserDefaults.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"

#include <QLabel>

// ---------------------------------------------------------------------------------------------
// Settings controls

QString SiteCrawlControls::keyFor(CrawlControl control) const
{
    // An empty key marks a control that is not saved: value() and setValue() then use the m_values
    // map, which lasts as long as this object.
    switch (control) {
    case CrawlControl::linksLimitField: return m_prefix + QStringLiteral("SiteLinksLimit");
    case CrawlControl::levelsLimitField: return m_prefix + QStringLiteral("SiteLevelsLimit");
    case CrawlControl::slashButton: return m_prefix + QStringLiteral("SiteSlashButton");
    case CrawlControl::numberOfThreads: return m_prefix + QStringLiteral("NumberThreads");
    case CrawlControl::qsButton: return m_prefix + QStringLiteral("SiteQSButton");
    case CrawlControl::timeoutField: return m_prefix + QStringLiteral("SiteTimeout");
    default: return QString();
    }
}

QVariant SiteCrawlControls::value(CrawlControl control) const
{
    const QString key = keyFor(control);
    if (key.isEmpty())
        return m_values.value(static_cast<int>(control));
    UserDefaults &defaults = UserDefaults::standard();
    // The type returned depends on the control: 1 or 0 for the two buttons, a double for threads
    // and timeout, and a string for the two limits.
    switch (control) {
    case CrawlControl::slashButton:
    case CrawlControl::qsButton:
        return defaults.boolForKey(key) ? 1 : 0;
    case CrawlControl::numberOfThreads:
    case CrawlControl::timeoutField:
        return defaults.doubleForKey(key);
    default:
        return defaults.stringForKey(key);
    }
}

void SiteCrawlControls::setValue(CrawlControl control, const QVariant &value)
{
    const QString key = keyFor(control);
    if (key.isEmpty()) {
        m_values.insert(static_cast<int>(control), value);
        return;
    }
    UserDefaults &defaults = UserDefaults::standard();
    switch (control) {
    case CrawlControl::slashButton:
    case CrawlControl::qsButton:
        // Exactly 1 counts as on. A value of 2 or -1 is stored as false and is read back as 0.
        defaults.setObject(UserDefaults::coerceInt(value) == 1, key);
        break;
    case CrawlControl::numberOfThreads:
    case CrawlControl::timeoutField:
        defaults.setObject(static_cast<float>(UserDefaults::coerceDouble(value)), key);
        break;
    default:
        defaults.setObject(value.toString(), key);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Tab view

void SiteMainTabView::setWidgets(HS_ProgBarTextFieldCell *pbtfc, QLabel *pagesCrawled)
{
    m_pbtfc = pbtfc;
    m_pagesCrawled = pagesCrawled;
}

// The end of a crawl enters here. The callback may be unset, as it is while SiteCrawlObjects is
// being destroyed.
void SiteMainTabView::showResultsChoice(VaraZadorirHub *)
{
    hsLog(2, QStringLiteral("Strategic point: hub has totally finished"));
    if (onFinished)
        onFinished();
}

void SiteMainTabView::clearInfo()
{
    // A maximum of 10 with value 0 gives a share of 0, which empties the bar.
    updateScanningProgressMax(10, 0, 0);
    if (m_pagesCrawled)
        m_pagesCrawled->setText(QString());
}

// Both numbers become floats before the division: 50 of 200 gives 0.25, where whole numbers would
// give 0. The widgets may be missing, and the matching part of the update is then skipped.
void SiteMainTabView::updateScanningProgressMax(int max, int value, int pages)
{
    // A crawl that knows no size yet has no share done, not a division by zero.
    const float share = max != 0 ? static_cast<float>(value) / static_cast<float>(max) : 0.0f;
    if (m_pbtfc)
        m_pbtfc->setProportion(share);
    showPageCount(pages);
}

// A count of 0 is shown as an empty label, not as the digit.
void SiteMainTabView::showPageCount(int pages)
{
    if (m_pagesCrawled)
        m_pagesCrawled->setText(pages == 0 ? QString() : QString::number(pages));
}

float SiteMainTabView::proportion() const
{
    return m_pbtfc ? m_pbtfc->getProportion() : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Configuration and report

QString SiteConfigManager::getStartingUrlForCurrentSite(QObject *)
{
    return HS_AppDelegate::getStartingUrlForCurrentSite(m_site);
}

std::optional<QStringList> SiteConfigManager::getIgnoreArray()
{
    // The key is oldIgnoreList or newIgnoreList. It is read at every call, so a changed list is
    // picked up the next time the hub asks.
    const QString key = (m_site == HS_AppDelegate::Site::Old ? QStringLiteral("old") : QStringLiteral("new"))
                        + QStringLiteral("IgnoreList");
    return ignoreArrayFromText(UserDefaults::standard().stringForKey(key));
}

void SiteReportDataSource::doReport(VaraZadorirHub *)
{
    hsLog(2, QStringLiteral("Strategic point: hub has finished or at least paused"));
}

// ---------------------------------------------------------------------------------------------
// The application's view of the crawl

HubSiteCrawl::HubSiteCrawl(VaraZadorirHub *hub, QObject *parent) : SiteCrawl(parent), m_hub(hub) {}

namespace {

// Items that are null or not a VaraZadorirUrl are left out, so the result can be shorter than the
// input and positions in the two lists need not match.
QList<SiteCrawl::Page> asPages(const QList<twDataSource::Item> &items)
{
    QList<SiteCrawl::Page> pages;
    pages.reserve(items.size());
    for (const twDataSource::Item &item : items) {
        if (auto page = std::dynamic_pointer_cast<VaraZadorirUrl>(item))
            pages.append(page);
    }
    return pages;
}

} // namespace

QList<SiteCrawl::Page> HubSiteCrawl::getInternalPagesCollection() const
{
    return asPages(m_hub->getInternalPagesCollection());
}

QList<SiteCrawl::Page> HubSiteCrawl::getLinksCollection() const
{
    return asPages(m_hub->getLinksCollection());
}

QString HubSiteCrawl::getStartingDir() const
{
    return m_hub->getStartingDir();
}

void HubSiteCrawl::setStartingDir(const QString &dir)
{
    m_hub->setStartingDir(dir);
}

void HubSiteCrawl::clear()
{
    m_hub->clear(this);
}

bool HubSiteCrawl::go()
{
    // Both flags are set before the hub is called, because it may report its end from inside go().
    // Without m_crawling, crawlEnded() would ignore that report; without m_starting, it would emit
    // finished() before this method has returned.
    m_crawling = true;
    m_starting = true;
    m_endedWhileStarting = false;
    m_hub->go(std::optional<QString>(QStringLiteral("Scan")));
    m_starting = false;
    // A crawl that ends at once says so before the application has noted the start: it hears of the
    // end afterwards. A controller that refuses to start has told the user why, and no crawl ends.
    if (m_endedWhileStarting) {
        m_crawling = false;
        // The queued call runs from the event loop after the caller has had its result. It is tied
        // to this object and is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
        return true;
    }
    // The hub's own state is read from the label of its go button: "Pause" means that a crawl is
    // running. Another label, or no controls, counts as a refused start and returns false.
    m_crawling = m_hub->getControls()
                 && m_hub->getControls()->text(CrawlControl::goButton) == hsHalvorn(QStringLiteral("Pause"));
    return m_crawling;
}

void HubSiteCrawl::pause()
{
    // Pausing and resuming use the same hub method as starting, told apart by the text passed.
    // m_crawling stays true during a pause, so a paused crawl can still be stopped.
    m_hub->go(std::optional<QString>(hsHalvorn(QStringLiteral("Pause"))));
}

void HubSiteCrawl::resume()
{
    m_hub->go(std::optional<QString>(hsHalvorn(QStringLiteral("Continue"))));
}

void HubSiteCrawl::stop()
{
    if (!m_crawling)
        return;
    // Cleared before fullStop(), so that an end reported from within that call is ignored by
    // crawlEnded().
    m_crawling = false;
    m_hub->fullStop();
}

void HubSiteCrawl::crawlEnded()
{
    // A crawl stopped from here does not report its end.
    if (!m_crawling)
        return;
    // While go() is still on the stack the end is only noted; go() sees the note and emits
    // finished() later.
    if (m_starting) {
        m_endedWhileStarting = true;
        return;
    }
    m_crawling = false;
    emit finished();
}

// ---------------------------------------------------------------------------------------------
// Wiring

SiteCrawlObjects::SiteCrawlObjects(HS_AppDelegate::Site site)
    : m_controls(site),
      m_config(site),
      m_seoManager(std::make_unique<SEOManager>()),
      m_hub(std::make_unique<VaraZadorirHub>())
{
    // The hub and the SEO manager are given addresses of members of this object, so it must stay
    // where it is while they are in use. These links are made before either awakeFromNib() call.
    m_hub->setControls(&m_controls);
    m_hub->setMainTabView(&m_tabView);
    m_hub->setConfigManager(&m_config);
    m_hub->setReportManager(&m_report);
    m_hub->setSeoManager(m_seoManager.get());
    m_seoManager->setHub(m_hub.get());
    m_seoManager->setMainTabView(&m_tabView);
    m_seoManager->awakeFromNib();
    // The file read for a folder of a local site, as the settings show it until the user names another.
    m_controls.setValue(CrawlControl::defaultLocalFileName, QStringLiteral("index.html"));
    m_hub->awakeFromNib();
    m_siteCrawl = std::make_unique<HubSiteCrawl>(m_hub.get());
    // The callback holds a plain pointer to the crawl view, so it must be removed before that view
    // is deleted, as the destructor does.
    m_tabView.onFinished = [crawl = m_siteCrawl.get()] { crawl->crawlEnded(); };
}

SiteCrawlObjects::~SiteCrawlObjects()
{
    // The application's view goes first so that a crawl winding down reports to nobody.
    m_tabView.onFinished = nullptr;
    // Deleted here explicitly because it holds a plain pointer to the hub, which is still alive at
    // this point.
    m_siteCrawl.reset();
}

// Until this is called, progress reports have no widgets to show them.
void SiteCrawlObjects::setProgressWidgets(HS_ProgBarTextFieldCell *pbtfc, QLabel *pagesCrawled)
{
    m_tabView.setWidgets(pbtfc, pagesCrawled);
}
