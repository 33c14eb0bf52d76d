// Smart Match: the run, its undo, clearing matches and setting a target.
#include "HS_AppDelegate.h"

#include "Log.h"
#include "SiteCrawl.h"
#include "SmartMatchUndoCommand.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirUrl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QUndoStack>

#include <atomic>
#include <memory>
#include <mutex>

// Starts a run and returns true once its thread is started; the matches arrive later through
// applySmartMatch, which ends with smartMatchFinished. A call during a run only beeps and returns
// false.
bool HS_AppDelegate::smartMatchMenuItem()
{
    if (m_smartMatchBeingPerformed) {
        UserInteraction::beep();
        return false;
    }
    m_smartMatchBeingPerformed = true;
    // Raised before the wait, so that results of an earlier run delivered inside waitForSmartMatch
    // carry an old number and are dropped by applySmartMatch, which then leaves the flag set above
    // alone.
    const quint64 generation = ++m_smartMatchGeneration;
    waitForSmartMatch();  // a run of an earlier project may still be winding down

    UserDefaults &defaults = UserDefaults::standard();
    const PageList newPages = ensureNewCollection();
    const PageList oldPages = ensureOldCollection();
    // An undo covers the latest run only.
    m_smartMatchUndoBuffer.clear();

    // Everything the run reads is copied here, on the main thread.
    SmartMatchEngine::Input input;
    const bool newCanonicalOnly = defaults.boolForKey(QStringLiteral("newSiteKeepsCanonicalOnly"));
    const bool oldCanonicalOnly = defaults.boolForKey(QStringLiteral("oldSiteKeepsCanonicalOnly"));
    input.matchPrecision = defaults.floatForKey(QStringLiteral("matchPrecision"));
    input.oldRoot = m_display.oldRoot();
    input.newRoot = m_display.newRoot();
    input.newPages.reserve(newPages.size());
    for (const Page &page : newPages) {
        SmartMatchEngine::NewPage p;
        if (page) {
            p.actualUrl = page->getActualLinkUrl();
            p.title = page->getLinkPageTitle();
            p.description = page->getMetaDescription();
            // With the setting off each page passes; with it on, only a page whose canonical
            // address matches its own.
            p.passesCanonicalFilter = !newCanonicalOnly || page->canonicalMatchesUrl();
        }
        // A null page still takes a place, because an outcome names its page by position and that
        // position is later looked up in run->newPages. Old pages are not looked up that way, so
        // null ones are skipped below.
        input.newPages.append(p);
    }
    input.oldPages.reserve(oldPages.size());
    for (const Page &page : oldPages) {
        if (!page)
            continue;
        SmartMatchEngine::OldPage p;
        p.title = page->getLinkPageTitle();
        p.description = page->getMetaDescription();
        p.passesCanonicalFilter = !oldCanonicalOnly || page->canonicalMatchesUrl();
        input.oldPages.append(p);
    }
    // The run keeps shared pointers to the pages and records while the worker computes on the
    // copied texts alone.
    auto run = std::make_unique<SmartMatchRun>();
    run->generation = generation;
    run->newPages = newPages;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const Match &match = m_matches.at(i);
        // Only records with an old page and no target take part.
        if (!match->from || match->to)
            continue;
        SmartMatchEngine::Record r;
        // The position in the whole match list, not among the records taken, since progress is
        // measured against matchCount.
        r.index = i;
        r.fromActualUrl = match->from->getActualLinkUrl();
        r.fromTitle = match->from->getLinkPageTitle();
        r.fromDescription = match->from->getMetaDescription();
        r.fromrelative = match->fromrelative;
        r.fromtitle = match->fromtitle;
        input.records.append(r);
        // Appended in step with input.records: applySmartMatch pairs outcome k with record k.
        run->records.append(match);
    }

    QPointer<HS_AppDelegate> self(this);
    const qsizetype matchCount = m_matches.size();
    QThread *thread = QThread::create([self, input = std::move(input), generation, matchCount, this] {
        // Record i of n is reached at i / n. The cell moves in at most 500 steps and never back,
        // whichever worker reaches a record first: a step is taken and posted under one lock, which
        // records of a step already shown do not take.
        struct Steps {
            std::mutex lock;
            std::atomic<int> last{0};
        };
        const auto steps = std::make_shared<Steps>();
        const auto progress = [self, generation, matchCount, steps, this](qsizetype position) {
            const float fraction = static_cast<float>(position) / static_cast<float>(matchCount);
            // With 1000 matches, position 250 gives fraction 0.25 and step 125. Position 0 gives
            // step 0, which is not above the starting value and posts nothing.
            const int step = static_cast<int>(fraction * 500.0f);
            if (step <= steps->last.load(std::memory_order_relaxed))
                return;
            const std::lock_guard<std::mutex> guard(steps->lock);
            // Checked again under the lock, as another worker may have taken this step or a later
            // one in the meantime.
            if (step <= steps->last.load(std::memory_order_relaxed))
                return;
            steps->last.store(step, std::memory_order_relaxed);
            QMetaObject::invokeMethod(this, [self, generation, fraction] {
                // Tested when the call is delivered, not when it is posted, so a queued report of
                // a replaced run no longer moves the display.
                if (self && self->m_smartMatchGeneration == generation)
                    emit self->smartMatchProgress(fraction);
            }, Qt::QueuedConnection);
        };
        const QList<SmartMatchEngine::Outcome> outcomes = SmartMatchEngine::run(input, progress);
        // Posted from inside the thread's function, so once the thread has ended the results are
        // already in this object's queue. waitForSmartMatch relies on that.
        QMetaObject::invokeMethod(this, [self, generation, outcomes] {
            if (self)
                self->applySmartMatch(generation, outcomes);
        }, Qt::QueuedConnection);
    });
    run->thread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_run = std::move(run);
    thread->start();

    emit tabRequested(QStringLiteral("1"));
    populateDisplayFields();
    return true;
}

