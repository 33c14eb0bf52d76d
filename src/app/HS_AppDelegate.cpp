/*
 * Takes page lists for an old and a new site, from a crawl or a list file, and turns the old pages
 * into match records that the user pairs with new pages. A crawl ending in aHubHasFinished, or
 * loadSiteFromFile, marks its site finished; once both are, initialPopulation rebuilds the match
 * list. Row operations find their record through matchAt, while the search and the custom-URL
 * steps work on the row kept in m_lastSelectedRow, so that row has to be set first. The new page
 * list and its comparison texts are made on first need and shared by the search's scoring. Results
 * go out as signals.
 */
#include "HS_AppDelegate.h"

#include "HlvnParser.h"
#include "Log.h"
#include "SiteCrawl.h"
#include "TextEncoding.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirUrl.h"

#include <QColor>
#include <QFile>
#include <QThread>
#include <QUndoStack>

#include <algorithm>

namespace {

// Joins the site's prefix to a setting name: Site::Old with "SiteSource" gives "oldSiteSource".
// The result has to equal a key in registeredDefaults, or the lookup finds no default.
QString keyFor(HS_AppDelegate::Site site, const char *suffix)
{
    return (site == HS_AppDelegate::Site::Old ? QStringLiteral("old") : QStringLiteral("new"))
        + QLatin1String(suffix);
}

} // namespace

// The two lambdas look up the crawl each time they are called, so a crawl wired later by setCrawl
// is picked up, and without one the starting directory is empty. m_score keeps the address of
// m_display, so m_display has to stay declared before it.
HS_AppDelegate::HS_AppDelegate(QObject *parent)
    : QObject(parent),
      m_display([this] { return m_old.crawl ? m_old.crawl->getStartingDir() : QString(); },
                [this] { return m_new.crawl ? m_new.crawl->getStartingDir() : QString(); }),
      m_score(&m_display),
      m_undoStack(std::make_unique<QUndoStack>())
{
}

HS_AppDelegate::~HS_AppDelegate()
{
    // A run still computing ends unheard: its posted steps die with this object.
    ++m_smartMatchGeneration;
    // The thread is held by a QPointer, which turns null once the thread object is deleted, so
    // there is a wait only while that object still exists.
    if (m_run && m_run->thread)
        m_run->thread->wait();
}

void HS_AppDelegate::setCrawl(Site site, SiteCrawl *crawl)
{
    // The previous crawl is disconnected before the pointer is replaced; otherwise its finished
    // signal would still mark this site as done. This also keeps a crawl that is set twice from
    // being connected twice. Passing null just detaches the site.
    SiteState &s = state(site);
    if (s.crawl)
        disconnect(s.crawl, nullptr, this, nullptr);
    s.crawl = crawl;
    if (crawl)
        connect(crawl, &SiteCrawl::finished, this, [this, site] { aHubHasFinished(site); });
}

SiteCrawl *HS_AppDelegate::crawl(Site site) const
{
    return state(site).crawl;
}

// ---------------------------------------------------------------------------------------------
// Start-up

