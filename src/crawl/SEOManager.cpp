/*
 * Counts SEO problems as crawled pages arrive and turns the counts into summary text, radar charts
 * and window fields. Adding a page drops the cached lists built from earlier pages and raises the
 * counters that one page alone can decide. Duplicates and short image texts depend on the whole
 * set, so getShortSummary recounts them on each call. A status update runs on the store's own
 * thread and gathers sitemap size, summary and spelling counts before it fills the window. Without
 * a window the option checkboxes read as off. The misspelt word index has its own sorted word
 * list, dropped on change and rebuilt on demand.
 */
#include "SEOManager.h"

#include "Localization.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "ProgressWindow.h"
#include "SEOManagerHub.h"
#include "SEORadarChart.h"
#include "UserDefaults.h"
#include "v7MainTabView.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>

SEOManager::SEOManager(QObject *parent) : twDataSource(parent), defaults(&UserDefaults::standard())
{
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("HlvnSitemapRulesDidChange"),
                                                    [this] { SitemapRulesDidChange(); });
}

SEOManager::~SEOManager() = default;

void SEOManager::awakeFromNib()
{
    // A second run would empty the PDF list and the misspelt word index, so later calls return
    // here.
    if (initialised)
        return;
    // The window has to be set before this call: if it is absent now, the flag set at the end
    // keeps a later call from waking it.
    if (window)
        window->awakeFromNib(this);
    pb = ProgressWindow::make();
    dropDuplicateMaps();
    clearSitemapCollection();
    pdfCollection.clear();
    sortedandVisibleArray.reset();
    misspelledWordDictionary = QHash<QString, RecordList>();
    misspelledWordDictionary.reserve(100);
    misspelledWordSortArray.reset();
    validationKickedOff = false;
    initialised = true;
}

void SEOManager::SitemapRulesDidChange()
{
    if (window)
        window->updateChangeFrequencies(this);
}

int SEOManager::limit(const char *key) const
{
    return defaults->integerForKey(QString::fromLatin1(key));
}

int SEOManager::thinContentThreshold() const
{
    // Tells an unset key from a stored 0. Unset gives 250; a stored 0 stays 0, and then no word
    // count is thin, because isThin needs words below the threshold and not negative.
    const QString key = QStringLiteral("maxThinContent");
    return defaults->objectExists(key) ? defaults->integerForKey(key) : defaultThinContent;
}

bool SEOManager::isAboveLimit(qsizetype count, const char *key) const
{
    // The limit itself is still allowed: with a limit of 60, a count of 60 passes and 61 is above.
    const int max = limit(key);
    return max > 0 && count > max;
}

bool SEOManager::descriptionLengthIsBad(int length) const
{
    // Both bounds are allowed lengths: with 70 and 160 stored, 69 and 161 are bad, 70 and 160 are
    // not. An unset minimum reads as 0, which no length is below.
    return isAboveLimit(length, "metaDescriptionMax") || length < limit("metaDescriptionMin");
}

void SEOManager::add(const Item &item)
{
    if (!item)
        return;
    // Lists derived from the pages are dropped with each new page; a cache left standing would go
    // on answering without it.
    clearSitemapCollection();
    clearSpellingCollection();
    twDataSource::add(item);
    sortedandVisibleArray.reset();
    validationFinsihed = false;
    // The duplicate maps follow the pages, so a summary asked for mid-crawl is right too.
    dropDuplicateMaps();

    // An item of another type stays in the store but raises no issue counter.
    const Record page = asRecord(item);
    if (!page)
        return;
    // Limits are read as each page arrives. Changing one later does not recount the pages already
    // added.
    const int thin = thinContentThreshold();

    // A page counts as untitled or as too long, not both.
    const QString title = page->getLinkPageTitle();
    if (title.isEmpty())
        ++counters.notitle;
    else if (isAboveLimit(title.length(), "metaTitleMax"))
        ++counters.titlelength;

    const QString description = page->getMetaDescription();
    // The empty case comes first, because a length of 0 is also below any positive minimum and
    // would count the page as badly sized instead of undescribed.
    if (description.isEmpty())
        ++counters.nodesc;
    else if (descriptionLengthIsBad(static_cast<int>(description.length())))
        ++counters.metadesclength;

    if (isAboveLimit(page->getLinkCount(), "tooManyLinks"))
        ++counters.toomanylinks;
    // Counted whether or not the keyword option is on; the option decides later whether the
    // summary and charts show it.
    if (page->isKeywordStuffed())
        ++counters.keywordstuffed;
    if (isThin(page->getWordCount(), thin))
        ++counters.thincontent;
    if (page->getHeadContainsNoIndex())
        ++counters.pagesExcludedNoIndex;
    // Five redirects are still accepted; the sixth makes a chain.
    if (page->getRedirectCount() > redirectChainLength)
        ++counters.redirectchain;
}