// Blocks until the worker has ended, then delivers its queued calls at once. If the run's
// generation is still the current one, its results are applied here and not thrown away. Without a
// run it returns immediately.
void HS_AppDelegate::waitForSmartMatch()
{
    if (!m_run)
        return;
    if (m_run->thread)
        m_run->thread->wait();
    // The run's last steps were posted to this object: deliver them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Puts a run's outcomes into the live records. The match list and the new pages may have changed
// since the texts were copied, so each result is checked against the present state first.
void HS_AppDelegate::applySmartMatch(quint64 generation, const QList<SmartMatchEngine::Outcome> &outcomes)
{
    if (!m_run || m_run->generation != generation)
        return;
    // Taken out of m_run before the next check, so a replaced run is released as well.
    const std::unique_ptr<SmartMatchRun> run = std::move(m_run);
    if (generation != m_smartMatchGeneration)
        return;  // the work was replaced while the run computed

    // The results go to the records that are still in the match list and still unmatched, and only
    // with pages that are still new pages.
    QSet<const MatchRecord *> current;
    // Bare addresses are enough to tell records and pages apart: the run still owns its own, so no
    // newer object can have taken one of their addresses.
    for (const Match &match : std::as_const(m_matches))
        current.insert(match.get());
    QSet<const VaraZadorirUrl *> newPages;
    for (const Page &page : m_new.collection.value_or(PageList()))
        newPages.insert(page.get());

    const bool checkExact = UserDefaults::standard().boolForKey(QStringLiteral("checkExact"));
    for (qsizetype k = 0; k < outcomes.size() && k < run->records.size(); ++k) {
        const SmartMatchEngine::Outcome &outcome = outcomes.at(k);
        const Match &match = run->records.at(k);
        if (!current.contains(match.get()) || !match->from)
            continue;
        // These caches are filled even when no target was found, but a value set while the run
        // computed is kept.
        if (!match->fromrelative)
            match->fromrelative = outcome.fromrelative;
        if (!match->fromtitle)
            match->fromtitle = outcome.fromtitle;
        // A negative index means no page was found. A target set during the run wins over the
        // outcome.
        if (outcome.newPageIndex < 0 || match->to)
            continue;
        const Page &page = run->newPages.at(outcome.newPageIndex);
        if (!newPages.contains(page.get()))
            continue;
        addToLcurl(page, *match, outcome.confidence);
        // Must follow addToLcurl, which ticks each match it sets. A match found by URL is ticked
        // only if checkExact is on.
        if (outcome.test == SmartMatchEngine::Test::Url)
            match->selected = checkExact;
        m_smartMatchUndoBuffer.append(match);
    }

    sortMatchCollection();
    reloadTable();
    emit smartMatchProgress(0.0f);
    // One step only: an undo empties the history anyway.
    m_undoStack->clear();
    m_undoStack->push(new SmartMatchUndoCommand(this));
    // Lowered before the signal, so that a slot connected to smartMatchFinished can already start
    // another run.
    m_smartMatchBeingPerformed = false;
    emit smartMatchFinished();
}

// Scores the record against each new page on the calling thread and keeps the highest. Only a
// strictly higher value replaces the best, so at a tie the earlier page stays; if no page scores
// above 0 the result is empty.
std::optional<std::pair<HS_AppDelegate::Page, float>>
HS_AppDelegate::findBestMatchForThisUnmatchedMatch(MatchRecord &match)
{
    ensureNormalizedStrings();
    Page best;
    float bestConfidence = 0.0f;
    for (const Page &page : m_score.normalizedCollection()) {
        const float confidence = m_score.getConfidenceForMatch(match, page);
        if (confidence > bestConfidence) {
            best = page;
            bestConfidence = confidence;
        }
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(best, bestConfidence);
}

// Makes sure the prepared texts exist before asking m_score, which answers 0 for a page it has not
// been set up with.
float HS_AppDelegate::getConfidenceForMatch(MatchRecord &match, const Page &againstpotentialMatch, bool trace)
{
    ensureNormalizedStrings();
    return m_score.getConfidenceForMatch(match, againstpotentialMatch, trace);
}

// Sets the target and the fields that go with it, overwriting what was there. Callers that must
// keep an existing target check for it first, as applySmartMatch does.
void HS_AppDelegate::addToLcurl(const Page &page, MatchRecord &toMatch, float withConfidence)
{
    toMatch.to = page;
    toMatch.selected = true;
    toMatch.confidence = withConfidence;
    toMatch.confidenceIsFloat = true;
    toMatch.status = UserDefaults::standard().stringForKey(QStringLiteral("status"));
}

// Hands each record the last run matched to deleteMatch. With an empty buffer it beeps and the
// loop has nothing to do.
void HS_AppDelegate::smartMatchUndo()
{
    if (m_smartMatchUndoBuffer.isEmpty())
        UserInteraction::beep();
    for (const Match &match : std::as_const(m_smartMatchUndoBuffer))
        deletMatch(*match);
    reloadTable();
    // Inside the stack's own undo the step removes itself; clearing there would delete it in use.
    if (!m_undoingFromStack)
        m_undoStack->clear();
}

// The entry for an undo that comes from the undo stack: the flag keeps smartMatchUndo from
// clearing the stack while it is executing the step.
void HS_AppDelegate::smartMatchUndoFromStack()
{
    m_undoingFromStack = true;
    smartMatchUndo();
    m_undoingFromStack = false;
}

// Applies to any record with both an old page and a target, whether Smart Match or something else
// set it. Records lacking either are passed over.
void HS_AppDelegate::clearMatches()
{
    for (const Match &match : std::as_const(m_matches)) {
        if (match->from && match->to)
            deletMatch(*match);
    }
    reloadTable();
}
