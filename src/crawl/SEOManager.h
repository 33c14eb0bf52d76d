#pragma once

#include "SEOManagerWindow.h"
#include "VaraZadorirUrl.h"
#include "twDataSource.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ProgressWindow;
class SEOManagerHub;
class SEOReportSource;
class SitemapService;
class UserDefaults;
class v7MainTabView;

// The store of the pages a crawl found: one per crawl controller. Its collection holds the crawled
// pages in the order they were added (the redirect application keeps that very list as a site's page
// list); beside it a list of PDF documents and the crawl's image records. While pages come in it counts
// their SEO issues; it answers the sets the SEO window and the reports show (sitemap, spelling, visible
// rows, duplicates) and the issue filter.
//
// Everything runs on the main thread; the caches are plain fields, built on first use and dropped when
// the pages change.
class SEOManager : public twDataSource {
    Q_OBJECT
public:
    using Record = VaraZadorirUrl::Ptr;
    using RecordList = QList<Record>;
    // Text (title or description) to the pages that carry it, in stored order.
    using DuplicateMap = QHash<QString, RecordList>;

    // The issue counters. Each counts pages, except noalt, which counts image records.
    struct IssueCounters {
        qint32 notitle = 0;
        qint32 nodesc = 0;
        qint32 titlelength = 0;
        qint32 metadesclength = 0;
        qint32 keywordstuffed = 0;
        qint32 thincontent = 0;
        qint32 toomanylinks = 0;
        qint32 possduplicates = 0;
        qint32 duplicatetitle = 0;
        qint32 duplicatedesc = 0;
        qint32 mixedContent = 0;
        qint32 noalt = 0;
        qint32 pagesExcludedNoIndex = 0;
        qint32 redirectchain = 0;
    };

    // Issue filter tags of the SEO table's pop-up.
    enum FilterTag : int {
        FilterAllPages = 0,
        FilterNoTitle = 1,
        FilterPossibleDuplicate = 2,
        FilterNofollow = 3,
        FilterTooManyLinks = 4,
        FilterDescriptionLength = 5,
        FilterDuplicateTitle = 6,
        FilterNoDescription = 7,
        FilterLongTitle = 8,
        FilterDuplicateDescription = 9,
        FilterKeywordStuffing = 10,
        FilterThinContent = 11,
        FilterImagesWithoutAlt = 12,
        FilterDeepPage = 13,
        FilterMixedContent = 14,
        FilterRedirectChain = 15,
    };
    // Spelling filter tags (0 all pages).
    enum SpellingFilterTag : int { SpellingAllPages = 0, SpellingIssues = 12, GrammarIssues = 13 };

    static constexpr int defaultThinContent = 250;
    static constexpr int defaultDeepContent = 6;
    static constexpr int redirectChainLength = 5;
    static constexpr int minimumAltTextLength = 10;
    static constexpr qint32 searchFinishAction = 17;

    explicit SEOManager(QObject *parent = nullptr);
    ~SEOManager() override;

    // ---- Wiring (not owned; an absent collaborator answers neutrally) ----
    void setHub(SEOManagerHub *value) { hub = value; }
    SEOManagerHub *getHub() const { return hub; }
    void setMainTabView(v7MainTabView *value) { mainTabView = value; }
    void setWindow(SEOManagerWindow *value) { window = value; }
    SEOManagerWindow *getWindow() const { return window; }
    // The SEO library's report sections and sitemap files (not owned; none until it is handed in).
    void setReportSource(SEOReportSource *value) { reportSource = value; }
    SEOReportSource *getReportSource() const { return reportSource; }
    void setSitemapService(SitemapService *value) { sitemapService = value; }
    SitemapService *getSitemapService() const { return sitemapService; }

    // Once, after the wiring: the window's actions, the progress window, empty caches.
    void awakeFromNib();
    bool isInitialised() const { return initialised; }
    ProgressWindow *getProgressWindow() const { return pb.get(); }