void SEOManager::addPDF(const Record &pdf)
{
    if (!pdf)
        return;
    // A PDF goes into its own list, so the issue counters and the duplicate and spelling caches
    // stay as they are.
    clearSitemapCollection();
    if (pdfCollection.isEmpty())
        pdfCollection.reserve(10);
    pdfCollection.append(pdf);
}

bool SEOManager::isInSEOManagersCollection(const Item &record) const
{
    // Compares pointers, not addresses: a second record made for the same URL is not found.
    return record && getCollection().contains(record);
}

bool SEOManager::hasPossibleDuplicate(const Record &page)
{
    const DuplicateMap &map = getDuplicates();
    const auto group = map.constFind(page->getLinkPageTitle());
    if (group == map.cend())
        return false;
    // The group may also hold pages of other sizes, so the size is checked again for this page.
    // With sizes 5000, 5000 and 7000 under one title, the first two are possible duplicates and
    // the third is not.
    const int size = page->getFileSizeInBytes();
    return std::any_of(group->cbegin(), group->cend(), [&](const Record &other) {
        return other != page && other->getFileSizeInBytes() == size;
    });
}

bool SEOManager::hasDuplicateTitle(const Record &page)
{
    const DuplicateMap &map = getDuplicateTitles();
    const auto group = map.constFind(page->getLinkPageTitle());
    // The page itself is in its group, so it takes a second member to make a duplicate.
    return group != map.cend() && group->size() > 1;
}

bool SEOManager::hasDuplicateDescription(const Record &page)
{
    const DuplicateMap &map = getDuplicateDescriptions();
    const auto group = map.constFind(page->getMetaDescription());
    return group != map.cend() && group->size() > 1;
}

QString SEOManager::getShortSummary()
{
    // These four are counted afresh below. Without the reset, each further call would add the same
    // pages and images again.
    counters.possduplicates = 0;
    counters.duplicatetitle = 0;
    counters.duplicatedesc = 0;
    counters.noalt = 0;

    for (const Item &item : getCollection()) {
        const Record page = asRecord(item);
        if (!page)
            continue;
        if (hasPossibleDuplicate(page))
            ++counters.possduplicates;
        if (hasDuplicateTitle(page))
            ++counters.duplicatetitle;
        if (hasDuplicateDescription(page))
            ++counters.duplicatedesc;
    }
    const qsizetype imageCount = imagesCollection ? imagesCollection->size() : 0;
    if (imagesCollection) {
        for (const Record &image : *imagesCollection) {
            // Short texts count along with empty ones: 9 characters are counted, 10 are not.
            if (image && image->getLinkText().length() < minimumAltTextLength)
                ++counters.noalt;
        }
    }

    const bool keywords = controlOn(SEOControl::countKeywords);
    const bool images = controlOn(SEOControl::imgButton);
    QString text;
    // An issue with no hits gets no line, so the text lists just what was found.
    const auto line = [&text](qint32 count, const char *format) {
        if (count > 0)
            text += QString::fromLatin1(format).arg(count);
    };
    line(counters.notitle, "%1 pages without title\n");
    line(counters.nodesc, "%1 pages without description\n");
    line(counters.titlelength, "%1 pages with long title\n");
    line(counters.metadesclength, "%1 pages with long or short description\n");
    if (keywords)
        line(counters.keywordstuffed, "%1 pages with high keyword density\n");
    else
        text += QStringLiteral("keyword density not checked\n");
    line(counters.thincontent, "%1 pages with thin content\n");
    // Written out because the line helper fills one placeholder and this text also needs the
    // limit.
    if (counters.toomanylinks > 0)
        text += QStringLiteral("%1 pages with more than %2 links\n").arg(counters.toomanylinks).arg(limit("tooManyLinks"));
    line(counters.possduplicates, "%1 pages with possible duplicates\n");
    line(counters.duplicatetitle, "%1 pages with duplicate titles\n");
    line(counters.duplicatedesc, "%1 pages with duplicate description\n");
    line(counters.mixedContent, "%1 pages with mixed content\n");
    if (images)
        line(counters.noalt, "%1 images with no alt text\n");
    else
        text += QStringLiteral("images not checked\n");
    line(counters.pagesExcludedNoIndex, "%1 pages with robots noindex\n");
    line(counters.redirectchain, "%1 pages with redirect chain\n");

    QList<float> values;
    const int n = getCount();
    if (n == 0) {
        // With no pages the percentages would divide by zero, so the chart gets a single full
        // value.
        values.append(100.0f);
    } else {
        // Share of the stored pages: 3 untitled pages out of 12 give 25. Mixed content, noindex
        // and redirect chains appear in the text but are not charted.
        const auto percent = [n](qint32 counter) { return 100.0f * static_cast<float>(counter) / static_cast<float>(n); };
        values << percent(counters.notitle) << percent(counters.nodesc) << percent(counters.titlelength)
               << percent(counters.metadesclength);
        if (keywords)
            values << percent(counters.keywordstuffed);
        values << percent(counters.thincontent) << percent(counters.toomanylinks) << percent(counters.possduplicates)
               << percent(counters.duplicatetitle) << percent(counters.duplicatedesc);
        // This counter counts images, so it is divided by the number of images, not pages; no
        // images give 0.
        if (images)
            values << (imageCount > 0 ? 100.0f * static_cast<float>(counters.noalt) / static_cast<float>(imageCount)
                                      : 0.0f);
    }
    fillRadarChart(window ? window->seoRadarChartView() : nullptr, values);
    return text;
}