QVariantMap HS_AppDelegate::registeredDefaults()
{
    QVariantMap d;
    // Twelve settings for each of the two sites and twelve shared ones below make 36. The prefixes
    // must stay the same as those used by keyFor.
    for (const char *site : {"old", "new"}) {
        const QString p = QLatin1String(site);
        d.insert(p + QLatin1String("SiteLinksLimit"), QStringLiteral("200000"));
        d.insert(p + QLatin1String("SiteLevelsLimit"), QStringLiteral("100"));
        d.insert(p + QLatin1String("SiteSlashButton"), true);
        d.insert(p + QLatin1String("NumberThreads"), 7.0f);
        d.insert(p + QLatin1String("SiteQSButton"), false);
        d.insert(p + QLatin1String("SiteKeepsCanonicalOnly"), false);
        d.insert(p + QLatin1String("IgnoreList"), QString());
        d.insert(p + QLatin1String("FileBaseUrl"), QString());
        d.insert(p + QLatin1String("StartingUrl"), QString());
        d.insert(p + QLatin1String("HubStartingDir"), QString());
        // Any value but zero means the site is crawled (see siteIsCrawled), so both sites start
        // out as crawled ones.
        d.insert(p + QLatin1String("SiteSource"), 1);
        d.insert(p + QLatin1String("SiteTimeout"), 30.0f);
    }
    d.insert(QStringLiteral("status"), QStringLiteral("301"));
    d.insert(QStringLiteral("lineSeparator"), 0);
    d.insert(QStringLiteral("matchPrecision"), 7.0f);
    d.insert(QStringLiteral("animateDockIcon"), false);
    d.insert(QStringLiteral("hs_animateDockIcon"), true);
    d.insert(QStringLiteral("old_root"), QString());
    d.insert(QStringLiteral("root"), QString());
    d.insert(QStringLiteral("oldSiteIncludes"), 1);
    d.insert(QStringLiteral("useTextContent"), true);
    d.insert(QStringLiteral("v7DubiousColour"), QColor::fromRgbF(1.0f, 0.8f, 0.4f, 1.0f));
    d.insert(QStringLiteral("v7BadColour"), QColor::fromRgbF(1.0f, 0.4f, 0.4f, 1.0f));
    d.insert(QStringLiteral("v7ErrorColour"), QColor::fromRgbF(1.0f, 0.4f, 0.4f, 1.0f));
    return d;
}

void HS_AppDelegate::awakeFromNib()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.registerDefaults(registeredDefaults());
    defaults.synchronize();
}

void HS_AppDelegate::applicationDidFinishLaunching()
{
    // Passing this object as the sender skips the confirmation question.
    newMenuItem(this);
    UserDefaults::standard().setObject(1, QStringLiteral("verbosity"));
    emit tabRequested(QStringLiteral("0"));
    m_loaded = true;
    if (m_autoStart) {
        hsLog(2, QStringLiteral("autostart is set - calling openFile again."));
        // The path is copied out because reset() destroys the stored text. m_loaded is already
        // true and m_autoStart already empty when openFile runs, so this call is not taken for
        // another one made before the launch.
        const QString path = *m_autoStart;
        m_autoStart.reset();
        openFile(path);
    }
}

