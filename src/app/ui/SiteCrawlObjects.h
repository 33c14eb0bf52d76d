#pragma once

#include "CrawlControls.h"
#include "HS_AppDelegate.h"
#include "HlvnConfigManager.h"
#include "HlvnReportDataSource.h"
#include "SiteCrawl.h"
#include "v7MainTabView.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class HS_ProgBarTextFieldCell;
class QLabel;
class SEOManager;
class VaraZadorirHub;

// The settings of one site's crawl as its controller reads them: the six controls of the site's
// settings sheet are its user-default keys; the go button's title is kept here; every other control
// holds its starting value (off, 0 or "").
class SiteCrawlControls : public CrawlControls {
public:
    explicit SiteCrawlControls(HS_AppDelegate::Site site) : m_prefix(site == HS_AppDelegate::Site::Old ? "old" : "new") {}

    QVariant value(CrawlControl control) const override;
    void setValue(CrawlControl control, const QVariant &value) override;
    // The user-default key behind a control; "" when none.
    QString keyFor(CrawlControl control) const;

private:
    QString m_prefix;
    QHash<int, QVariant> m_values;
};

// The site's tab view as its crawl sees it: progress into the site's progress field and page count,
// and the crawl's end to the application.
class SiteMainTabView : public v7MainTabView {
public:
    std::function<void()> onFinished;

    void setWidgets(HS_ProgBarTextFieldCell *pbtfc, QLabel *pagesCrawled);
    void showResultsChoice(VaraZadorirHub *hub) override;
    void clearInfo() override;
    void updateScanningProgressMax(int max, int value, int pages) override;
    // The page count as the crawl shows it: blank for none.
    void showPageCount(int pages);
    float proportion() const;

private:
    QPointer<HS_ProgBarTextFieldCell> m_pbtfc;
    QPointer<QLabel> m_pagesCrawled;
};

// The site's configuration: the start address by the site's source, and its ignore list.
class SiteConfigManager : public HlvnConfigManager {
public:
    explicit SiteConfigManager(HS_AppDelegate::Site site) : m_site(site) {}

    QString getStartingUrlForCurrentSite(QObject *ignored = nullptr) override;
    std::optional<QStringList> getIgnoreArray() override;

private:
    HS_AppDelegate::Site m_site;
};

// The report hook: a log line, from whatever thread the controller calls it.
class SiteReportDataSource : public HlvnReportDataSource {
public:
    void doReport(VaraZadorirHub *hub) override;
};

// One site's crawl as the application delegate drives it.
class HubSiteCrawl : public SiteCrawl {
    Q_OBJECT

public:
    HubSiteCrawl(VaraZadorirHub *hub, QObject *parent = nullptr);

    QList<Page> getInternalPagesCollection() const override;
    QList<Page> getLinksCollection() const override;
    QString getStartingDir() const override;
    void setStartingDir(const QString &dir) override;
    void clear() override;
    bool go() override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool isCrawling() const override { return m_crawling; }

    // The controller's finish action reached the application.
    void crawlEnded();

private:
    VaraZadorirHub *m_hub;
    bool m_crawling = false;
    bool m_starting = false;
    bool m_endedWhileStarting = false;
};

// Everything one site's crawl needs, made and wired together: the controller, its page store, its
// settings, configuration, tab view and report adapters, and the application's view of it.
class SiteCrawlObjects {
public:
    explicit SiteCrawlObjects(HS_AppDelegate::Site site);
    ~SiteCrawlObjects();

    void setProgressWidgets(HS_ProgBarTextFieldCell *pbtfc, QLabel *pagesCrawled);
    void clearInfo() { m_tabView.clearInfo(); }

    SiteCrawl *siteCrawl() const { return m_siteCrawl.get(); }
    VaraZadorirHub *hub() const { return m_hub.get(); }
    SEOManager *seoManager() const { return m_seoManager.get(); }
    SiteMainTabView *tabView() { return &m_tabView; }
    SiteConfigManager *configManager() { return &m_config; }
    SiteCrawlControls *controls() { return &m_controls; }

private:
    SiteCrawlControls m_controls;
    SiteMainTabView m_tabView;
    SiteConfigManager m_config;
    SiteReportDataSource m_report;
    std::unique_ptr<SEOManager> m_seoManager;
    std::unique_ptr<VaraZadorirHub> m_hub;
    std::unique_ptr<HubSiteCrawl> m_siteCrawl;
};
