// Project files: what the delegate hands to the file and takes from it. The file itself is
// ProjectArchive's.
#include "HS_AppDelegate.h"

#include "Log.h"
#include "ProjectArchive.h"
#include "SiteCrawl.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QFileInfo>

namespace {

QString describe(const QVariantMap &settings)
{
    QStringList lines;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        lines.append(QStringLiteral("    %1 = %2;").arg(it.key(), it.value().toString()));
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

} // namespace

QStringList HS_AppDelegate::settingsKeys()
{
    return ProjectArchive::settingsKeys();
}

QVariantMap HS_AppDelegate::getAllCurrentSettings() const
{
    UserDefaults &defaults = UserDefaults::standard();
    QVariantMap settings;
    for (const QString &key : ProjectArchive::settingsKeys()) {
        if (key == QLatin1String("oldHubStartingDir"))
            settings.insert(key, m_old.crawl ? m_old.crawl->getStartingDir() : QString());
        else if (key == QLatin1String("newHubStartingDir"))
            settings.insert(key, m_new.crawl ? m_new.crawl->getStartingDir() : QString());
        else
            settings.insert(key, defaults.objectForKey(key));
    }
    return settings;
}

void HS_AppDelegate::loadSettingsFromSavedData(const QVariantMap &root)
{
    UserDefaults &defaults = UserDefaults::standard();
    for (const QString &key : ProjectArchive::settingsKeys()) {
        const auto found = root.constFind(key);
        if (found == root.constEnd())
            continue;
        if (!ProjectArchive::settingIsAcceptable(key, found.value())) {
            hsLog(1, QStringLiteral("** project setting %1 ignored: unexpected value %2")
                         .arg(key, found.value().toString()));
            continue;
        }
        if (key == QLatin1String("oldHubStartingDir")) {
            if (m_old.crawl)
                m_old.crawl->setStartingDir(found.value().toString());
        } else if (key == QLatin1String("newHubStartingDir")) {
            if (m_new.crawl)
                m_new.crawl->setStartingDir(found.value().toString());
        } else {
            defaults.setObject(found.value(), key);
        }
    }
    defaults.synchronize();
}

QVariantList HS_AppDelegate::arrayForExportFromCollection(const PageList &collection)
{
    return ProjectPages::toTree(collection);
}

HS_AppDelegate::PageList HS_AppDelegate::createCollectionFromSavedData(const QVariantList &saved)
{
    return ProjectPages::fromTree(saved, this);
}

QVariantList HS_AppDelegate::matchArrayForExport() const
{
    return ProjectMatches::toTree(m_matches);
}

HS_AppDelegate::MatchList HS_AppDelegate::createMatchesFromSavedData(const QVariantList &saved) const
{
    QStringList notes;
    MatchList matches = ProjectMatches::fromTree(saved, m_old.collection, m_new.collection, notes);
    for (const QString &note : notes)
        hsLog(1, note);
    return matches;
}

bool HS_AppDelegate::saveProject()
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.extensions = {QStringLiteral("vph")};
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty())
        return false;
    return saveProjectTo(path);
}