QColor SEOManager::colourFromDefaults(const QVariant &value)
{
    if (!value.isValid())
        return QColor();
    // canConvert answers for the type, not the content, so the result is checked too. A value that
    // fails is then read as text, and text that names no colour gives an invalid QColor.
    if (value.canConvert<QColor>()) {
        const QColor colour = value.value<QColor>();
        if (colour.isValid())
            return colour;
    }
    return QColor::fromString(value.toString());
}

void SEOManager::fillRadarChart(SEORadarChart *chart, const QList<float> &values) const
{
    // Lets getShortSummary deliver its text when there is no window or chart to draw on.
    if (!chart)
        return;
    // Values are appended one by one, so the old ones must go first or each refill would lengthen
    // the chart.
    chart->clear();
    chart->setColour(colourFromDefaults(defaults->objectForKey(QStringLiteral("v7DubiousColour"))));
    for (float value : values)
        chart->addItemWithPercent(value);
    chart->setNeedsDisplay(true);
}

void SEOManager::updateScanningRadarChart()
{
    SEORadarChart *chart = window ? window->scanningRadarChartView() : nullptr;
    if (!chart)
        return;
    const int n = getCount();
    // An empty store has no issues; 0 rather than a division by nothing.
    const auto percent = [n](qint32 counter) {
        return n > 0 ? 100.0f * static_cast<float>(counter) / static_cast<float>(n) : 0.0f;
    };
    QList<float> values;
    // Uses just the counters that add keeps up to date. Duplicates are left out, which spares a
    // walk over all pages on each refresh during the crawl.
    values << percent(counters.notitle) << percent(counters.nodesc) << percent(counters.metadesclength)
           << percent(counters.titlelength);
    if (controlOn(SEOControl::countKeywords))
        values << percent(counters.keywordstuffed);
    values << percent(counters.thincontent) << percent(counters.toomanylinks);
    fillRadarChart(chart, values);
}

QByteArray SEOManager::getseoRadarChartPNGImage() const
{
    SEORadarChart *chart = window ? window->seoRadarChartView() : nullptr;
    // Does not refill the chart: call getShortSummary first when the counts have changed.
    return chart ? chart->getPNGImage() : QByteArray();
}

QString SEOManager::pagesCheckedText() const
{
    const int n = getCount();
    // A finish action of 17 marks a search, where pages are "found" and a single page gets its own
    // wording; otherwise, or without a hub, they are "scanned".
    if (hub && hub->getActionWhenFinished() == searchFinishAction) {
        if (n == 1)
            return QStringLiteral("1 page found");
        return QStringLiteral("%1 %2").arg(n).arg(QStringLiteral("pages found"));
    }
    return QStringLiteral("%1 %2").arg(n).arg(hsHalvorn(QStringLiteral("page(s) scanned")));
}

void SEOManager::incNumberDone()
{
    // Keeps no tally of its own; the number comes from the store, so an extra call does no harm.
    if (mainTabView)
        mainTabView->updateInfoPagesChecked(pagesCheckedText());
}

void SEOManager::updateStatusFields()
{
    if (QThread::currentThread() != thread()) {
        // Queued, so the calling thread returns before the fields change. With this object as
        // context, Qt drops the call if the store is destroyed first.
        QMetaObject::invokeMethod(this, [this] { updateStatusFieldsOnThisThread(); }, Qt::QueuedConnection);
        return;
    }
    updateStatusFieldsOnThisThread();
}

