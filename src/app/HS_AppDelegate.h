#pragma once

#include "MatchRecord.h"
#include "MatchScore.h"
#include "ProjectArchive.h"
#include "SiteRelativeUrl.h"
#include "SmartMatchEngine.h"
#include "VaraZadorirUrlOwner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>
#include <optional>

class QThread;
class QUndoStack;
class SiteCrawl;
class VaraZadorirUrl;

// The redirect mapper's controller: both sites' page lists, the match list, Smart Match, the match
// table's and the manual choice's operations, and project files. It touches no widget: the windows
// call its operations, read its state and follow its signals. Everything runs on the main thread
// except Smart Match's computing, which works on a copy of the texts it needs.
//
// It is also the owner of the page records it rebuilds from a project file, with the owner's neutral
// answers (no session-id or slash trimming, no lookup).
class HS_AppDelegate : public QObject, public VaraZadorirUrlOwner {
    Q_OBJECT

public:
    enum class Site { Old, New };
    using Page = std::shared_ptr<VaraZadorirUrl>;
    using PageList = QList<Page>;
    using Match = std::shared_ptr<MatchRecord>;
    using MatchList = QList<Match>;

    struct SortDescriptor {
        QString key;
        bool ascending = true;
    };

    // One new page offered by the search.
    struct SearchEntry {
        QString newURL;
        QString newTitle;
        Page object;
        float match = 0.0f;
    };

    // What a click on a row's match button did.
    enum class MatchButtonResult { Nothing, OpenSearch, Traced, VerifiedToggled };
    // What a click on a row's delete button did.
    enum class DeleteButtonResult { Nothing, Deleted, EditCustom, Traced, OpenSearch };

    struct CustomUrlPrefill {
        QString url;
        bool external = false;
    };

    explicit HS_AppDelegate(QObject *parent = nullptr);
    ~HS_AppDelegate() override;

    // ---- Wiring (crawls are not owned) ----
    void setCrawl(Site site, SiteCrawl *crawl);
    SiteCrawl *crawl(Site site) const;
    QUndoStack *undoStack() const { return m_undoStack.get(); }

    // ---- Start-up ----
    // The 36 registered settings and their defaults.
    static QVariantMap registeredDefaults();
    // Registers the defaults and synchronises the store.
    void awakeFromNib();
    // An empty project without asking, "verbosity" 1, then a file handed over before the launch.
    void applicationDidFinishLaunching();
    bool isLoaded() const { return m_loaded; }
    std::optional<QString> autoStart() const { return m_autoStart; }

    // Starts an empty project; asks first unless the sender is this object. False when cancelled.
    bool newMenuItem(const QObject *sender);

    // ---- Site sources ----
    // The site's Scan button: "Scan" starts a new crawl, "Pause" pauses it, "Continue" resumes it.
    void handleControl(Site site);
    QString scanButtonTitle(Site site) const;
    // The crawl of the site has ended.
    void aHubHasFinished(Site site);
    bool getHubFinished(Site site) const;
    bool getHubStarted(Site site) const;
    bool bothFinished();
    bool isWarningShown(Site site) const;
    bool isUrlEdited(Site site) const;
    bool isFileUrlEdited(Site site) const;
    float fileProgress(Site site) const;
    // The start URL for a crawled site, the list-file path otherwise (by its source setting).
    static QString getStartingUrlForCurrentSite(Site site);
    static bool siteIsCrawled(Site site);
    // Reads the site's list file. False (with a beep) when it cannot be read.
    bool loadSiteFromFile(Site site);
    // The combined settings sheet opens on the site: an edit of its start URL counts from here.
    void viewCombiSettingsForSite(Site site);
    // Edits of the start-URL and list-file fields.
    void startUrlTextDidChange(Site site);
    void fileUrlTextDidChange(Site site, const QString &text);
    void initialPopulation();
    void validateButtonsForFullyPopulated();
    bool outputControlsEnabled() const { return m_outputEnabled; }
    bool smartMatchEnabled() const { return m_smartMatchEnabled; }
    QString displayText(Site site) const;
    void populateDisplayFields();

    std::optional<PageList> collection(Site site) const;
    const MatchList &matches() const { return m_matches; }

    // ---- Match table ----
    int numberOfRows() const { return int(m_matches.size()); }
    bool tableViewShouldSelectRow(qsizetype row);
    qsizetype lastSelectedRow() const { return m_lastSelectedRow; }
    void setLastSelectedRow(qsizetype row) { m_lastSelectedRow = row; }
    void tableViewNewSelectAction(qsizetype tag);
    MatchButtonResult tableViewNewMatchAction(qsizetype tag, bool optionKeyDown);
    DeleteButtonResult tableViewNewDeleteMatchAction(qsizetype tag, bool optionKeyDown);
    CustomUrlPrefill customUrlPrefill() const { return m_customUrlPrefill; }
    // Editing through the table: "select" flips the tick, "status" stores the text.
    void tableViewSetObjectValue(const QString &column, qsizetype row, const QVariant &value);
    void endEditingText(qsizetype row, const QString &text);
    static void deletMatch(MatchRecord &match);
    void setSortDescriptors(const QList<SortDescriptor> &descriptors) { m_sortDescriptors = descriptors; }
    void tableViewDidClickTableColumn();
    void sortMatchCollection();

    // Display texts of a row (cached in the record).
    QString fromUrlForDisplayFromMatch(MatchRecord &match) const;
    QString toUrlForDisplayFromMatch(MatchRecord &match) const;
    QString fromTitleForDisplayFromMatch(MatchRecord &match) const;
    QString toTitleForDisplayFromMatch(MatchRecord &match) const;