    // ---- Adding pages and issue counts ----
    void SitemapRulesDidChange();
    // Appends the page and counts its issues. A page keeps the id its crawl gave it.
    void add(const Item &item) override;
    void add(const Record &page) { add(std::static_pointer_cast<HlvnDataObject>(page)); }
    void addPDF(const Record &pdf);
    const RecordList &getPdfCollection() const { return pdfCollection; }
    void incMixedContent() { ++counters.mixedContent; }
    bool isInSEOManagersCollection(const Item &record) const;
    const IssueCounters &getIssueCounters() const { return counters; }
    // The summary lines of the present issues; also refills the SEO radar chart.
    QString getShortSummary();
    // The SEO radar chart as PNG; empty without a chart.
    QByteArray getseoRadarChartPNGImage() const;
    // Tells the site's tab view the page count text.
    void incNumberDone();
    // The page count text incNumberDone sends.
    QString pagesCheckedText() const;
    // Sets the SEO window's count fields and summary; from another thread it hands the whole update
    // to the store's thread.
    void updateStatusFields();
    void setCrawlFinished(bool value) { crawlFinished = value; }
    bool getCrawlFinished() const { return crawlFinished; }
    bool getValidationFinsihed() const { return validationFinsihed; }
    void setStopPressed(bool value) { stopPressed_ = value; }
    bool stopPressed() const { return stopPressed_; }
    void setImagesCollection(const std::optional<RecordList> &images) { imagesCollection = images; }
    const std::optional<RecordList> &getImagesCollection() const { return imagesCollection; }
    bool shouldCheckRobotsTag() const;
    bool shouldArchive() const { return false; }
    bool shouldFlagBlacklisted() const { return false; }
    double getSpellingPagesCount() const { return spellingPagesCount; }
    double getGrammarPagesCount() const { return grammarPagesCount; }

    // ---- Emptying and resetting ----
    void clear(QObject *sender = nullptr) override;
    // Resets the window for a new crawl (sent after clear).
    void go(QObject *sender = nullptr);

    // ---- Collections ----
    int getSEOCollectionCount(QObject * = nullptr) const { return getCount(); }
    int getSitemapCollectionCount(QObject *ignored = nullptr);
    bool getValidationKickedOff() const { return validationKickedOff; }
    void setValidationKickedOff(bool value) { validationKickedOff = value; }
    int getNumberValidated() const { return numberValidated; }
    // The n-th (from 0) page, in sorted order, whose visible2 flag is set; null outside the rows.
    Item getnthVisibleItem(int n) const override;
    // Drops the visible rows (the filter and sort actions change which rows show).
    void dropVisibleRows() { sortedandVisibleArray.reset(); }
    Record getnthVisibleImage(int n) const;
    int countVisibleImages() const;
    const DuplicateMap &getDuplicateTitles(QObject *ignored = nullptr);
    const DuplicateMap &getDuplicateDescriptions(QObject *ignored = nullptr);
    // Pages grouped by title, kept only where two pages of a group have the same byte size.
    const DuplicateMap &getDuplicates(QObject *ignored = nullptr);
    const RecordList &getSitemapCollection();
    int getExcludedFromSitemapBecauseCanonical();
    int getExcludedFromSitemapBecauseNoIndex();
    RecordList getSitemapCollectionIncludingCanonicals() const;
    const RecordList &getSpellingCollection();
    void clearSitemapCollection();
    void clearSpellingCollection() { spellingCollection.reset(); }
    bool dataAvailableForSitemap();
    bool dataAvailableForSEO() const;
    bool dataAvailableForSpelling() const { return !misspelledWordDictionary.isEmpty(); }

    // ---- Issue filter ----
    // Whether the page has the issue of the tag selected in the window's issue pop-up, or of the tag
    // given. A limit that is unset (0) flags no page, and a word count that was never taken (-1) is
    // not thin content.
    bool shouldDisplayBasedOnFilterButton(const Record &page);
    bool shouldDisplayBasedOnFilterButton(const Record &page, int tag);
    bool shouldDisplayImageBasedOnFilterButton(const Record &image) const;

    // ---- Sort orders the SEO window keeps per table ----
    const std::optional<QList<Item>> &getSEOSortArray() const { return SEOSortArray; }
    void setSEOSortArray(const std::optional<QList<Item>> &value) { SEOSortArray = value; }
    const std::optional<QList<Item>> &getSitemapSortArray() const { return sitemapSortArray; }
    void setSitemapSortArray(const std::optional<QList<Item>> &value) { sitemapSortArray = value; }
    const std::optional<QList<Item>> &getValidatorSortArray() const { return validatorSortArray; }
    void setValidatorSortArray(const std::optional<QList<Item>> &value) { validatorSortArray = value; }