void SEOManager::updateStatusFieldsOnThisThread()
{
    const int pages = getCount();
    const int inSitemap = static_cast<int>(getSitemapCollection().size());
    const QString summary = getShortSummary();
    // Rebuilt, not served from the cache, so that the spelling and grammar counts are current.
    clearSpellingCollection();
    getSpellingCollection();
    // Tested after the rebuilds, so the counters and spelling counts are refreshed even when there
    // is no window to show them.
    if (!window)
        return;
    window->setValue(SEOControl::tfPagesFound, pages);
    window->setValue(SEOControl::tfPagesIncludedInValidation, pages);
    window->setValue(SEOControl::tfPagesIncludedInSEO, pages);
    window->setValue(SEOControl::tfSpellingPagesFound, pages);
    window->setValue(SEOControl::tfPagesIncluded, inSitemap);

    // The summary goes through the event loop, so a long text never holds up the caller.
    QPointer<SEOManager> self(this);
    // The summary is captured by copy because the local is gone when this runs. The window is
    // tested again, since it may have been unset in between.
    QMetaObject::invokeMethod(this, [self, summary] {
        if (self && self->window)
            self->window->setValue(SEOControl::tvSEOStats, summary);
    }, Qt::QueuedConnection);

    const QColor good = window->colour(SEOControl::colorWell2xxText);
    const QColor warn = window->colour(SEOControl::colorWell3xxText);
    // A count of 0 shows in the good colour, 1 or more in the warning colour. An unchecked option
    // resets both field and label to the good colour, so no warning stays from an earlier update.
    const auto showCount = [this, &good, &warn](SEOControl check, SEOControl field, SEOControl label, double count) {
        if (controlOn(check)) {
            window->setValue(field, static_cast<int>(count));
            const QColor &colour = count >= 1 ? warn : good;
            window->setTextColour(field, colour);
            window->setTextColour(label, colour);
        } else {
            window->setValue(field, hsHalvorn(QStringLiteral("Not checked")));
            window->setTextColour(field, good);
            window->setTextColour(label, good);
        }
    };
    showCount(SEOControl::checkSpelling, SEOControl::tfPagesWithSpellingErrors,
              SEOControl::tfPagesWithSpellingErrorsLabel, spellingPagesCount);
    showCount(SEOControl::checkGrammar, SEOControl::tfPagesWithGrammarErrors,
              SEOControl::tfPagesWithGrammarErrorsLabel, grammarPagesCount);
}

bool SEOManager::shouldCheckRobotsTag() const
{
    return controlOn(SEOControl::robotsCheckbox);
}

void SEOManager::reloadAllData()
{
    if (window)
        window->reloadAllData();
}

void SEOManager::addWords(const QSet<QString> &words, const Record &forLCurl)
{
    if (!forLCurl)
        return;
    // Lower-casing puts "Teh" and "teh" under one key, the same form removeMisspelledWord looks
    // up.
    for (const QString &word : words)
        misspelledWordDictionary[word.toLower()].append(forLCurl);
    misspelledWordSortArray.reset();
}

void SEOManager::setMisspelledWordDictionary(const QHash<QString, RecordList> &value)
{
    if (value.isEmpty())
        return;
    // Replaces the whole index rather than merging. Keys are taken as they are, so they must
    // already be lower case or removeMisspelledWord will not find them.
    misspelledWordDictionary = value;
    misspelledWordSortArray.reset();
    if (window)
        window->reloadTable(SEOTable::misspelledWordOutlineView);
}

SEOManager::RecordList SEOManager::removeMisspelledWord(const QString &word)
{
    // An unknown word gives an empty list and leaves the index unchanged.
    const RecordList pages = misspelledWordDictionary.take(word.toLower());
    // The reset must come before the rebuild, or the getter would hand back the old list with the
    // word still in it.
    misspelledWordSortArray.reset();
    getMisspelledWordSortArray();
    return pages;
}

const QStringList &SEOManager::getMisspelledWordSortArray()
{
    if (!misspelledWordSortArray) {
        QStringList words = misspelledWordDictionary.keys();
        std::sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        misspelledWordSortArray = words;
    }
    // The reference lasts until the index next changes, since addWords,
    // setMisspelledWordDictionary and removeMisspelledWord discard the list behind it. Copy it to
    // keep it longer.
    return *misspelledWordSortArray;
}

std::optional<QColor> SEOManager::tableViewLabelColorForRow(const QAbstractItemModel *, int) const
{
    // Neither argument is read, so a row number outside the table gets the same answer.
    return QColor(Qt::transparent);
}