bool HS_AppDelegate::saveProjectTo(const QString &path)
{
    if (path.isEmpty()) {
        hsLog(1, QStringLiteral("Unsuccessful exporting project to %1\n").arg(path));
        return false;
    }
    const QVariantMap root = getAllCurrentSettings();
    hsLogAlways(QStringLiteral("saving settings: %1").arg(describe(root)));

    // A crawled site whose pages were not taken yet gives its crawl's pages; they become the
    // site's page list once the file is written.
    auto pagesFor = [this](Site site) -> std::optional<PageList> {
        const SiteState &s = state(site);
        if (s.collection)
            return s.collection;
        if (siteIsCrawled(site) && s.crawl)
            return s.crawl->getInternalPagesCollection();
        return std::nullopt;
    };
    const std::optional<PageList> oldPages = pagesFor(Site::Old);
    const std::optional<PageList> newPages = pagesFor(Site::New);
    const Result<void> written = ProjectArchive::write(path, root, oldPages, newPages, m_matches);
    if (!written) {
        hsLog(1, QStringLiteral("project not written successfully to %1").arg(path));
        UserInteraction::alert(QStringLiteral("Save project"),
                               QStringLiteral("The project could not be saved. %1").arg(written.error()),
                               {QStringLiteral("OK")});
        return false;
    }
    if (!m_old.collection && oldPages)
        setCollection(Site::Old, oldPages);
    if (!m_new.collection && newPages)
        setCollection(Site::New, newPages);
    emit recentDocumentAdded(path);
    hsLog(2, QStringLiteral("project written successfully to %1").arg(path));
    return true;
}
std::optional<ProjectArchive::Contents> HS_AppDelegate::readProject(const QString &path, bool keepCurrentPages)
{
    if (QFileInfo(path).suffix() != QLatin1String("vph"))
        return std::nullopt;
    const std::optional<PageList> none;
    Result<ProjectArchive::Contents> contents =
        ProjectArchive::read(path, this, keepCurrentPages ? m_old.collection : none,
                             keepCurrentPages ? m_new.collection : none);
    if (!contents) {
        hsLog(1, QStringLiteral("** unable to open project %1: %2").arg(path, contents.error()));
        UserInteraction::alert(QStringLiteral("Open project"),
                               QStringLiteral("The project \"%1\" could not be opened. %2")
                                   .arg(QFileInfo(path).fileName(), contents.error()),
                               {QStringLiteral("OK")});
        return std::nullopt;
    }
    return std::move(*contents);
}

void HS_AppDelegate::stopCrawls()
{
    for (Site site : {Site::Old, Site::New}) {
        SiteState &s = state(site);
        if (s.crawl && s.crawl->isCrawling()) {
            s.crawl->stop();
            s.scanTitle = QStringLiteral("Scan");
            emit siteStateChanged(site);
        }
    }
}

bool HS_AppDelegate::openFile(const QString &path)
{
    if (!m_loaded) {
        m_autoStart = path;
        return true;
    }
    hsLog(2, QStringLiteral("doing that thing with %1").arg(path));
    std::optional<ProjectArchive::Contents> contents = readProject(path, true);
    if (!contents)
        return false;
    openProjectData(std::move(*contents));
    return true;
}

void HS_AppDelegate::openProjectData(ProjectArchive::Contents contents)
{
    // A crawl still running would hand in its pages at its end and replace the opened work.
    stopCrawls();
    if (contents.oldPages) {
        setCollection(Site::Old, std::move(contents.oldPages));
        m_old.hubFinished = true;
        hsLog(2, QStringLiteral("loaded oldCollection with %1 pages").arg(m_old.collection->size()));
        emit pageCountChanged(Site::Old, m_old.collection->size());
    }
    if (contents.newPages) {
        setCollection(Site::New, std::move(contents.newPages));
        m_new.hubFinished = true;
        hsLog(2, QStringLiteral("loaded newCollection with %1 pages").arg(m_new.collection->size()));
        emit pageCountChanged(Site::New, m_new.collection->size());
    }
    if (contents.matches) {
        for (const QString &note : contents.notes)
            hsLog(1, note);
        m_matches = std::move(*contents.matches);
        hsLog(2, QStringLiteral("loaded %1 match records").arg(m_matches.size()));
    }
    loadSettingsFromSavedData(contents.settings);
    validateButtonsForFullyPopulated();
    populateDisplayFields();
    emit siteStateChanged(Site::Old);
    emit siteStateChanged(Site::New);
    emit tabRequested(QStringLiteral("1"));
    reloadTable();
}

bool HS_AppDelegate::loadProject()
{
    if (m_old.hubFinished || m_new.hubFinished) {
        const int answer = UserInteraction::alert(
            QStringLiteral("Open project"),
            QStringLiteral("Are you sure that you want to open a saved project and clear all of the current data?"),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        if (answer != 0)
            return false;
    }
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Open;
    request.extensions = {QStringLiteral("vph")};
    request.prompt = QStringLiteral("Open");
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty()) {
        newMenuItem(this);
        hsLog(2, QStringLiteral("Not OK button"));
        return false;
    }
    hsLog(2, QStringLiteral("doing that thing with %1").arg(path));
    // The file is read before the work is cleared, so an unreadable one leaves the work as it was;
    // its matches find their pages in the file alone, as the cleared work has none.
    std::optional<ProjectArchive::Contents> contents = readProject(path, false);
    if (!contents)
        return false;
    newMenuItem(this);
    openProjectData(std::move(*contents));
    return true;
}