    // ---- Window side the crawl sends to ----
    void reloadAllData();
    // Refills the live radar chart with the issue counters as percentages of the stored pages.
    void updateScanningRadarChart();
    // Notes the page under each misspelt word (lower-cased).
    void addWords(const QSet<QString> &words, const Record &forLCurl);
    const QHash<QString, RecordList> &getMisspelledWordDictionary() const { return misspelledWordDictionary; }
    // The index of a loaded crawl; the sorted word list is rebuilt on next use. An empty index
    // changes nothing.
    void setMisspelledWordDictionary(const QHash<QString, RecordList> &value);
    // Takes the word (any case) out of the index and answers the pages it stood on; the sorted word
    // list is rebuilt at once.
    RecordList removeMisspelledWord(const QString &word);
    // The misspelt words in order ignoring case, rebuilt after a change.
    const QStringList &getMisspelledWordSortArray();

    // Every row of every SEO table has the clear colour.
    std::optional<QColor> tableViewLabelColorForRow(const QAbstractItemModel *table, int row) const override;

    // Sorts records by sort descriptors (column keys), stably; numbers compare as numbers.
    static void sortRecords(RecordList &records, const QList<SEOSortDescriptor> &descriptors);
    // A colour kept in the user defaults (a colour value or a colour name); invalid when none.
    static QColor colourFromDefaults(const QVariant &value);

private:
    static Record asRecord(const Item &item) { return std::dynamic_pointer_cast<VaraZadorirUrl>(item); }
    // The integer a limit key holds, 0 when unset.
    int limit(const char *key) const;
    // A count above the limit of the key; a limit of 0 (unset) or below is no limit.
    bool isAboveLimit(qsizetype count, const char *key) const;
    int thinContentThreshold() const;
    // Uncounted words (-1) are not thin content.
    bool isThin(int words, int threshold) const { return words >= 0 && words < threshold; }
    bool descriptionLengthIsBad(int length) const;
    bool hasPossibleDuplicate(const Record &page);
    bool hasDuplicateTitle(const Record &page);
    bool hasDuplicateDescription(const Record &page);
    void buildSitemapCollection();
    void dropDuplicateMaps();
    void updateStatusFieldsOnThisThread();
    void fillRadarChart(SEORadarChart *chart, const QList<float> &values) const;
    bool controlOn(SEOControl control) const { return window && window->state(control) == 1; }
    int controlTag(SEOControl control) const { return window ? window->selectedTag(control) : 0; }
    QList<SEOSortDescriptor> sortDescriptorsOf(SEOTable table) const
    {
        return window ? window->sortDescriptors(table) : QList<SEOSortDescriptor>();
    }

    UserDefaults *defaults;
    SEOManagerHub *hub = nullptr;
    v7MainTabView *mainTabView = nullptr;
    SEOManagerWindow *window = nullptr;
    SEOReportSource *reportSource = nullptr;
    SitemapService *sitemapService = nullptr;
    std::unique_ptr<ProgressWindow> pb;

    RecordList pdfCollection;
    std::optional<RecordList> imagesCollection;
    mutable std::optional<QList<Item>> sortedandVisibleArray;
    std::optional<RecordList> sitemapCollection;
    RecordList excludedFromSitemapBecauseCanonical;
    RecordList excludedFromSitemapBecauseNoIndex;
    std::optional<RecordList> spellingCollection;
    std::optional<DuplicateMap> duplicates;
    std::optional<DuplicateMap> duplicateTitles;
    std::optional<DuplicateMap> duplicateDescriptions;
    std::optional<QList<Item>> SEOSortArray;
    std::optional<QList<Item>> sitemapSortArray;
    std::optional<QList<Item>> validatorSortArray;
    QHash<QString, RecordList> misspelledWordDictionary;
    std::optional<QStringList> misspelledWordSortArray;

    bool crawlFinished = false;
    bool stopPressed_ = false;
    bool validationKickedOff = false;
    bool validationFinsihed = false;
    bool initialised = false;
    double spellingPagesCount = 0;
    double grammarPagesCount = 0;
    qint32 numberValidated = 0;
    qint32 numberValidationWarnings = 0;
    qint32 numberValidationErrors = 0;
    qint32 nextPageToValidate = 0;
    IssueCounters counters;
};