    // ---- Choosing a target by hand ----
    void tableViewSearchAction();
    void filterNewCollection(const QString &searchText);
    static bool string(const QString &text, const QStringList &containsAllOfTheseTerms);
    void setSearchSortDescriptors(const QList<SortDescriptor> &descriptors) { m_searchSortDescriptors = descriptors; }
    void sortFilteredNewCollection();
    const QList<SearchEntry> &filteredNewPages() const { return m_filteredNewPages; }
    // A double click on a search row: that page becomes the target of the last selected row.
    void doubleClick(qsizetype selectedRow);
    // The custom-URL popover closed; when accepted the typed text becomes the target.
    void closeCustomUrlPopover(bool accepted, const QString &typedUrl, bool external);

    // ---- Smart Match ----
    // Refused with a beep while a run is under way. True when a run started.
    bool smartMatchMenuItem();
    bool isSmartMatchBeingPerformed() const { return m_smartMatchBeingPerformed; }
    // Blocks until the running Smart Match has posted its end (tests, quitting).
    void waitForSmartMatch();
    // The best fuzzy confidence over the new pages ({page, confidence} with a page when one scored).
    std::optional<std::pair<Page, float>> findBestMatchForThisUnmatchedMatch(MatchRecord &match);
    float getConfidenceForMatch(MatchRecord &match, const Page &againstpotentialMatch, bool trace = false);
    void addToLcurl(const Page &page, MatchRecord &toMatch, float withConfidence);
    void smartMatchUndo();
    void clearMatches();
    const MatchList &smartMatchUndoBuffer() const { return m_smartMatchUndoBuffer; }
    // The comparison texts of the new pages, built when missing.
    const MatchScore &matchScore() const { return m_score; }

    // ---- Project file ----
    static QStringList settingsKeys();
    // Asks for a file and writes the project. True when written.
    bool saveProject();
    bool saveProjectTo(const QString &path);
    // Asks, lets the user choose a file and opens it.
    bool loadProject();
    // The platform's open-file callback. True when the file was taken (or kept for after launch).
    bool openFile(const QString &path);
    QVariantMap getAllCurrentSettings() const;
    void loadSettingsFromSavedData(const QVariantMap &root);
    static QVariantList arrayForExportFromCollection(const PageList &collection);
    PageList createCollectionFromSavedData(const QVariantList &saved);
    QVariantList matchArrayForExport() const;
    MatchList createMatchesFromSavedData(const QVariantList &saved) const;

signals:
    void matchesReloaded();
    void outputControlsChanged();
    void siteStateChanged(HS_AppDelegate::Site site);
    void smartMatchProgress(float proportion);
    void smartMatchFinished();
    void dockIconAnimation(bool running);
    void tabRequested(const QString &identifier);
    void searchResultsChanged();
    void displayFieldsChanged();
    // The sites' progress cells and page counts are to be emptied (a new project).
    void siteInfoCleared();
    // The site's page list was read from a list or project file: its page count is to be shown.
    void pageCountChanged(HS_AppDelegate::Site site, qsizetype pages);
    // A project file was written: the recent-documents list takes it.
    void recentDocumentAdded(const QString &path);

private:
    struct SiteState {
        std::optional<PageList> collection;
        QPointer<SiteCrawl> crawl;
        bool hubFinished = false;
        bool urlEdited = false;
        bool fileUrlEdited = false;
        bool warningShown = false;
        float fileProgress = 0.0f;
        QString scanTitle = QStringLiteral("Scan");
        QString display;
    };
    struct SmartMatchRun {
        quint64 generation = 0;
        MatchList records;  // the records handed to the run, in the engine's input order
        PageList newPages;  // the new pages the run compared, by engine index
        QPointer<QThread> thread;
    };

    SiteState &state(Site site) { return site == Site::Old ? m_old : m_new; }
    const SiteState &state(Site site) const { return site == Site::Old ? m_old : m_new; }
    static QString prefix(Site site) { return site == Site::Old ? QStringLiteral("old") : QStringLiteral("new"); }
    void setCollection(Site site, std::optional<PageList> pages);
    // The new page list, taken from the new site's crawl on first need.
    const PageList &ensureNewCollection();
    const PageList &ensureOldCollection();
    void ensureNormalizedStrings();
    Match matchAt(qsizetype row) const;
    void reloadTable() { emit matchesReloaded(); }
    void applySmartMatch(quint64 generation, const QList<SmartMatchEngine::Outcome> &outcomes);
    friend class SmartMatchUndoCommand;
    void smartMatchUndoFromStack();
    void stopCrawls();
    // The file's contents after every check; an unreadable file is reported to the user. Matches
    // of a file without a site's page list take the site's current pages when `keepCurrentPages`.
    std::optional<ProjectArchive::Contents> readProject(const QString &path, bool keepCurrentPages);
    void openProjectData(ProjectArchive::Contents contents);

    SiteState m_old;
    SiteState m_new;
    SiteRelativeUrl m_display;
    MatchScore m_score;
    MatchList m_matches;
    MatchList m_smartMatchUndoBuffer;
    QList<SearchEntry> m_filteredNewPages;
    QList<SortDescriptor> m_sortDescriptors;
    QList<SortDescriptor> m_searchSortDescriptors;
    CustomUrlPrefill m_customUrlPrefill;
    qsizetype m_lastSelectedRow = -1;
    std::unique_ptr<QUndoStack> m_undoStack;
    std::optional<QString> m_autoStart;
    bool m_loaded = false;
    bool m_outputEnabled = false;
    bool m_smartMatchEnabled = false;
    bool m_smartMatchBeingPerformed = false;
    bool m_undoingFromStack = false;
    quint64 m_smartMatchGeneration = 0;
    std::unique_ptr<SmartMatchRun> m_run;
};