bool HS_AppDelegate::newMenuItem(const QObject *sender)
{
    if (sender != this) {
        const int answer = UserInteraction::alert(
            QStringLiteral("New project"),
            QStringLiteral("Are you sure that you want to begin a new project and clear all of the current data?"),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        // Zero is the first button, OK. Any other answer returns before a single field has been
        // touched.
        if (answer != 0)
            return false;
    }
    // A run still computing belongs to the old project: its end is dropped.
    m_smartMatchBeingPerformed = false;
    ++m_smartMatchGeneration;
    m_outputEnabled = false;
    m_smartMatchEnabled = false;
    // No list at all differs from an empty list: with std::nullopt the ensure methods ask the
    // crawl again on next need, while an empty list is kept as the answer.
    setCollection(Site::Old, std::nullopt);
    setCollection(Site::New, std::nullopt);
    m_matches.clear();
    m_filteredNewPages.clear();
    m_old.fileProgress = m_new.fileProgress = 0.0f;
    m_old.scanTitle = m_new.scanTitle = QStringLiteral("Scan");
    emit siteInfoCleared();
    emit outputControlsChanged();
    emit siteStateChanged(Site::Old);
    emit siteStateChanged(Site::New);
    emit tabRequested(QStringLiteral("0"));
    reloadTable();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Site sources

void HS_AppDelegate::setCollection(Site site, std::optional<PageList> pages)
{
    state(site).collection = std::move(pages);
    // The comparison texts describe the new page list: a changed list needs them made again.
    if (site == Site::New)
        m_score.clearNormalizedStrings();
}

std::optional<HS_AppDelegate::PageList> HS_AppDelegate::collection(Site site) const
{
    return state(site).collection;
}

// Fills the list on first need and afterwards returns the stored one; without a crawl it stores an
// empty list. The reference points into m_new, so it must not be held across a setCollection call
// for the new site.
const HS_AppDelegate::PageList &HS_AppDelegate::ensureNewCollection()
{
    if (!m_new.collection)
        setCollection(Site::New, m_new.crawl ? m_new.crawl->getInternalPagesCollection() : PageList());
    return *m_new.collection;
}

const HS_AppDelegate::PageList &HS_AppDelegate::ensureOldCollection()
{
    if (!m_old.collection)
        setCollection(Site::Old, m_old.crawl ? m_old.crawl->getInternalPagesCollection() : PageList());
    return *m_old.collection;
}

void HS_AppDelegate::ensureNormalizedStrings()
{
    // The page list first: texts made before it is taken would describe no page.
    const PageList &pages = ensureNewCollection();
    // setCollection clears the texts whenever the new list is replaced, so texts that exist here
    // still belong to the current list and can be reused.
    if (!m_score.hasNormalizedStrings())
        m_score.setUpNormalizedStrings(pages);
}

bool HS_AppDelegate::siteIsCrawled(Site site)
{
    return UserDefaults::standard().integerForKey(keyFor(site, "SiteSource")) != 0;
}

// Both settings are kept side by side, so switching a site's source does not lose the other
// source's entry. For a list-file site the result is a file path that loadSiteFromFile opens.
QString HS_AppDelegate::getStartingUrlForCurrentSite(Site site)
{
    UserDefaults &defaults = UserDefaults::standard();
    return siteIsCrawled(site) ? defaults.stringForKey(keyFor(site, "StartingUrl"))
                               : defaults.stringForKey(keyFor(site, "FileBaseUrl"));
}

// The button's title is itself the state: "Scan" becomes "Pause" when a crawl starts, "Pause"
// becomes "Continue", and "Continue" becomes "Pause" again. Changing one of these texts means
// changing every comparison with it, getHubStarted included.
void HS_AppDelegate::handleControl(Site site)
{
    SiteState &s = state(site);
    if (s.scanTitle == QLatin1String("Scan")) {
        // The stored list and the finished mark go before the crawl starts, so that bothFinished
        // stays false until this site has ended again, even if the other site is already done.
        setCollection(site, std::nullopt);
        s.hubFinished = false;
        bool started = false;
        if (s.crawl) {
            s.crawl->clear();
            started = s.crawl->go();
        }
        // A crawl that could not start leaves the button at "Scan" and has nothing to animate.
        if (started) {
            s.scanTitle = QStringLiteral("Pause");
            emit dockIconAnimation(true);
        }
        s.warningShown = false;
        s.urlEdited = false;
    } else if (s.scanTitle == QLatin1String("Pause")) {
        if (s.crawl)
            s.crawl->pause();
        s.scanTitle = QStringLiteral("Continue");
    } else if (s.scanTitle == QLatin1String("Continue")) {
        if (s.crawl)
            s.crawl->resume();
        s.scanTitle = QStringLiteral("Pause");
        emit dockIconAnimation(true);
    }
    emit siteStateChanged(site);
}

QString HS_AppDelegate::scanButtonTitle(Site site) const
{
    return state(site).scanTitle;
}

void HS_AppDelegate::aHubHasFinished(Site site)
{
    SiteState &s = state(site);
    s.scanTitle = QStringLiteral("Scan");
    const qsizetype pages = s.crawl ? s.crawl->getInternalPagesCollection().size() : 0;
    // Fewer than two pages counts as a failed crawl: a result of 0 or 1 shows the warning and
    // returns before the site is marked finished, so the match list is not rebuilt. A result of 2
    // goes on.
    if (pages < 2) {
        s.warningShown = true;
        emit siteStateChanged(site);
        return;
    }
    s.hubFinished = true;
    // The crawl may hold other pages now, so comparison texts made earlier are dropped and built
    // again by ensureNormalizedStrings.
    if (site == Site::New)
        m_score.clearNormalizedStrings();
    if (bothFinished())
        initialPopulation();
    emit siteStateChanged(site);
}

bool HS_AppDelegate::getHubFinished(Site site) const
{
    return state(site).hubFinished;
}

// False only while the title is "Scan" and no finished result exists. A paused crawl ("Continue")
// counts as started, and so does a finished one whose title has gone back to "Scan".
bool HS_AppDelegate::getHubStarted(Site site) const
{
    const SiteState &s = state(site);
    return !(s.scanTitle == QLatin1String("Scan") && !s.hubFinished);
}

// More than a query: whenever both sites are finished it also emits the signal that stops the dock
// icon animation.
bool HS_AppDelegate::bothFinished()
{
    const bool both = m_old.hubFinished && m_new.hubFinished;
    if (both)
        emit dockIconAnimation(false);
    return both;
}

bool HS_AppDelegate::isWarningShown(Site site) const { return state(site).warningShown; }
bool HS_AppDelegate::isUrlEdited(Site site) const { return state(site).urlEdited; }
bool HS_AppDelegate::isFileUrlEdited(Site site) const { return state(site).fileUrlEdited; }
float HS_AppDelegate::fileProgress(Site site) const { return state(site).fileProgress; }

bool HS_AppDelegate::loadSiteFromFile(Site site)
{
    const QString path = getStartingUrlForCurrentSite(site);
    QFile file(path);
    std::optional<QByteArray> data;
    // An empty path, a file that does not open and a read that breaks off all leave data unset, so
    // a partly read file is refused instead of being loaded as a shorter list. A readable file
    // with no bytes still goes on to the parser.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            data.reset();
    }
    if (!data) {
        UserInteraction::beep();
        hsLog(1, QStringLiteral("** unable to load data for file %1").arg(path));
        return false;
    }
    std::unique_ptr<HlvnParser> parser =
        HlvnParser::initWithData(*data, false, false, false, HsEncoding::UTF8, true);
    if (!parser) {
        UserInteraction::beep();
        hsLog(1, QStringLiteral("** unable to initialise parser for file %1").arg(path));
        return false;
    }
    if (path.contains(QLatin1String(".xml")))
        parser->setXMLMode();
    const bool trimQuery = UserDefaults::standard().boolForKey(keyFor(site, "SiteQSButton"));
    PageList pages;
    while (const std::optional<QString> href = parser->getNextHref()) {
        // These pages have no owner and get empty texts for title and description, since the list
        // supplies nothing but links. Links are appended in the order the parser returns them,
        // with no check for repeats.
        Page page = VaraZadorirUrl::initWithOwner(nullptr);
        page->setLinkUrl(*href, trimQuery);
        page->setLinkPageTitle(QString());
        page->setMetaDescription(QString());
        pages.append(page);
    }
    SiteState &s = state(site);
    // The list must be stored before initialPopulation runs: for a list-file old site that method
    // has no crawl to ask and reads this collection.
    setCollection(site, pages);
    // There is no minimum page count here, unlike after a crawl: a list without links also marks
    // the site finished.
    s.hubFinished = true;
    if (bothFinished())
        initialPopulation();
    s.fileProgress = 1.0f;
    s.fileUrlEdited = false;
    emit pageCountChanged(site, pages.size());
    emit siteStateChanged(site);
    return true;
}

void HS_AppDelegate::viewCombiSettingsForSite(Site site)
{
    state(site).urlEdited = false;
}

void HS_AppDelegate::startUrlTextDidChange(Site site)
{
    SiteState &s = state(site);
    s.scanTitle = QStringLiteral("Scan");
    s.warningShown = false;
    // An edit is flagged only when pages are already held, because only then can the shown address
    // differ from the one the pages came from.
    if (s.collection && !s.collection->isEmpty())
        s.urlEdited = true;
    emit siteStateChanged(site);
}

void HS_AppDelegate::fileUrlTextDidChange(Site site, const QString &text)
{
    state(site).fileUrlEdited = true;
    UserDefaults &defaults = UserDefaults::standard();
    // The text goes straight into the settings because loadSiteFromFile takes its path from there,
    // not from the edit field.
    defaults.setObject(text, keyFor(site, "FileBaseUrl"));
    defaults.synchronize();
    emit siteStateChanged(site);
}

void HS_AppDelegate::initialPopulation()
{
    UserDefaults &defaults = UserDefaults::standard();
    // A crawled old site has its list taken anew from the crawl on each run; a list-file site
    // keeps the collection stored by loadSiteFromFile.
    if (siteIsCrawled(Site::Old)) {
        PageList pages;
        if (m_old.crawl) {
            // With the value 1 the crawl's internal pages are taken as they are. With any other
            // value its whole links collection is walked and the internal entries are kept.
            if (defaults.integerForKey(QStringLiteral("oldSiteIncludes")) == 1) {
                pages = m_old.crawl->getInternalPagesCollection();
            } else {
                for (const Page &record : m_old.crawl->getLinksCollection()) {
                    if (record && record->isInternal())
                        pages.append(record);
                }
            }
        }
        setCollection(Site::Old, pages);
    }
    // Applies to list-file pages as well as crawled ones. A page left out here gets no match
    // record but stays in m_old.collection.
    const bool canonicalOnly = defaults.boolForKey(QStringLiteral("oldSiteKeepsCanonicalOnly"));
    // Every earlier record goes, along with its target, status and ticks; each kept page starts
    // again without a target and with confidence 0.
    m_matches.clear();
    for (const Page &page : m_old.collection.value_or(PageList())) {
        if (!page || (canonicalOnly && !page->canonicalMatchesUrl()))
            continue;
        auto match = std::make_shared<MatchRecord>();
        match->from = page;
        match->fromstatus = page->getStatus();
        match->selected = false;
        match->confidence = 0.0f;
        match->confidenceIsFloat = false;
        m_matches.append(match);
    }
    validateButtonsForFullyPopulated();
    reloadTable();
}

void HS_AppDelegate::validateButtonsForFullyPopulated()
{
    m_outputEnabled = true;
    // Output needs just a filled table, but Smart Match also needs both sites to be crawled: with
    // one site from a list file, output is enabled and Smart Match is not.
    m_smartMatchEnabled = siteIsCrawled(Site::Old) && siteIsCrawled(Site::New);
    emit outputControlsChanged();
}

QString HS_AppDelegate::displayText(Site site) const
{
    return state(site).display;
}

void HS_AppDelegate::populateDisplayFields()
{
    m_old.display = getStartingUrlForCurrentSite(Site::Old);
    m_new.display = getStartingUrlForCurrentSite(Site::New);
    emit displayFieldsChanged();
}

// ---------------------------------------------------------------------------------------------
// Match table

HS_AppDelegate::Match HS_AppDelegate::matchAt(qsizetype row) const
{
    // Callers pass row numbers without checking them. m_lastSelectedRow starts at -1, which gives
    // null here, so each caller has to test the result before using it.
    if (row < 0 || row >= m_matches.size())
        return nullptr;
    return m_matches.at(row);
}

bool HS_AppDelegate::tableViewShouldSelectRow(qsizetype row)
{
    // The search and the custom-URL popover act on this row later, so it is remembered at the
    // moment of selection.
    m_lastSelectedRow = row;
    return true;
}

void HS_AppDelegate::tableViewNewSelectAction(qsizetype tag)
{
    const Match match = matchAt(tag);
    if (!match)
        return;
    match->selected = !match->selected;
    reloadTable();
}

// The row's state decides what a click does. Without a target the search list is prepared, whether
// or not Option is down. With a target, Option runs the scoring with tracing and leaves the
// verified mark alone, and a plain click flips that mark.
HS_AppDelegate::MatchButtonResult HS_AppDelegate::tableViewNewMatchAction(qsizetype tag, bool optionKeyDown)
{
    const Match match = matchAt(tag);
    if (!match)
        return MatchButtonResult::Nothing;
    m_lastSelectedRow = tag;
    if (!match->to) {
        tableViewSearchAction();
        return MatchButtonResult::OpenSearch;
    }
    if (optionKeyDown) {
        getConfidenceForMatch(*match, match->to, true);
        reloadTable();
        return MatchButtonResult::Traced;
    }
    match->verified = !match->isVerified();
    reloadTable();
    return MatchButtonResult::VerifiedToggled;
}

HS_AppDelegate::DeleteButtonResult HS_AppDelegate::tableViewNewDeleteMatchAction(qsizetype tag, bool optionKeyDown)
{
    const Match match = matchAt(tag);
    if (!match)
        return DeleteButtonResult::Nothing;
    m_lastSelectedRow = tag;
    if (!optionKeyDown) {
        deletMatch(*match);
        reloadTable();
        return DeleteButtonResult::Deleted;
    }
    if (match->isCustom()) {
        // The popover reports back through closeCustomUrlPopover, which writes to
        // m_lastSelectedRow; that was set to this row above.
        m_customUrlPrefill.url = match->to ? match->to->getLinkUrl() : QString();
        m_customUrlPrefill.external = match->isExternal();
        return DeleteButtonResult::EditCustom;
    }
    // As if the match button were clicked with the Option key still down: its trace and reload.
    if (tableViewNewMatchAction(m_lastSelectedRow, true) == MatchButtonResult::OpenSearch)
        return DeleteButtonResult::OpenSearch;
    return DeleteButtonResult::Traced;
}

void HS_AppDelegate::tableViewSetObjectValue(const QString &column, qsizetype row, const QVariant &value)
{
    const Match match = matchAt(row);
    if (!match)
        return;
    if (column == QLatin1String("select"))
        match->selected = !match->selected;
    else if (column == QLatin1String("status"))
        match->status = value.toString();
}

void HS_AppDelegate::endEditingText(qsizetype row, const QString &text)
{
    if (const Match match = matchAt(row))
        match->status = text;
}

// Removes the pairing but keeps the record and its old page, so the row stays in the table. The
// tick and the verified mark are cleared too.
void HS_AppDelegate::deletMatch(MatchRecord &match)
{
    match.status.reset();
    match.to.reset();
    // These are display texts cached from the target. Left in place, they could go on showing the
    // page that was just removed.
    match.torelative.reset();
    match.totitle.reset();
    match.custom.reset();
    match.selected = false;
    match.verified = false;
}

void HS_AppDelegate::tableViewDidClickTableColumn()
{
    if (m_sortDescriptors.isEmpty() || m_sortDescriptors.first().key.isEmpty())
        return;
    sortMatchCollection();
}

namespace {

// A match record's value for a sort key: numbers compare as numbers, texts as texts.
QVariant sortValue(const HS_AppDelegate &owner, MatchRecord &match, const QString &key)
{
    // Yes/no values become 0 or 1 so that compareValues treats them as numbers; ascending order
    // puts the unticked rows first.
    if (key == MatchRecord::kSelected)
        return int(match.selected);
    if (key == MatchRecord::kVerified)
        return int(match.isVerified());
    if (key == MatchRecord::kCustom)
        return int(match.isCustom());
    if (key == MatchRecord::kExternal)
        return int(match.isExternal());
    if (key == MatchRecord::kConfidence)
        return double(match.confidence);
    // A record without a status sorts as empty text, ahead of every filled-in status in ascending
    // order.
    if (key == MatchRecord::kStatus)
        return match.status.value_or(QString());
    if (key == MatchRecord::kFromStatus)
        return match.fromstatus;
    if (key == MatchRecord::kFromRelative)
        return owner.fromUrlForDisplayFromMatch(match);
    if (key == MatchRecord::kToRelative)
        return owner.toUrlForDisplayFromMatch(match);
    if (key == MatchRecord::kFromTitle)
        return owner.fromTitleForDisplayFromMatch(match);
    if (key == MatchRecord::kToTitle)
        return owner.toTitleForDisplayFromMatch(match);
    return match.otherKeys.value(key);
}

// One text among the two values is enough for a text comparison. Texts compare by character and by
// case, so "10" comes before "9" and "B" before "a"; as numbers, 9 comes before 10. A value that
// cannot be read as a number counts as 0.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString());
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

void HS_AppDelegate::sortMatchCollection()
{
    if (!m_sortDescriptors.isEmpty()) {
        QList<std::pair<QList<QVariant>, Match>> keyed;
        keyed.reserve(m_matches.size());
        // The sort values are worked out once per record before sorting. The comparator would
        // otherwise build the display texts again for every pair it looks at.
        for (const Match &match : std::as_const(m_matches)) {
            QList<QVariant> values;
            for (const SortDescriptor &d : std::as_const(m_sortDescriptors))
                values.append(sortValue(*this, *match, d.key));
            keyed.append({values, match});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [this](const auto &a, const auto &b) {
            // The first descriptor that tells two rows apart decides. With status ascending and
            // then confidence descending, rows of "301" with 7 and "301" with 9 tie on status, and
            // the 9 goes first. Rows equal on every descriptor keep their present order because
            // the sort is stable.
            for (qsizetype i = 0; i < m_sortDescriptors.size(); ++i) {
                const int c = compareValues(a.first.at(i), b.first.at(i));
                if (c != 0)
                    return m_sortDescriptors.at(i).ascending ? c < 0 : c > 0;
            }
            return false;
        });
        for (qsizetype i = 0; i < keyed.size(); ++i)
            m_matches[i] = keyed.at(i).second;
    }
    reloadTable();
}

QString HS_AppDelegate::fromUrlForDisplayFromMatch(MatchRecord &match) const
{
    return m_display.fromUrlForDisplayFromMatch(match);
}

QString HS_AppDelegate::toUrlForDisplayFromMatch(MatchRecord &match) const
{
    return m_display.toUrlForDisplayFromMatch(match);
}

QString HS_AppDelegate::fromTitleForDisplayFromMatch(MatchRecord &match) const
{
    return SiteRelativeUrl::fromTitleForDisplayFromMatch(match);
}

QString HS_AppDelegate::toTitleForDisplayFromMatch(MatchRecord &match) const
{
    return SiteRelativeUrl::toTitleForDisplayFromMatch(match);
}

// ---------------------------------------------------------------------------------------------
// Choosing a target by hand

void HS_AppDelegate::tableViewSearchAction()
{
    // Without descriptors the results come in order of match confidence, so each new search opens
    // with the best candidates for the selected row. The empty search text then lets every page
    // through.
    m_searchSortDescriptors.clear();
    filterNewCollection(QString());
}

// Every term has to occur somewhere, in any order and regardless of case: "about" and "us" both
// match "/About-Us.html". Empty terms, which come from doubled spaces in the search text, are
// skipped, and an empty list of terms matches everything.
bool HS_AppDelegate::string(const QString &text, const QStringList &containsAllOfTheseTerms)
{
    for (const QString &term : containsAllOfTheseTerms) {
        if (term.isEmpty())
            continue;
        if (!text.contains(term, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void HS_AppDelegate::filterNewCollection(const QString &searchText)
{
    const QStringList terms = searchText.split(QLatin1Char(' '));
    const PageList &pages = ensureNewCollection();
    if (pages.isEmpty()) {
        m_filteredNewPages.clear();
        emit searchResultsChanged();
        return;
    }
    // The scoring in the loop compares against these texts, so they must exist before it starts.
    // The reference in pages stays valid because the list is already filled and this call does not
    // replace it.
    ensureNormalizedStrings();
    m_filteredNewPages.clear();
    const Match match = matchAt(m_lastSelectedRow);
    const QString root = m_display.newRoot();
    for (const Page &page : pages) {
        if (!page)
            continue;
        SearchEntry entry;
        entry.newURL = SiteRelativeUrl::url(page->getActualLinkUrl(), root);
        entry.newTitle = page->getLinkPageTitle();
        entry.object = page;
        // Address and title are searched as one text, so one term may be found in the address and
        // another in the title.
        if (!searchText.isEmpty()
            && !string(entry.newURL + QLatin1Char(' ') + entry.newTitle, terms))
            continue;
        // Scores are needed for the best-first order and only make sense against a selected row.
        // Without such a row each match stays 0, and the stable sort leaves the pages in list
        // order.
        if (m_searchSortDescriptors.isEmpty() && match)
            entry.match = m_score.getConfidenceForMatch(*match, page);
        m_filteredNewPages.append(entry);
    }
    sortFilteredNewCollection();
}

void HS_AppDelegate::sortFilteredNewCollection()
{
    if (m_searchSortDescriptors.isEmpty()) {
        std::stable_sort(m_filteredNewPages.begin(), m_filteredNewPages.end(),
                         [](const SearchEntry &a, const SearchEntry &b) { return a.match > b.match; });
    } else {
        // A key that is not one of these three yields an empty value for both entries, which
        // compares as equal, so that descriptor has no effect on the order.
        auto value = [](const SearchEntry &e, const QString &key) -> QVariant {
            if (key == QLatin1String("newURL"))
                return e.newURL;
            if (key == QLatin1String("newTitle"))
                return e.newTitle;
            if (key == QLatin1String("match"))
                return double(e.match);
            return QVariant();
        };
        std::stable_sort(m_filteredNewPages.begin(), m_filteredNewPages.end(),
                         [&](const SearchEntry &a, const SearchEntry &b) {
                             for (const SortDescriptor &d : std::as_const(m_searchSortDescriptors)) {
                                 const int c = compareValues(value(a, d.key), value(b, d.key));
                                 if (c != 0)
                                     return d.ascending ? c < 0 : c > 0;
                             }
                             return false;
                         });
    }
    emit searchResultsChanged();
}

// Two different row numbers meet here: selectedRow counts in the search results, m_lastSelectedRow
// in the match table.
void HS_AppDelegate::doubleClick(qsizetype selectedRow)
{
    if (selectedRow < 0 || selectedRow >= m_filteredNewPages.size())
        return;
    const Match match = matchAt(m_lastSelectedRow);
    const Page page = m_filteredNewPages.at(selectedRow).object;
    if (!match || !page)
        return;
    // A hand-picked target scores 10 when its address without the domain equals the old address as
    // displayed, and 9 otherwise: "/about.html" for "/about.html" gives 10, "/about" for
    // "/about.html" gives 9.
    const float confidence =
        SiteRelativeUrl::urlWithoutDomain(page->getActualLinkUrl()) == fromUrlForDisplayFromMatch(*match) ? 10.0f
                                                                                                          : 9.0f;
    addToLcurl(page, *match, confidence);
    match->verified = true;
    reloadTable();
}

void HS_AppDelegate::closeCustomUrlPopover(bool accepted, const QString &typedUrl, bool external)
{
    if (!accepted)
        return;
    const Match match = matchAt(m_lastSelectedRow);
    if (!match)
        return;
    // The typed address gets a page object of its own, which is handed to the match and not added
    // to the new site's page list. A cancelled popover returns before this and leaves the row as
    // it was.
    Page page = VaraZadorirUrl::initWithOwner(nullptr);
    page->setLinkUrl(typedUrl, false);
    page->setLinkPageTitle(QString());
    page->setMetaDescription(QString());
    const float confidence =
        SiteRelativeUrl::urlWithoutDomain(typedUrl) == fromUrlForDisplayFromMatch(*match) ? 10.0f : 9.0f;
    addToLcurl(page, *match, confidence);
    match->external = external;
    // The cached display text is emptied after the target and the external flag have been set, so
    // the next display builds it from the new values.
    match->torelative.reset();
    match->custom = true;
    match->verified = true;
    reloadTable();
}
